#include "platform/script/script_host.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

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

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

ScriptHost* g_instance = nullptr;

enum class EngineState { Idle, Initialised, ShutDown };
EngineState g_engine = EngineState::Idle;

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
  atexit(ScriptHost::shutdownAtExit);
  return true;
}

// The engine stops a script with a catchable "too much recursion" once the stack has grown by its
// budget from the top of the thread's stack, which it reads when it makes the context. The budget
// is the thread's own stack less a margin below the engine's limit. Native frames run on past the
// engine's checks (the deepest ones of the library read a script file into a 64 KiB buffer), and
// a host call reaches Java only with the JVM's guard and shadow zones free below it (96 KiB on
// x86-64, 32 KiB on 32-bit ARM): with less, recursion through host calls ends in a Java
// StackOverflowError instead of the script's error. Measured on Java threads of 128 KiB to 8 MiB:
// margins of 32 KiB (48 KiB under the address sanitizer) crash, 64 KiB gives Java's error, 96 KiB
// gives the script's everywhere.
constexpr size_t kStackMargin = 96 * 1024;
// Less than this for scripts is no use: the host refuses to start on such a thread.
constexpr size_t kLeastScriptStack = 16 * 1024;

// The engine's budget on the calling thread, or 0 when the thread's stack is too small or cannot
// be read (each with a log line).
size_t nativeStackBudget() {
  pthread_attr_t attributes;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
    engine::log("script host: the thread's stack cannot be read");
    return 0;
  }
  const bool read = pthread_attr_getstack(&attributes, &low, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!read || size < kStackMargin + kLeastScriptStack) {
    engine::log("script host: a stack of %zu bytes is too small for scripts (at least %zu)", size,
                kStackMargin + kLeastScriptStack);
    return 0;
  }
  return size - kStackMargin;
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

ThreadIdentity currentThread() {
  ThreadIdentity thread;
  thread.handle = pthread_self();
  thread.id = gettid();
  if (prctl(PR_GET_NAME, thread.name) != 0) thread.name[0] = 0;
  thread.name[sizeof thread.name - 1] = 0;
  return thread;
}

}  // namespace

// What a turn (the outermost evaluation or run with its jobs) leaves to its end, rooted: the
// FinalizationRegistry clean-ups the collector queued, and the rejected promises without a
// handler so far.
struct ScriptHost::ContextQueues {
  ContextQueues(JSContext* cx, ScriptHost& host) : cleanups(cx), unhandled(cx), preparer(host) {}
  JS::PersistentRootedObjectVector cleanups;
  JS::PersistentRootedObjectVector unhandled;

  // Where the engine reports a job's uncaught error: through the host, as a script's.
  struct Preparer : js::ScriptEnvironmentPreparer {
    explicit Preparer(ScriptHost& host) : host(host) {}
    void invoke(JS::HandleObject global, Closure& closure) override {
      JSAutoRealm realm(host.m_context, global);
      host.reportAndClear(closure(host.m_context));
    }
    ScriptHost& host;
  } preparer;
};

namespace {

// Called during a collection, which it must not start again: the clean-up waits for the turn's
// end.
void queueFinalizationCleanup(JSFunction* doCleanup, JSObject*, void* queues) {
  auto& cleanups = static_cast<ScriptHost::ContextQueues*>(queues)->cleanups;
  if (!cleanups.append(JS_GetFunctionObject(doCleanup)))
    engine::log("script host: no memory to queue a FinalizationRegistry clean-up");
}

void trackRejection(JSContext*, bool, JS::HandleObject promise,
                    JS::PromiseRejectionHandlingState state, void* queues) {
  auto& unhandled = static_cast<ScriptHost::ContextQueues*>(queues)->unhandled;
  if (state == JS::PromiseRejectionHandlingState::Handled) {
    for (size_t i = 0; i < unhandled.length(); ++i) {
      if (unhandled[i] == promise) {
        unhandled.erase(unhandled.begin() + i);
        return;
      }
    }
    return;
  }
  if (!unhandled.append(promise)) engine::log("script host: no memory to track a rejected promise");
}

}  // namespace

