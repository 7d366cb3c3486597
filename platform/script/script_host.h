// The engine's script host on SpiderMonkey 102: a process-wide singleton that owns the one
// context and its global object, and runs an ordered list of registration callbacks at each
// start. Used only from the thread that starts it (the engine's render thread).
#pragma once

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
  // cleans up first. True when the host runs afterwards; false once the engine has been shut down.
  bool start();
  // Empties the object registry (deleting the natives still mapped) and destroys the context.
  void cleanup();
  // Clean-up, then start.
  bool reset();

  // Evaluate in the global; an uncaught error is logged with its file and line, and gives false.
  // False without a running host.
  bool evaluateString(const char* text);
  bool evaluateString(const char* text, JS::MutableHandleValue result,
                      const char* fileName = "(string)");
  // Runs a script file: an absolute path as given, any other through the engine's search paths.
  // A file that cannot be found or read gives false and a log line.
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
  ScriptHost();
  bool reportAndClear(bool ok);

  std::vector<RegistrationCallback> m_callbacks;
  JSContext* m_context = nullptr;
  JS::PersistentRootedObject* m_global = nullptr;
  JS::Realm* m_outerRealm = nullptr;
};

}  // namespace script
