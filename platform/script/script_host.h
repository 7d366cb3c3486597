// The engine's script host on SpiderMonkey 102: a process-wide singleton that owns the one
// context and its global object, and runs an ordered list of registration callbacks at each
// start. Used only from the thread that made its context (the engine's render thread); a way in
// from a thread that may be another one holds a ThreadClaim first.
//
// Scripts reach Java through host calls, and Java may call back into the host from inside one
// (an app whose handler tears the game down resets the host). The context must outlive every
// script running on it, so a clean-up, reset or start asked for while a script runs is carried
// out as soon as the outermost evaluation or run returns; until then the script goes on. So
// every way into the engine, the evaluation and run of today and any added later (a queued job,
// a callback that runs script), takes the running-script guard (RunningScope) for as long as it
// runs, failures included: without it a clean-up asked for from inside would destroy the context
// under the script.
//
// Promise jobs (`then` callbacks, code after an `await`) and FinalizationRegistry clean-ups run
// when the outermost evaluation or run returns, before any deferred request: until none is left,
// as a turn of the engine's own shell ends. Their uncaught errors are logged as a script's are,
// and each rejected promise that nothing handled by then is logged once.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/script/engine.h"

namespace script {

// A thread as the log lines name it: its kernel id and its name.
struct ThreadIdentity {
  pthread_t handle{};
  pid_t id = 0;
  char name[16] = {};
};

class ScriptHost {
 public:
  using RegistrationCallback = void (*)(JSContext*, JSObject* global);

  // Admits the calling thread to the host for as long as it lives, or refuses it. The host runs
  // on the thread that made its context: a claim on another thread is refused with one log line
  // that names the entry and both threads, and its holder must then leave the host alone. A host
  // without a context belongs to no thread, and a claim takes it for the claim's life; a start
  // or reset made under it keeps the host on that thread. So once the old thread has cleaned
  // the host up, a start or reset on a new thread moves the host there (a render thread
  // replaced on pause and resume). Claims nest on the host's thread.
  class ThreadClaim {
   public:
    ThreadClaim(ScriptHost& host, const char* entry);
    ~ThreadClaim();
    ThreadClaim(const ThreadClaim&) = delete;
    ThreadClaim& operator=(const ThreadClaim&) = delete;
    explicit operator bool() const { return m_admitted; }

   private:
    ScriptHost& m_host;
    bool m_admitted;
  };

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
  // The same for `length` UTF-16 units, as a Java string holds them: a U+0000 or a lone
  // surrogate in it stays what it is.
  bool evaluateString(const char16_t* text, size_t length);
  // Runs a script file: an absolute path as given, any other through the engine's search paths.
  // A path that is not a readable regular file, or a file larger than kScriptFileLimit
  // (script_file.h), gives false and a log line. False as above.
  bool runScript(const char* path);

  // Null while the host is not started.
  JSContext* context() const { return m_context; }
  JSObject* global() const;

  // Destroys the context and shuts the engine down, for good (the engine cannot start again),
  // on the host's thread (refused with a log line on another one while the host has a context).
  // An exit with a live engine crashes, so this also runs by itself at exit: in full when the
  // host's thread exits or the host has no context, and as the engine's shut-down alone when
  // another thread exits a process whose host has a context (a JVM's exit), since the context
  // cannot be destroyed from there. A process that can call it on the host's thread before it
  // exits should. Safe to call more than once.
  static void shutdownEngine();
  // What runs at exit, as above.
  static void shutdownAtExit();

  struct ContextQueues;  // what a context's turn leaves to its end (script_host.cpp)

 private:
  // What waits for the running script: nothing, a clean-up, or a start afresh (a reset or a start).
  enum class Deferred { None, Cleanup, Start };

  ScriptHost();
  bool startAfresh(const char* asked);
  bool startContext();
  void destroyContext();
  bool defer(Deferred what, const char* asked);
  void runDeferred();
  template <class Char>
  bool evaluateText(const Char* text, size_t length);
  template <class Char>
  bool evaluate(const Char* text, size_t length, const char* fileName);
  bool reportAndClear(bool ok);
  void endTurn();
  bool claimedByThisThread();
  void takeThread();
  void releaseThreadUnlessClaimed();

  std::vector<RegistrationCallback> m_callbacks;
  JSContext* m_context = nullptr;
  JS::PersistentRootedObject* m_global = nullptr;
  JS::Realm* m_outerRealm = nullptr;
  // Evaluations and runs in progress on the context, nested ones included.
  unsigned m_running = 0;
  Deferred m_deferred = Deferred::None;
  const char* m_deferredName = nullptr;  // as it was asked for, for the log
  ContextQueues* m_queues = nullptr;     // lives as long as the context

  // The thread the host belongs to, if any; guarded by the mutex, written by that thread alone.
  std::mutex m_threadMutex;
  bool m_hasThread = false;
  ThreadIdentity m_thread;
  unsigned m_claims = 0;  // live claims on that thread
};

}  // namespace script