ScriptHost::ThreadClaim::ThreadClaim(ScriptHost& host, const char* entry) : m_host(host) {
  const ThreadIdentity caller = currentThread();
  std::lock_guard<std::mutex> lock(host.m_threadMutex);
  m_admitted = !host.m_hasThread || pthread_equal(host.m_thread.handle, caller.handle);
  if (!m_admitted) {
    engine::log(
        "script host: %s called on thread %d (%s), but the host runs on thread %d (%s); "
        "nothing done",
        entry, static_cast<int>(caller.id), caller.name, static_cast<int>(host.m_thread.id),
        host.m_thread.name);
    return;
  }
  host.m_hasThread = true;
  host.m_thread = caller;
  ++host.m_claims;
}

ScriptHost::ThreadClaim::~ThreadClaim() {
  if (!m_admitted) return;
  std::lock_guard<std::mutex> lock(m_host.m_threadMutex);
  if (--m_host.m_claims == 0 && !m_host.m_context) m_host.m_hasThread = false;
}

// A context belongs to the thread that makes it.
void ScriptHost::takeThread() {
  const ThreadIdentity thread = currentThread();
  std::lock_guard<std::mutex> lock(m_threadMutex);
  m_hasThread = true;
  m_thread = thread;
}

// Once the context is gone the host is free for another thread, unless a claim holds it still
// (a reset goes on to make a new context on the same thread).
void ScriptHost::releaseThreadUnlessClaimed() {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  if (m_claims == 0) m_hasThread = false;
}

bool ScriptHost::claimedByThisThread() {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  return m_hasThread && pthread_equal(m_thread.handle, pthread_self());
}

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
  const size_t stackBudget = nativeStackBudget();
  if (stackBudget == 0) return false;
  JSContext* cx = JS_NewContext(kContextBytes);
  if (!cx) {
    engine::log("script host: no script context could be made");
    return false;
  }
  JS_SetGCParameter(cx, JSGC_MAX_BYTES, 0xffffffff);
  // The object registry keys its maps by object address (registry.h).
  JS_SetGCParameter(cx, JSGC_COMPACTING_ENABLED, 0);
  JS_SetNativeStackQuota(cx, stackBudget);
  ContextQueues* queues = new (std::nothrow) ContextQueues(cx, *this);
  if (!queues || !js::UseInternalJobQueues(cx)) {
    engine::log("script host: no job queue could be made");
    delete queues;
    JS_DestroyContext(cx);
    return false;
  }
  js::SetScriptEnvironmentPreparer(cx, &queues->preparer);
  JS::SetPromiseRejectionTrackerCallback(cx, trackRejection, queues);
  JS::SetHostCleanupFinalizationRegistryCallback(cx, queueFinalizationCleanup, queues);
  if (!JS::InitSelfHostedCode(cx)) {
    engine::log("script host: the engine's self-hosted code failed to load");
    delete queues;
    JS_DestroyContext(cx);
    return false;
  }
  JS::RealmOptions options;
  // The language's WeakRef and FinalizationRegistry, which the turn's end serves.
  options.creationOptions().setWeakRefsEnabled(JS::WeakRefSpecifier::EnabledWithoutCleanupSome);
  JS::PersistentRootedObject* global = new (std::nothrow) JS::PersistentRootedObject(
      cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global || !*global) {
    engine::log("script host: no global object could be made");
    delete global;
    delete queues;
    JS_DestroyContext(cx);
    return false;
  }
  takeThread();
  m_context = cx;
  m_global = global;
  m_queues = queues;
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
  delete m_queues;
  m_queues = nullptr;
  JS::LeaveRealm(cx, m_outerRealm);
  m_outerRealm = nullptr;
  m_context = nullptr;
  JS_DestroyContext(cx);
  releaseThreadUnlessClaimed();
}

namespace {

// "script error: <file>:<line>: <what><message>", or "line <line>" for a text evaluated without a
// file; "(the error could not be read)" when the report cannot be built.
void logScriptError(JSContext* cx, const JS::ExceptionStack& stack, const char* what) {
  JS::ErrorReportBuilder builder(cx);
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
    JS_ClearPendingException(cx);
    engine::log("script error: %s(the error could not be read)", what);
    return;
  }
  const JSErrorReport* report = builder.report();
  const char* message = builder.toStringResult().c_str();
  if (!message) message = "";
  const unsigned line = report ? report->lineno : 0u;
  if (report && report->filename && *report->filename) {
    engine::log("script error: %s:%u: %s%s", report->filename, line, what, message);
  } else {
    engine::log("script error: line %u: %s%s", line, what, message);
  }
}

}  // namespace

