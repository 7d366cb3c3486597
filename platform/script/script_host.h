// The engine's script host on SpiderMonkey 102: a process-wide singleton that owns the one
// context and its global object, and runs an ordered list of registration callbacks at each
// start. Used only from the thread that starts it (the engine's render thread).
//
// Scripts reach Java through host calls, and Java may call back into the host from inside one
// (an app whose handler tears the game down resets the host). The context must outlive every
// script running on it, so a clean-up, reset or start asked for while a script runs is carried
// out as soon as the outermost evaluation or run returns; until then the script goes on. So
// every way into the engine, the evaluation and run of today and any added later (a queued job,
// a callback that runs script), takes the running-script guard (RunningScope) for as long as it
// runs, failures included: without it a clean-up asked for from inside would destroy the context
// under the script.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/script/engine.h"

namespace script {

class ScriptHost {
 public:
  using RegistrationCallback = void (*)(JSContext*, JSObject* global);

  // The host, or null when none has been created.
  static ScriptHost* instance();
  // Creates the host when there is none, with its own registration of default classes as the
  // first callback. Does not start it.
  static ScriptHost* getOrCreate();

  void addRegistrationCallback(RegistrationCallback callback);
  const std::vector<RegistrationCallback>& registrationCallbacks() const { return m_callbacks; }

  // Creates the context and the global, then runs every callback in order; on a running host it
  // cleans up first. True when the host runs afterwards (or will, once the running script
  // returns); false once the engine has been shut down.
  bool start();
  // Empties the object registry (deleting the natives still mapped) and destroys the context.
  void cleanup();
  // Clean-up, then start.
  bool reset();

  // Evaluates the text in the global, with no file name. An uncaught error is logged with its
  // line and gives false. False without a running host, and while a clean-up, reset or start
  // waits for the running script (a script would start on a context about to go).
  bool evaluateString(const char* text);
  // The same for `length` bytes of UTF-8, NUL bytes included (the engine sees them as U+0000).
  bool evaluateString(const char* text, size_t length);
  // Runs a script file: an absolute path as given, any other through the engine's search paths.
  // A path that is not a readable regular file, or a file larger than kScriptFileLimit
  // (script_file.h), gives false and a log line. False as above.
  bool runScript(const char* path);

  // Null while the host is not started.
  JSContext* context() const { return m_context; }
  JSObject* global() const;

  // Destroys the context and shuts the engine down, for good (the engine cannot start again),
  // on the script thread. An exit with a live engine crashes, so this also runs by itself at
  // exit: in full when the script thread exits, and as the engine's shut-down alone when another
  // thread does (a JVM's exit), since the context cannot be destroyed from there. A process that
  // can call it on the script thread before it exits should. Safe to call more than once.
  static void shutdownEngine();

 private:
  // What waits for the running script: nothing, a clean-up, or a start afresh (a reset or a start).
  enum class Deferred { None, Cleanup, Start };

  ScriptHost();
  bool startAfresh(const char* asked);
  bool startContext();
  void destroyContext();
  bool defer(Deferred what, const char* asked);
  void runDeferred();
  bool evaluate(const char* text, size_t length, const char* fileName);
  bool reportAndClear(bool ok);

  std::vector<RegistrationCallback> m_callbacks;
  JSContext* m_context = nullptr;
  JS::PersistentRootedObject* m_global = nullptr;
  JS::Realm* m_outerRealm = nullptr;
  // Evaluations and runs in progress on the context, nested ones included.
  unsigned m_running = 0;
  Deferred m_deferred = Deferred::None;
  const char* m_deferredName = nullptr;  // as it was asked for, for the log
};

}  // namespace script
