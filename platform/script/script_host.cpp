#include "platform/script/script_host.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/engine/file_utils.h"
#include "platform/engine/log.h"
#include "platform/script/registry.h"
#include "platform/script/script_file.h"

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

// Counts an evaluation in progress for as long as it lives.
class RunningScope {
 public:
  explicit RunningScope(unsigned& running) : m_running(running) { ++m_running; }
  ~RunningScope() { --m_running; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  unsigned& m_running;
};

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

bool ScriptHost::start() { return startAfresh("start"); }

void ScriptHost::cleanup() {
  if (m_running) {
    defer(Deferred::Cleanup, "clean-up");
    return;
  }
  destroyContext();
}

bool ScriptHost::reset() { return startAfresh("reset"); }

// A start on a running host starts it afresh, as a reset does.
bool ScriptHost::startAfresh(const char* asked) {
  if (m_running) return defer(Deferred::Start, asked);
  destroyContext();
  return startContext();
}

// The latest request wins: a clean-up after a reset leaves the host cleaned up, a start after a
// clean-up leaves it started afresh.
bool ScriptHost::defer(Deferred what, const char* asked) {
  m_deferred = what;
  m_deferredName = asked;
  engine::log("script host: %s deferred until the running script returns", asked);
  return g_engine != EngineState::ShutDown;
}

void ScriptHost::runDeferred() {
  const Deferred what = std::exchange(m_deferred, Deferred::None);
  if (what == Deferred::None) return;
  engine::log("script host: the running script returned; carrying out the %s", m_deferredName);
  destroyContext();
  // Whoever asked was told it would be done: the log is all that can tell of a failure now.
  if (what == Deferred::Start && !startContext())
    engine::log("script host: the %s failed; the host is not started", m_deferredName);
}

bool ScriptHost::startContext() {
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
  JS::PersistentRootedObject* global = new (std::nothrow) JS::PersistentRootedObject(
      cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global || !*global) {
    engine::log("script host: no global object could be made");
    delete global;
    JS_DestroyContext(cx);
    return false;
  }
  m_context = cx;
  m_global = global;
  m_outerRealm = JS::EnterRealm(cx, *global);
  JS_AddExtraGCRootsTracer(cx, traceRegistry, nullptr);
  if (!JS::InitRealmStandardClasses(cx)) {
    engine::log("script host: the standard classes failed to load");
  }
  JS::RootedObject globalObject(cx, *global);
  for (RegistrationCallback callback : m_callbacks) {
    callback(cx, globalObject);
    // A callback that leaves an error must not pass it on to the next one or to the scripts.
    reportAndClear(!JS_IsExceptionPending(cx));
  }
  return true;
}

void ScriptHost::destroyContext() {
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
  if (!message) message = "";
  const unsigned line = report ? report->lineno : 0u;
  if (report && report->filename && *report->filename) {
    engine::log("script error: %s:%u: %s", report->filename, line, message);
  } else {
    engine::log("script error: line %u: %s", line, message);  // a text evaluated without a file
  }
  return false;
}

bool ScriptHost::evaluate(const char* text, size_t length, const char* fileName) {
  if (m_deferred != Deferred::None) {
    engine::log("script host: a %s waits for the running script; not running another",
                m_deferredName);
    return false;
  }
  JSContext* cx = m_context;
  bool ok;
  {
    RunningScope running(m_running);
    JS::CompileOptions options(cx);
    if (fileName) options.setFileAndLine(fileName, 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue ignored(cx);
    ok = source.init(cx, text, length, JS::SourceOwnership::Borrowed) &&
         JS::Evaluate(cx, options, source, &ignored);
    ok = reportAndClear(ok);
  }
  if (m_running == 0) runDeferred();
  return ok;
}

bool ScriptHost::evaluateString(const char* text) {
  return evaluateString(text, text ? strlen(text) : 0);
}

bool ScriptHost::evaluateString(const char* text, size_t length) {
  if (!m_context) {
    engine::log("script host: not started");
    return false;
  }
  if (!text) return false;
  return evaluate(text, length, nullptr);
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
  if (fullPath.empty()) {
    engine::log("script host: cannot open script file %s", path);
    return false;
  }
  std::string text;
  if (!readScriptFile(fullPath, &text)) return false;
  return evaluate(text.data(), text.size(), fullPath.c_str());
}

void ScriptHost::shutdownEngine() {
  if (g_engine != EngineState::Initialised) return;
  // At exit nothing returns to a script that may be running: the context goes now.
  if (g_instance) g_instance->destroyContext();
  JS_ShutDown();
  g_engine = EngineState::ShutDown;
}

}  // namespace script