bool ScriptHost::reportAndClear(bool ok) {
  JSContext* cx = m_context;
  if (ok || !JS_IsExceptionPending(cx)) return ok;
  JS::ExceptionStack stack(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    JS_ClearPendingException(cx);
    engine::log("script error: (the error could not be read)");
    return false;
  }
  logScriptError(cx, stack, "");
  return false;
}

// Runs the jobs and the FinalizationRegistry clean-ups until none is left, then logs the
// rejections nothing handled and lets WeakRef targets go. On the running count: a request that
// a job makes waits for the turn's end too.
void ScriptHost::endTurn() {
  JSContext* cx = m_context;
  for (;;) {
    js::RunJobs(cx);
    if (m_queues->cleanups.empty()) break;
    JS::RootedObjectVector cleanups(cx);
    if (!cleanups.appendAll(m_queues->cleanups)) {
      JS_ClearPendingException(cx);
      break;
    }
    m_queues->cleanups.clear();
    JS::RootedValue ignored(cx);
    for (JSObject* cleanup : cleanups) {
      JS::RootedObject function(cx, cleanup);
      JSAutoRealm realm(cx, function);
      reportAndClear(JS::Call(cx, JS::UndefinedHandleValue, function, JS::HandleValueArray::empty(),
                              &ignored));
    }
  }
  JS::RootedObject promise(cx);
  for (size_t i = 0; i < m_queues->unhandled.length(); ++i) {
    promise = m_queues->unhandled[i];
    JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
    JS::RootedObject site(cx, JS::GetPromiseResolutionSite(promise));
    logScriptError(cx, JS::ExceptionStack(cx, reason, site), "unhandled promise rejection: ");
  }
  m_queues->unhandled.clear();
  JS::ClearKeptObjects(cx);
}

namespace {

// The engine's code unit for a text of `Char`s: UTF-8 bytes or UTF-16 units.
template <class Char>
struct SourceUnit;
template <>
struct SourceUnit<char> {
  using Type = mozilla::Utf8Unit;
};
template <>
struct SourceUnit<char16_t> {
  using Type = char16_t;
};

}  // namespace

template <class Char>
bool ScriptHost::evaluate(const Char* text, size_t length, const char* fileName) {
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
    JS::SourceText<typename SourceUnit<Char>::Type> source;
    JS::RootedValue ignored(cx);
    ok = source.init(cx, text, length, JS::SourceOwnership::Borrowed) &&
         JS::Evaluate(cx, options, source, &ignored);
    ok = reportAndClear(ok);
    if (m_running == 1) endTurn();
  }
  if (m_running == 0) runDeferred();
  return ok;
}


template <class Char>
bool ScriptHost::evaluateText(const Char* text, size_t length) {
  if (!m_context) {
    engine::log("script host: not started");
    return false;
  }
  if (!text) return false;
  return evaluate(text, length, nullptr);
}

bool ScriptHost::evaluateString(const char* text) {
  return evaluateText(text, text ? strlen(text) : 0);
}

bool ScriptHost::evaluateString(const char16_t* text, size_t length) {
  return evaluateText(text, length);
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
  if (g_instance) {
    ThreadClaim claim(*g_instance, "shutdownEngine");
    if (!claim) return;
    // At exit nothing returns to a script that may be running: the context goes now.
    g_instance->destroyContext();
  }
  JS_ShutDown();
  g_engine = EngineState::ShutDown;
}

// An exit with the engine's helper threads still running crashes in the engine's static
// destructors. The context can only be destroyed on its own thread; a JVM exits from another one
// (its VM thread, or the launcher's first thread), and there stopping the engine's threads is
// what can be done: the context then goes with the process.
void ScriptHost::shutdownAtExit() {
  if (g_engine != EngineState::Initialised) return;
  ScriptHost* host = g_instance;
  if (!host || !host->m_context || host->claimedByThisThread()) {
    shutdownEngine();
    return;
  }
  JS_ShutDown();
  g_engine = EngineState::ShutDown;
}

}  // namespace script
