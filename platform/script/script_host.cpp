#include "platform/script/script_host.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/file_utils.h"
#include "platform/engine/log.h"
#include "platform/script/registry.h"

namespace script {
namespace {

constexpr uint32_t kContextBytes = 8 * 1024 * 1024;
constexpr size_t kNativeStackQuota = 500000;

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

ScriptHost* g_instance = nullptr;

enum class EngineState { Idle, Initialised, ShutDown };
EngineState g_engine = EngineState::Idle;
pthread_t g_scriptThread;

// An exit with the engine's helper threads still running crashes in the engine's static
// destructors. The context can only be destroyed on its own thread; a JVM exits from another one
// (its VM thread, or the launcher's first thread), and there stopping the engine's threads is
// what can be done: the context then goes with the process.
void shutdownAtExit() {
  if (g_engine != EngineState::Initialised) return;
  if (pthread_equal(pthread_self(), g_scriptThread)) {
    ScriptHost::shutdownEngine();
    return;
  }
  JS_ShutDown();
  g_engine = EngineState::ShutDown;
}

bool initialiseEngine() {
  if (g_engine == EngineState::Initialised) return true;
  if (g_engine == EngineState::ShutDown) {
    engine::log("script host: the script engine has been shut down");
    return false;
  }
  if (!JS_Init()) {
    engine::log("script host: the script engine failed to initialise");
    return false;
  }
  g_engine = EngineState::Initialised;
  g_scriptThread = pthread_self();
  atexit(shutdownAtExit);
  return true;
}

// The engine's own classes: this stand-in of the engine has none beyond the standard ones.
void registerDefaultClasses(JSContext*, JSObject*) {}

}  // namespace

ScriptHost::ScriptHost() { m_callbacks.push_back(registerDefaultClasses); }

ScriptHost* ScriptHost::instance() { return g_instance; }

ScriptHost* ScriptHost::getOrCreate() {
  if (!g_instance) g_instance = new ScriptHost;  // lives until the process ends
  return g_instance;
}

void ScriptHost::addRegistrationCallback(RegistrationCallback callback) {
  m_callbacks.push_back(callback);
}

JSObject* ScriptHost::global() const { return m_global ? m_global->get() : nullptr; }

bool ScriptHost::start() {
  if (m_context) cleanup();  // a start on a running host starts it afresh
  if (!initialiseEngine()) return false;
  JSContext* cx = JS_NewContext(kContextBytes);
  if (!cx) {
    engine::log("script host: no script context could be made");
    return false;
  }
  JS_SetGCParameter(cx, JSGC_MAX_BYTES, 0xffffffff);
  // The object registry keys its maps by object address (registry.h).
  JS_SetGCParameter(cx, JSGC_COMPACTING_ENABLED, 0);
  JS_SetNativeStackQuota(cx, kNativeStackQuota);
  if (!JS::InitSelfHostedCode(cx)) {
    engine::log("script host: the engine's self-hosted code failed to load");
    JS_DestroyContext(cx);
    return false;
  }
  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr,
                                                 JS::FireOnNewGlobalHook, options));
  if (!global) {
    engine::log("script host: no global object could be made");
    JS_DestroyContext(cx);
    return false;
  }
  m_context = cx;
  m_global = new JS::PersistentRootedObject(cx, global);
  m_outerRealm = JS::EnterRealm(cx, global);
  JS_AddExtraGCRootsTracer(cx, traceRegistry, nullptr);
  if (!JS::InitRealmStandardClasses(cx)) {
    engine::log("script host: the standard classes failed to load");
  }
  for (RegistrationCallback callback : m_callbacks) {
    callback(cx, global);
    // A callback that leaves an error must not pass it on to the next one or to the scripts.
    reportAndClear(!JS_IsExceptionPending(cx));
  }
  return true;
}

void ScriptHost::cleanup() {
  if (!m_context) return;
  JSContext* cx = m_context;
  clearRegistry();
  JS_RemoveExtraGCRootsTracer(cx, traceRegistry, nullptr);
  delete m_global;
  m_global = nullptr;
  JS::LeaveRealm(cx, m_outerRealm);
  m_outerRealm = nullptr;
  m_context = nullptr;
  JS_DestroyContext(cx);
}

bool ScriptHost::reset() {
  cleanup();
  return start();
}

bool ScriptHost::reportAndClear(bool ok) {
  JSContext* cx = m_context;
  if (ok || !JS_IsExceptionPending(cx)) return ok;
  JS::ExceptionStack stack(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    JS_ClearPendingException(cx);
    engine::log("script error: (the error could not be read)");
    return false;
  }
  JS::ErrorReportBuilder builder(cx);
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
    JS_ClearPendingException(cx);
    engine::log("script error: (the error could not be read)");
    return false;
  }
  const JSErrorReport* report = builder.report();
  const char* message = builder.toStringResult().c_str();
  engine::log("script error: %s:%u: %s", report && report->filename ? report->filename : "?",
              report ? report->lineno : 0u, message ? message : "");
  return false;
}

bool ScriptHost::evaluateString(const char* text) {
  if (!m_context) {
    engine::log("script host: not started");
    return false;
  }
  JS::RootedValue ignored(m_context);
  return evaluateString(text, &ignored);
}

bool ScriptHost::evaluateString(const char* text, JS::MutableHandleValue result,
                                const char* fileName) {
  if (!m_context) {
    engine::log("script host: not started");
    return false;
  }
  if (!text) return false;
  JSContext* cx = m_context;
  JS::CompileOptions options(cx);
  options.setFileAndLine(fileName, 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  bool ok = source.init(cx, text, strlen(text), JS::SourceOwnership::Borrowed) &&
            JS::Evaluate(cx, options, source, result);
  return reportAndClear(ok);
}

bool ScriptHost::runScript(const char* path) {
  if (!m_context) {
    engine::log("script host: not started");
    return false;
  }
  if (!path || !*path) {
    engine::log("script host: no script file named");
    return false;
  }
  std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(path);
  std::ifstream file(fullPath, std::ios::binary);
  if (fullPath.empty() || !file) {
    engine::log("script host: cannot open script file %s", path);
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    engine::log("script host: cannot read script file %s", fullPath.c_str());
    return false;
  }
  JSContext* cx = m_context;
  JS::CompileOptions options(cx);
  options.setFileAndLine(fullPath.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  JS::RootedValue ignored(cx);
  bool ok = source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed) &&
            JS::Evaluate(cx, options, source, &ignored);
  return reportAndClear(ok);
}

void ScriptHost::shutdownEngine() {
  if (g_engine != EngineState::Initialised) return;
  if (g_instance) g_instance->cleanup();
  JS_ShutDown();
  g_engine = EngineState::ShutDown;
}

}  // namespace script
