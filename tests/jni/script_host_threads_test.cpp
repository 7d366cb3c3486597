// The script host through its Java entries as an app's threads use it: promise jobs at the end of
// a script, entries from threads that are not the host's, the host moving to a new render thread,
// and recursion on render threads of every stack size. The launch happens once per process, on
// the main thread; each test leaves the host started there again.
#include <gmock/gmock.h>
#include <jni.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "platform/script/script_host.h"
#include "tests/jni/java_engine.h"
#include "tests/script/script_fixture.h"
#include "tests/support/jvm.h"

namespace {

namespace java = bctest::engine_java;
using script::ScriptHost;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

std::u16string utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The calling thread as the host's log lines name it.
std::string thisThread() {
  char name[16] = {};
  prctl(PR_GET_NAME, name);
  return std::to_string(gettid()) + " (" + name + ")";
}

// What a script told Java through markGameAsOutOfSync, in order.
std::vector<std::string> marks() {
  std::vector<std::string> out;
  for (const std::string& call : bctest::host::takeCalls()) {
    const std::string prefix = "markGameAsOutOfSync(\"";
    if (call.rfind(prefix, 0) == 0)
      out.push_back(call.substr(prefix.size(), call.size() - prefix.size() - 2));
  }
  return out;
}

class ScriptHostThreadsTest : public bctest::JvmTest {
 protected:
  // The first native init of the process launches the app and starts the host.
  static void SetUpTestSuite() { java::nativeInit(1080, 1920); }
  void SetUp() override {
    JvmTest::SetUp();
    ASSERT_NE(ScriptHost::instance()->context(), nullptr) << "the host runs on the main thread";
    bctest::host::takeCalls();
  }
  void TearDown() override {
    bctest::host::reset();
    EXPECT_NE(ScriptHost::instance()->context(), nullptr) << "the test left the host started";
    JvmTest::TearDown();
  }
  static jlong handle() { return java::nativeGetInstance(); }
  static void evaluate(const std::string& text) {
    java::nativeEvaluateString(handle(), utf16(text).c_str());
  }
  // Hands the host from the main thread to a task on a new Java thread, which starts it, and back.
  static std::string onNewRenderThread(jlong stackSize, const std::function<void()>& task) {
    java::nativeCleanup(handle());
    bctest::JavaThread thread(
        [&] {
          java::nativeStart(handle());
          task();
          java::nativeCleanup(handle());
        },
        stackSize, "GLThread");
    std::string caught = thread.join();
    java::nativeStart(handle());
    return caught;
  }
};

// ---- Promise jobs ----

// `then` callbacks and code after `await` run before the entry returns, in the language's
// order, and may make host calls.
TEST_F(ScriptHostThreadsTest, PromiseJobsRunBeforeTheEntryReturns) {
  bctest::EngineLogCapture log;
  evaluate(
      "var mark = BramblecoveBindingsC.markGameAsOutOfSync;"
      "Promise.resolve(5).then(function (v) { mark('then ran ' + v); return v + 1; })"
      "    .then(function (v) { mark('chained ' + v); });"
      "(async function () { mark('async begins'); await 0; mark('after await');"
      "  var id = await Promise.resolve(BramblecoveBindingsC.getUserId());"
      "  mark('awaited ' + id); })();"
      "mark('script ends');");
  EXPECT_THAT(marks(), ElementsAre("async begins", "script ends", "then ran 5", "after await",
                                   "chained 6", "awaited 0"));
  EXPECT_THAT(log.take(), ElementsAre());

  // The same from a script file.
  char path[] = "/tmp/bc_promises_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "(async function () { await null; "
                         "BramblecoveBindingsC.markGameAsOutOfSync('file job'); })();";
  EXPECT_TRUE(java::nativeRunScript(handle(), path));
  EXPECT_THAT(marks(), ElementsAre("file job"));
  unlink(path);
}

// A rejection that nothing handles by the end of the script's jobs is logged once (an error
// thrown in a `then` callback or an async function rejects its promise), one handled later in the
// same turn is not, and the jobs after them still run.
TEST_F(ScriptHostThreadsTest, AnUnhandledRejectionIsLoggedOnce) {
  bctest::EngineLogCapture log;
  evaluate(
      "var mark = BramblecoveBindingsC.markGameAsOutOfSync;\n"
      "Promise.resolve().then(function () { throw new Error('in a job'); });\n"
      "Promise.resolve().then(function () { mark('next job'); });\n"
      "Promise.reject(new Error('nobody'));\n"
      "var late = Promise.reject(7);\n"
      "Promise.resolve().then(function () { late.catch(function (v) { mark('caught ' + v); }) });\n"
      "(async function () { await 0; throw new TypeError('async'); })();\n"
      "Promise.reject(8);\n");
  EXPECT_THAT(marks(), ElementsAre("next job", "caught 7"));
  EXPECT_THAT(
      log.take(),
      ElementsAre("script error: line 4: unhandled promise rejection: Error: nobody",
                  "script error: line 8: unhandled promise rejection: uncaught exception: 8",
                  "script error: line 2: unhandled promise rejection: Error: in a job",
                  "script error: line 7: unhandled promise rejection: TypeError: async"));
  evaluate("mark('next script');");
  EXPECT_THAT(marks(), ElementsAre("next script"));
  EXPECT_THAT(log.take(), ElementsAre()) << "each rejection is logged once";
}

// A job's host call may call back into the host: a nested evaluation runs; a reset waits for the
// turn's end, while the jobs go on, and then leaves a new global.
TEST_F(ScriptHostThreadsTest, JobsCallTheHostAndTheDeferralRulesHoldInThem) {
  bctest::EngineLogCapture log;
  bctest::host::setCallBack("getConfigValue",
                            "evaluate:BramblecoveBindingsC.markGameAsOutOfSync('nested')");
  bctest::host::setCallBack("returnToGameList", "reset");
  evaluate(
      "var mark = BramblecoveBindingsC.markGameAsOutOfSync; var kept = 1;"
      "Promise.resolve().then(function () {"
      "  BramblecoveBindingsC.getConfigValue('x'); mark('after nested');"
      "}).then(function () {"
      "  BramblecoveBindingsC.returnToGameList(); mark('after reset ' + kept);"
      "}).then(function () {"
      "  mark('jobs go on'); BramblecoveBindingsC.getConfigValue('refused');"
      "});");
  EXPECT_THAT(marks(), ElementsAre("nested", "after nested", "after reset 1", "jobs go on"));
  EXPECT_THAT(log.take(),
              ElementsAre("script host: reset deferred until the running script returns",
                          "script host: a reset waits for the running script; not running another",
                          "script host: the running script returned; carrying out the reset"));
  EXPECT_EQ(bctest::evaluate("typeof kept"), "\"undefined\"") << "a new global";
}

// WeakRef targets are kept until the turn ends, and FinalizationRegistry clean-ups run at the
// end of the next turn after a collection, after its jobs; a clean-up's uncaught error is logged
// as a script's.
TEST_F(ScriptHostThreadsTest, WeakRefsAndFinalizationRegistriesWork) {
  bctest::EngineLogCapture log;
  evaluate(
      "var mark = BramblecoveBindingsC.markGameAsOutOfSync;\n"
      "var registry = new FinalizationRegistry(function (held) {\n"
      "  mark('finalised ' + held); if (held === 'y') throw new Error('in a clean-up'); });\n"
      "(function () { globalThis.weak = new WeakRef({}); })();\n"
      "(function () { registry.register({}, 'x'); })();\n"
      "(function () { registry.register({}, 'y'); })();\n"
      "mark('kept ' + typeof weak.deref());");
  JS_GC(ScriptHost::instance()->context());
  evaluate(
      "Promise.resolve().then(function () { mark('job'); }); mark('then ' + typeof weak.deref());");
  EXPECT_THAT(marks(),
              ElementsAre("kept object", "then undefined", "job", "finalised x", "finalised y"));
  EXPECT_THAT(log.take(), ElementsAre("script error: line 3: Error: in a clean-up"));
}

// ---- Threads ----

// Every entry but get-instance on a thread that is not the host's does nothing and logs which
// entry and which threads; the host's own thread goes on as before.
TEST_F(ScriptHostThreadsTest, EntriesOnAnotherThreadThanTheHostsDoNothing) {
  bctest::EngineLogCapture log;
  const std::string host = thisThread();
  evaluate("var owner = 'main';");
  JSContext* context = ScriptHost::instance()->context();
  std::string caller;
  bool ran = true;
  jlong seen = 0;
  bctest::JavaThread intruder(
      [&] {
        caller = thisThread();
        seen = java::nativeGetInstance();
        java::nativeEvaluateString(
            seen, u"function f(n){return f(n+1)+1} try{f(0)}catch(e){} owner = 'intruder';");
        ran = java::nativeRunScript(seen, "/dev/null");
        java::nativeStart(seen);
        java::nativeReset(seen);
        java::nativeCleanup(seen);
      },
      0, "intruder");
  EXPECT_EQ(intruder.join(), "");
  EXPECT_EQ(seen, handle()) << "get-instance serves every thread";
  EXPECT_FALSE(ran);
  std::vector<std::string> expected;
  for (const char* entry :
       {"nativeEvaluateString", "nativeRunScript", "nativeStart", "nativeReset", "nativeCleanup"})
    expected.push_back(std::string("script host: ") + entry + " called on thread " + caller +
                       ", but the host runs on thread " + host + "; nothing done");
  EXPECT_THAT(log.take(), ElementsAreArray(expected));
  EXPECT_EQ(ScriptHost::instance()->context(), context);
  EXPECT_EQ(bctest::evaluate("owner"), "\"main\"");
}

// The host runs on a Java render thread, which waits; the JVM's main thread evaluates a deep
// recursion and cleans up meanwhile: nothing of it reaches the engine.
TEST_F(ScriptHostThreadsTest, TheMainThreadCannotEvaluateOnARenderThreadsHost) {
  bctest::EngineLogCapture log;
  std::atomic<int> step{0};
  std::string render;
  java::nativeCleanup(handle());
  bctest::JavaThread thread(
      [&] {
        render = thisThread();
        java::nativeStart(handle());
        step = 1;
        while (step != 2) usleep(1000);
        java::nativeEvaluateString(handle(),
                                   u"BramblecoveBindingsC.markGameAsOutOfSync('render');");
        java::nativeCleanup(handle());
      },
      1 << 20, "GLThread");
  while (step != 1) usleep(1000);
  evaluate(
      "function f(n){return f(n+1)+1} try{f(0)}catch(e){} "
      "BramblecoveBindingsC.markGameAsOutOfSync('main');");
  java::nativeCleanup(handle());
  step = 2;
  EXPECT_EQ(thread.join(), "");
  java::nativeStart(handle());
  EXPECT_THAT(marks(), ElementsAre("render"));
  const std::string refused = " called on thread " + thisThread() +
                              ", but the host runs on thread " + render + "; nothing done";
  EXPECT_THAT(log.take(), ElementsAre("script host: nativeEvaluateString" + refused,
                                      "script host: nativeCleanup" + refused));
}

// An app whose render thread is replaced (a pause, then a resume) cleans the host up on the old
// thread; a start on the new one then moves the host there. Before that clean-up the new thread
// is refused.
TEST_F(ScriptHostThreadsTest, AStartAfterACleanUpMovesTheHostToANewRenderThread) {
  bctest::EngineLogCapture log;
  std::atomic<int> step{0};
  java::nativeCleanup(handle());
  bctest::JavaThread first(
      [&] {
        java::nativeStart(handle());
        java::nativeEvaluateString(handle(), u"BramblecoveBindingsC.markGameAsOutOfSync('first');");
        step = 1;
        while (step != 2) usleep(1000);
        java::nativeCleanup(handle());
      },
      1 << 20, "GLThread");
  while (step != 1) usleep(1000);
  bctest::JavaThread early([&] { java::nativeStart(handle()); }, 1 << 20, "GLThread");
  EXPECT_EQ(early.join(), "");
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("script host: nativeStart called on thread")));
  step = 2;
  EXPECT_EQ(first.join(), "");
  EXPECT_EQ(ScriptHost::instance()->context(), nullptr);

  for (const char* start : {"nativeStart", "nativeReset"}) {
    SCOPED_TRACE(start);
    bctest::JavaThread second(
        [&] {
          if (std::string(start) == "nativeStart")
            java::nativeStart(handle());
          else
            java::nativeReset(handle());
          java::nativeEvaluateString(
              handle(), u"var kept = 'second'; BramblecoveBindingsC.markGameAsOutOfSync(kept);");
          java::nativeCleanup(handle());
        },
        1 << 20, "GLThread");
    EXPECT_EQ(second.join(), "");
  }
  java::nativeStart(handle());
  EXPECT_THAT(marks(), ElementsAre("first", "second", "second"));
  EXPECT_THAT(log.take(), ElementsAre());
  EXPECT_EQ(bctest::evaluate("typeof kept"), "\"undefined\"");
}

// A thread loops resets while the render thread evaluates: every reset is refused, and the render
// thread's scripts run whole.
TEST_F(ScriptHostThreadsTest, ResetsFromAnotherThreadLeaveTheRunningScriptsAlone) {
  bctest::EngineLogCapture log;
  std::atomic<bool> done{false};
  std::atomic<int> resets{0};
  bctest::JavaThread looping(
      [&] {
        while (!done) {
          java::nativeReset(handle());
          ++resets;
        }
      },
      0, "looping");
  for (int i = 0; i < 50; ++i) {
    evaluate(
        "var n = 0; for (var k = 0; k < 20; ++k) { BramblecoveBindingsC.getGameId(); ++n; }"
        " BramblecoveBindingsC.markGameAsOutOfSync(String(n));");
  }
  done = true;
  EXPECT_EQ(looping.join(), "");
  EXPECT_EQ(marks(), std::vector<std::string>(50, "20"));
  const std::vector<std::string> lines = log.take();
  EXPECT_EQ(lines.size(), static_cast<size_t>(resets.load()));
  for (const std::string& line : lines)
    EXPECT_THAT(line, HasSubstr("script host: nativeReset called on thread"));
}

// Four threads evaluating at once, and one started from inside a host call: all refused; the
// host's own script goes on after its host call.
TEST_F(ScriptHostThreadsTest, ThreadsEvaluatingAtOnceOrFromAHostCallAreRefused) {
  bctest::EngineLogCapture log;
  {
    std::vector<std::unique_ptr<bctest::JavaThread>> threads;
    for (int i = 0; i < 4; ++i) {
      threads.push_back(std::make_unique<bctest::JavaThread>(
          [i] {
            for (int k = 0; k < 20; ++k)
              java::nativeEvaluateString(handle(),
                                         utf16("BramblecoveBindingsC.markGameAsOutOfSync('thread " +
                                               std::to_string(i) + "');")
                                             .c_str());
          },
          0, ("evaluating" + std::to_string(i)).c_str()));
    }
    for (auto& thread : threads) EXPECT_EQ(thread->join(), "");
  }
  EXPECT_THAT(marks(), ElementsAre());
  EXPECT_EQ(log.take().size(), 80u);

  bctest::host::setCallBack(
      "returnToGameList",
      "thread:evaluate:BramblecoveBindingsC.markGameAsOutOfSync('from the host call')");
  evaluate(
      "BramblecoveBindingsC.returnToGameList();"
      " BramblecoveBindingsC.markGameAsOutOfSync('goes on');");
  EXPECT_THAT(marks(), ElementsAre("goes on"));
  EXPECT_THAT(log.take(),
              ElementsAre(HasSubstr("script host: nativeEvaluateString called on thread")));
}

// Java's own calls into the bridge from other threads are not the host's entries: the self-test
// runs on a thread of its own while the host runs on the main thread.
TEST_F(ScriptHostThreadsTest, TheSelfTestRunsOnAnyThread) {
  bctest::EngineLogCapture log;
  bool ran = false;
  bctest::JavaThread selfTest(
      [&] {
        JNIEnv* env = bctest::currentEnv();
        jclass bindings = env->FindClass("com/tovik/bcframework/jni/BCBindings");
        ASSERT_NE(bindings, nullptr);
        jmethodID run = env->GetStaticMethodID(bindings, "nativeRunAllTests", "()Z");
        env->CallStaticBooleanMethod(bindings, run);
        ran = !env->ExceptionCheck();
        env->DeleteLocalRef(bindings);
      },
      0, "selftest");
  EXPECT_EQ(selfTest.join(), "");
  EXPECT_TRUE(ran);
  for (const std::string& line : log.take())
    EXPECT_THAT(line, testing::Not(HasSubstr("script host")));
}

// ---- The native stack budget ----

// On render threads of every stack size, recursion through plain calls, through the conversion
// of a host call's argument, and through host calls whose Java side evaluates or runs a script
// again ends in a catchable error, and the next script runs.
TEST_F(ScriptHostThreadsTest, RecursionEndsInACatchableErrorOnEveryStackSize) {
  char path[] = "/tmp/bc_recursion_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "BramblecoveBindingsC.getConfigValue('deeper');";
  const std::string run = std::string("run:") + path;
  for (jlong kib : {128, 256, 512, 1024, 8192}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    bctest::EngineLogCapture log;
    std::vector<std::string> got, logs;
    const std::string caught = onNewRenderThread(kib * 1024, [&] {
      java::nativeEvaluateString(
          handle(),
          u"var mark = BramblecoveBindingsC.markGameAsOutOfSync; var r;"
          u" try { (function f(n) { return f(n + 1) + 1; })(0); } catch (e) { r = String(e); }"
          u" mark('plain: ' + r);"
          u" var o = {}; o.toString = () => BramblecoveBindingsC.getConfigValue(o);"
          u" try { BramblecoveBindingsC.getConfigValue(o); } catch (e) { r = String(e); }"
          u" mark('conversion: ' + r);");
      for (const std::string& action :
           {std::string("evaluate:BramblecoveBindingsC.getConfigValue('deeper')"), run}) {
        bctest::host::setCallBack("getConfigValue", action.c_str());
        java::nativeEvaluateString(
            handle(), u"BramblecoveBindingsC.getConfigValue('top'); mark('host calls returned');");
        for (const std::string& m : marks()) got.push_back(m);
        bctest::host::reset();
      }
      java::nativeEvaluateString(handle(), u"mark('next script');");
      for (const std::string& m : marks()) got.push_back(m);
    });
    EXPECT_EQ(caught, "");
    EXPECT_THAT(got, ElementsAre("plain: InternalError: too much recursion",
                                 "conversion: InternalError: too much recursion",
                                 "host calls returned", "host calls returned", "next script"));
    // The innermost of the host calls' scripts ran out of stack: its error is the one logged.
    logs = log.take();
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "script error: line 1: InternalError: too much recursion"),
              1);
    EXPECT_EQ(
        std::count(logs.begin(), logs.end(),
                   std::string("script error: ") + path + ":1: InternalError: too much recursion"),
        1);
  }
  unlink(path);
}

}  // namespace
