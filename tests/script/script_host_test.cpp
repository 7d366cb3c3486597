#include "platform/script/script_host.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

namespace {
// Set where the process ends with the engine's memory still in use, by design.
bool g_engineLeftToTheExit = false;
}  // namespace
extern "C" int __lsan_is_turned_off() { return g_engineLeftToTheExit ? 1 : 0; }
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/file_utils.h"
#include "platform/script/conversions.h"
#include "platform/script/registry.h"
#include "platform/script/script_file.h"
#include "tests/script/script_fixture.h"
#include "tests/support/allocation_failure.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> g_order;
void first(JSContext*, JSObject*) { g_order.push_back("first"); }
// Defines a property as well as recording its turn, so that a script reading fromCallback proves
// the callback was given the very global that scripts run on. The object is rooted because
// defining a property can allocate and so trigger a collection.
void second(JSContext* cx, JSObject* global) {
  g_order.push_back("second");
  JS::RootedObject object(cx, global);
  JS_DefineProperty(cx, object, "fromCallback", 42, JSPROP_ENUMERATE);
}

// ask(request): what a Java host does from inside a host call: "cleanup", "reset" and "start"
// ask the host for them while the calling script runs, "evaluate:<text>" and "run:<path>"
// evaluate or run on it, and "starve" leaves no operator new that can succeed on this thread
// from then on (until the test ends it), with the log lines kept in g_starvedLog. note(value)
// records the value's text, so a test sees how far a script got.
std::vector<std::string> g_notes;
std::optional<bctest::FailLargeAllocations> g_starved;
char g_starvedLog[4096];
void keepStarvedLine(const char* line, void*) {
  const size_t used = strlen(g_starvedLog);
  snprintf(g_starvedLog + used, sizeof g_starvedLog - used, "%s\n", line);
}
bool ask(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::string request;
  if (!script::jsvalToStdString(cx, args.get(0), &request)) return false;
  script::ScriptHost* host = script::ScriptHost::instance();
  bool done = true;
  if (request == "cleanup") {
    host->cleanup();
  } else if (request == "reset") {
    done = host->reset();
  } else if (request == "start") {
    done = host->start();
  } else if (request == "starve") {
    g_starvedLog[0] = '\0';
    engine::setLogSink(keepStarvedLine, nullptr);
    g_starved.emplace(1);
  } else if (request.rfind("evaluate:", 0) == 0) {
    done = host->evaluateString(request.c_str() + 9);
  } else if (request.rfind("run:", 0) == 0) {
    done = host->runScript(request.c_str() + 4);
  }
  args.rval().setBoolean(done);
  return true;
}
bool note(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::string text;
  if (!script::jsvalToStdString(cx, args.get(0), &text)) return false;
  g_notes.push_back(text);
  args.rval().setUndefined();
  return true;
}
void third(JSContext* cx, JSObject* global) {
  JS::RootedObject object(cx, global);
  JS_DefineFunction(cx, object, "ask", ask, 1, 0);
  JS_DefineFunction(cx, object, "note", note, 1, 0);
}

class ScriptHostTest : public ::testing::Test {
 protected:
  // The host outlives the suite and keeps its callbacks. A size of 1 means that only its own
  // registration is present; when the suite is set up again in the same process the size is
  // already 4, and adding the callbacks twice would break the order checks.
  static void SetUpTestSuite() {
    script::ScriptHost* host = script::ScriptHost::getOrCreate();
    if (host->registrationCallbacks().size() == 1) {
      host->addRegistrationCallback(first);
      host->addRegistrationCallback(second);
      host->addRegistrationCallback(third);
    }
  }
  // The records are cleared before the start, so a test begins with the callbacks of exactly one
  // start in g_order.
  void SetUp() override {
    g_order.clear();
    g_notes.clear();
    ASSERT_TRUE(host()->start());
  }
  void TearDown() override { host()->cleanup(); }
  static script::ScriptHost* host() { return script::ScriptHost::instance(); }
  // Taking the lines also empties the capture, so each check in a test sees only what was logged
  // since the previous one.
  bctest::EngineLogCapture log;
};

// The four entries are the host's own registration at index 0 and the three from the suite's
// set-up.
TEST_F(ScriptHostTest, RunsItsOwnRegistrationFirstThenTheCallbacksInOrderAtEachStart) {
  ASSERT_EQ(host()->registrationCallbacks().size(), 4u);
  EXPECT_EQ(host()->registrationCallbacks()[1], &first);
  EXPECT_EQ(host()->registrationCallbacks()[2], &second);
  EXPECT_THAT(g_order, ElementsAre("first", "second"));
  EXPECT_EQ(bctest::evaluate("fromCallback + 1"), "43");
  EXPECT_EQ(bctest::evaluate("typeof JSON + typeof Math + typeof Array"), "\"objectobjectfunction\"");

  EXPECT_TRUE(host()->reset());
  // g_order is not cleared between the start and the reset, so the second pair stands for the
  // reset's own run of the callbacks.
  EXPECT_THAT(g_order, ElementsAre("first", "second", "first", "second"));
  EXPECT_EQ(bctest::evaluate("fromCallback"), "42");
}

TEST_F(ScriptHostTest, ResetGivesAFreshGlobal) {
  EXPECT_TRUE(host()->evaluateString("var left = 1;"));
  // Several resets in a row also show that a reset works on a host that has itself just been
  // reset.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(host()->reset());
  EXPECT_EQ(bctest::evaluate("typeof left"), "\"undefined\"");
}

// A text evaluated from Java has no file name: its errors name the line alone.
TEST_F(ScriptHostTest, LogsAnUncaughtErrorWithItsLine) {
  EXPECT_FALSE(host()->evaluateString("var a = 1;\nnope();"));
  EXPECT_THAT(log.take(), ElementsAre("script error: line 2: ReferenceError: nope is not defined"));
  EXPECT_FALSE(host()->evaluateString("throw 5"));
  EXPECT_THAT(log.take(), ElementsAre("script error: line 1: uncaught exception: 5"));
  EXPECT_FALSE(host()->evaluateString("if ("));
  // Only the start of the line is fixed here, since the rest is the engine's own wording of the
  // syntax error.
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("script error: line 1: SyntaxError")));
  // The error is consumed: the next evaluation starts clean.
  EXPECT_TRUE(host()->evaluateString("1"));
  EXPECT_FALSE(JS_IsExceptionPending(host()->context()));
}

TEST_F(ScriptHostTest, RunsScriptFilesByAbsolutePathAndThroughTheSearchPaths) {
  // mkdtemp writes the unique name over the X's in place, so this must be a writable array, and
  // the path is copied to a string only afterwards.
  char directory[] = "/tmp/script_host_testXXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string dir = directory;
  // The script counts its own runs: the first finds no number and gives 0 + 1 = 1, the second
  // gives 2. A final value of 2 therefore proves that both forms of the path ran the file, on the
  // same global.
  std::ofstream(dir + "/main.js") << "var ran = (typeof ran === 'number' ? ran : 0) + 1;\n";
  std::ofstream(dir + "/bad.js") << "\n\nthrow new Error('bad file');\n";

  engine::FileUtils* files = engine::FileUtils::getInstance();
  // The search paths belong to a process-wide object, so they are put back at the end; otherwise
  // later tests would search a removed directory.
  std::vector<std::string> saved = files->getSearchPaths();
  // The first entry does not exist, so finding main.js by its bare name requires the lookup to go
  // on to the second.
  files->setSearchPaths({"/nonexistent", dir});
  EXPECT_TRUE(host()->runScript((dir + "/main.js").c_str()));
  EXPECT_TRUE(host()->runScript("main.js"));
  EXPECT_EQ(bctest::evaluate("ran"), "2");

  EXPECT_FALSE(host()->runScript("bad.js"));
  EXPECT_THAT(log.take(), ElementsAre("script error: " + dir + "/bad.js:3: Error: bad file"));
  EXPECT_FALSE(host()->runScript("missing.js"));
  EXPECT_FALSE(host()->runScript((dir + "/missing.js").c_str()));
  EXPECT_FALSE(host()->runScript(""));
  // One line for each of the three refusals, the empty path included.
  EXPECT_EQ(log.take().size(), 3u);
  files->setSearchPaths(saved);

  unlink((dir + "/main.js").c_str());
  unlink((dir + "/bad.js").c_str());
  rmdir(directory);
}

// Only a readable regular file runs, whatever the path's form; nothing waits on a pipe.
TEST_F(ScriptHostTest, RefusesAPathThatIsNoReadableRegularFile) {
  char directory[] = "/tmp/script_host_testXXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string dir = directory;
  ASSERT_EQ(mkdir((dir + "/folder.js").c_str(), 0700), 0);
  // Opening a pipe to read normally blocks until a writer appears, and none ever does here, so a
  // host that opened it that way would hang the test.
  ASSERT_EQ(mkfifo((dir + "/pipe.js").c_str(), 0600), 0);
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::vector<std::string> saved = files->getSearchPaths();
  files->setSearchPaths({dir});

  // The same folder gives two messages: its absolute path is found and refused for its kind, while
  // its bare name counts as not found in the search paths. /proc/self/mem covers a third way to
  // fail, as it opens as a regular file but cannot be read from its start.
  struct Case {
    std::string path, logLine;
  } cases[] = {
      {"/tmp", "script host: script file /tmp is not a regular file"},
      {dir + "/folder.js", "script host: script file " + dir + "/folder.js is not a regular file"},
      {"folder.js", "script host: cannot open script file folder.js"},
      {dir + "/pipe.js", "script host: script file " + dir + "/pipe.js is not a regular file"},
      {"/proc/self/mem", "script host: cannot read script file /proc/self/mem"},
      {dir + "/missing.js", "script host: cannot open script file " + dir + "/missing.js"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(host()->runScript(c.path.c_str()));
    EXPECT_THAT(log.take(), ElementsAre(c.logLine));
  }
  // A file under /proc reports no size and still reads whole.
  EXPECT_FALSE(host()->runScript("/proc/self/maps"));
  // The memory map is not valid script, so a syntax error proves that its text reached the parser.
  // Trusting the reported size of 0 would have run an empty script, which succeeds.
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("SyntaxError")));
  EXPECT_TRUE(host()->evaluateString("var stillRunning = 1;"));

  files->setSearchPaths(saved);
  unlink((dir + "/pipe.js").c_str());
  rmdir((dir + "/folder.js").c_str());
  rmdir(directory);
}

// A clean-up, reset or start asked for from inside a script waits until the outermost
// evaluation returns; the script goes on meanwhile on its own context and global.
TEST_F(ScriptHostTest, CleanupResetOrStartFromARunningScriptWaitsForItToReturn) {
  struct Case {
    const char* request;
    bool startedAfter;
  } cases[] = {{"cleanup", false}, {"reset", true}, {"start", true}};
  // The log's words for the requests, in the order of the cases; "cleanup" is logged as
  // "clean-up", so the request's own text cannot be used.
  const std::string name[] = {"clean-up", "reset", "start"};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string asked = name[index++];
    // The clean-up case leaves the host stopped, so each round starts it again and then drops what
    // that start recorded.
    ASSERT_TRUE(host()->start());
    g_order.clear();
    g_notes.clear();
    log.take();
    // The first note gets "true" because a deferred request is accepted at once. Reading kept
    // afterwards shows that the old global is still in place, and the nested evaluation is refused
    // while the request waits, though ask still returns a boolean.
    EXPECT_TRUE(host()->evaluateString(
        ("var kept = 'yes'; note(ask('" + std::string(c.request) + "'));"
         " note(kept); note(typeof ask('evaluate:var nested = 1'));")
            .c_str()));
    EXPECT_THAT(g_notes, ElementsAre("true", "yes", "boolean"));
    // The three lines follow the request through: put off, then in the way of the nested
    // evaluation, then carried out.
    EXPECT_THAT(log.take(),
                ElementsAre("script host: " + asked + " deferred until the running script returns",
                            "script host: a " + asked +
                                " waits for the running script; not running another",
                            "script host: the running script returned; carrying out the " + asked));
    if (c.startedAfter) {
      ASSERT_NE(host()->context(), nullptr);
      EXPECT_THAT(g_order, ElementsAre("first", "second"));
      // kept went with the old global, and nested was never defined because its evaluation was
      // refused, so both types are "undefined".
      EXPECT_EQ(bctest::evaluate("typeof kept + typeof nested"), "\"undefinedundefined\"");
    } else {
      EXPECT_EQ(host()->context(), nullptr);
      EXPECT_FALSE(host()->evaluateString("1"));
      EXPECT_THAT(log.take(), ElementsAre("script host: not started"));
    }
  }
}

// Whoever asked for a deferred start was told it would be done: when it fails, the log says so.
// Here the start cannot make the global's root, since no operator new succeeds.
TEST_F(ScriptHostTest, ADeferredStartThatFailsIsLogged) {
  for (const char* request : {"reset", "start"}) {
    SCOPED_TRACE(request);
    EXPECT_TRUE(host()->evaluateString(("ask('" + std::string(request) + "'); ask('starve');").c_str()));
    g_starved.reset();
    engine::setLogSink(nullptr, nullptr);
    // Whichever part of the start runs out first logs its own line between the two.
    const std::string starved(g_starvedLog);
    EXPECT_THAT(starved, StartsWith("script host: the running script returned; carrying out the " +
                                    std::string(request) + "\nscript host: "));
    EXPECT_THAT(starved, EndsWith("\nscript host: the " + std::string(request) +
                                  " failed; the host is not started\n"));
    EXPECT_EQ(host()->context(), nullptr);
    ASSERT_TRUE(host()->start()) << "the next start works";
  }
}

TEST_F(ScriptHostTest, NestedEvaluationsRunAndTheLatestDeferredRequestWins) {
  // Three evaluations deep, the notes come from the inside out: the innermost writes 1 + 1 as "2",
  // each enclosing level then notes the "true" its ask returned, and the outer script ends with
  // "number".
  EXPECT_TRUE(host()->evaluateString(
      "note(ask('evaluate:note(ask(\\'evaluate:note(1 + 1)\\'))'));"
      " var outer = 1; note(typeof outer);"));
  EXPECT_THAT(g_notes, ElementsAre("2", "true", "true", "number"));
  EXPECT_THAT(log.take(), ElementsAre());

  // A reset and then a clean-up leave the host cleaned up; a clean-up and then a start leave it
  // started afresh. Each runs once, after the outermost script.
  EXPECT_TRUE(host()->evaluateString("ask('reset'); ask('cleanup');"));
  EXPECT_EQ(host()->context(), nullptr);
  ASSERT_TRUE(host()->start());
  g_order.clear();
  EXPECT_TRUE(host()->evaluateString("var gone = 1; ask('cleanup'); ask('start');"));
  // A single pair shows that the host started once, with the start replacing the waiting clean-up.
  EXPECT_THAT(g_order, ElementsAre("first", "second"));
  EXPECT_EQ(bctest::evaluate("typeof gone"), "\"undefined\"");

  // A script file run from a script counts as nested too.
  char path[] = "/tmp/script_host_nestedXXXXXX";
  // mkstemp creates the file and opens it. Only the unique name is needed, so the descriptor is
  // closed and the text is written through a stream, which is flushed and closed at the end of its
  // statement, before the script runs.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "note('from the file'); ask('reset'); note('file goes on');";
  g_notes.clear();
  log.take();
  EXPECT_TRUE(host()->evaluateString(("note(ask('run:" + std::string(path) + "')); note('after');").c_str()));
  // Both the file's script and its caller finish before the reset happens, as the outermost
  // evaluation is the one that counts.
  EXPECT_THAT(g_notes, ElementsAre("from the file", "file goes on", "true", "after"));
  // The deferral and its carrying out. A third line would mean that something had been refused.
  EXPECT_EQ(log.take().size(), 2u);
  unlink(path);
}

TEST_F(ScriptHostTest, EvaluatingOrRunningWhileCleanedUpFailsQuietly) {
  host()->cleanup();
  // A second clean-up must do no harm: the fixture's tear-down also cleans up after tests that
  // have already done so.
  host()->cleanup();
  EXPECT_EQ(host()->context(), nullptr);
  EXPECT_EQ(host()->global(), nullptr);
  EXPECT_FALSE(host()->evaluateString("1"));
  EXPECT_FALSE(host()->runScript("/tmp/none.js"));
  EXPECT_EQ(log.take().size(), 2u);
  ASSERT_TRUE(host()->start());
  ASSERT_TRUE(host()->evaluateString("var left = 1;"));
  ASSERT_TRUE(host()->start());  // a running host starts afresh
  EXPECT_EQ(bctest::evaluate("typeof left"), "\"undefined\"");
}

// The function never stops calling itself, so the test passes only if the engine's own stack limit
// is reached before the thread's stack runs out, which would kill the process.
TEST_F(ScriptHostTest, DeepRecursionFailsWithAnErrorInsteadOfOverflowingTheStack) {
  EXPECT_THAT(bctest::evaluate("(function f() { return f() + 1; })()"),
              HasSubstr("too much recursion"));
}

// The engine is shut down on the host's thread only: elsewhere the request is refused, and the
// host goes on.
TEST_F(ScriptHostTest, ShutdownEngineOnAnotherThreadIsRefused) {
  std::thread([] { script::ScriptHost::shutdownEngine(); }).join();
  EXPECT_THAT(log.take(), ElementsAre(HasSubstr("script host: shutdownEngine called on thread ")));
  EXPECT_EQ(bctest::evaluate("1 + 1"), "2");
}

// A thread whose stack leaves too little below the margin that native frames need gets no
// context: the start fails with a log line, and the host goes on elsewhere.
TEST_F(ScriptHostTest, AThreadWithTooSmallAStackCannotStartTheHost) {
  host()->cleanup();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
  pthread_t thread;
  bool started = true;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* result) -> void* {
                  *static_cast<bool*>(result) = script::ScriptHost::instance()->start();
                  return nullptr;
                },
                &started),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_FALSE(started);
  EXPECT_EQ(host()->context(), nullptr);
  EXPECT_THAT(log.take(),
              ElementsAre(HasSubstr("bytes is too small for scripts (at least 114688)")));
  ASSERT_TRUE(host()->start());
  EXPECT_EQ(bctest::evaluate("1 + 1"), "2");
}

// The forms of the script host's conversions, on values the language makes.
struct ConversionCase {
  const char* expression;
  // When false, the conversion must fail with an exception pending, and expected is not looked at.
  bool ok;
  // Wide enough for the results of the int, unsigned int and 64-bit conversions, so that one table
  // type serves all three.
  long long expected;
};

// Runs one converter over a table on the started host. A success must leave no exception and no
// log line; a failure must log exactly two lines and leave an exception pending. The converter is
// a template argument, so its output type has to match T exactly.
template <class T, bool (*Convert)(JSContext*, JS::HandleValue, T*)>
void checkNumbers(const std::vector<ConversionCase>& cases) {
  JSContext* cx = script::ScriptHost::instance()->context();
  bctest::EngineLogCapture log;
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.expression);
    // Rooted because a conversion can run script, such as a valueOf method, and that may collect.
    JS::RootedValue value(cx);
    ASSERT_TRUE(bctest::evaluateToValue(c.expression, &value));
    T out{};
    EXPECT_EQ(Convert(cx, value, &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(static_cast<long long>(out), c.expected);
      EXPECT_FALSE(JS_IsExceptionPending(cx));
      EXPECT_TRUE(log.take().empty());
    } else {
      std::vector<std::string> lines = log.take();
      // An assertion and not an expectation, because the lines are indexed just below.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_THAT(lines[0], HasSubstr("jsb: ERROR: File "));
      EXPECT_THAT(lines[0], HasSubstr("platform/script/conversions.cpp: Line: "));
      EXPECT_EQ(lines[1], "Error processing arguments");
      EXPECT_TRUE(JS_IsExceptionPending(cx));
      // Left pending, the exception would spill into the next row and fail its check that none is
      // pending.
      JS_ClearPendingException(cx);
    }
  }
}

// Fractions are cut toward zero, so -7.9 gives -7, and values out of range stop at the limit, so
// 1e12 gives 2147483647. A text must be a number as a whole: "' 12 '" gives 12 while "'12abc'" is
// not a number and fails, as do undefined and NaN. Null and the empty text count as 0.
TEST_F(ScriptHostTest, ConvertsToInt32ByTruncationAndSaturation) {
  checkNumbers<int, script::jsvalToInt32>({
      {"'7'", true, 7}, {"7.9", true, 7}, {"-7.9", true, -7}, {"1e12", true, 2147483647},
      {"-1e12", true, -2147483648LL}, {"Infinity", true, 2147483647}, {"-0", true, 0},
      {"true", true, 1}, {"null", true, 0}, {"''", true, 0}, {"' 12 '", true, 12},
      {"'x'", false, 0}, {"undefined", false, 0}, {"'12abc'", false, 0}, {"NaN", false, 0},
      {"({})", false, 0}, {"({valueOf: function () { return 3; }})", true, 3},
  });
}

// Negative values stop at 0 and do not wrap: -1 gives 0, not 4294967295. At the other end
// 4294967296, one past the largest value, gives 4294967295.
TEST_F(ScriptHostTest, ConvertsToUint32ByTruncationAndSaturation) {
  checkNumbers<unsigned int, script::jsvalToUint32>({
      {"-1", true, 0}, {"4294967296", true, 4294967295LL}, {"3.9", true, 3},
      {"4294967295", true, 4294967295LL}, {"-0.5", true, 0}, {"'7'", true, 7},
      {"'x'", false, 0}, {"undefined", false, 0},
  });
}

// The value is turned into text and the integer at its start is read, so much passes here that the
// 32-bit forms refuse: "12abc" gives 12 and undefined gives 0. 1e21 gives 1, because its text is
// "1e+21". Going through text also keeps 9007199254740993, which a double cannot hold. Only a
// toString that throws makes it fail.
TEST_F(ScriptHostTest, ConvertsTo64BitsThroughTheTextForm) {
  checkNumbers<long long, script::jsvalToLongLong>({
      {"'12abc'", true, 12}, {"'abc'", true, 0}, {"12.7", true, 12}, {"'  -42x'", true, -42},
      {"'9007199254740993'", true, 9007199254740993LL},
      {"'99999999999999999999'", true, 9223372036854775807LL},
      {"'-99999999999999999999'", true, -9223372036854775807LL - 1}, {"undefined", true, 0},
      {"1e21", true, 1}, {"({toString: function () { throw new Error('no'); }})", false, 0},
  });
}

// The script's own error must survive the failed conversion and not be replaced by a general one,
// so that the caller's script can catch what was really thrown.
TEST_F(ScriptHostTest, ATextConversionThatThrowsLeavesItsOwnExceptionPending) {
  JSContext* cx = host()->context();
  JS::RootedValue value(cx);
  ASSERT_TRUE(bctest::evaluateToValue("({toString: function () { throw new Error('mine'); }})",
                                      &value));
  std::string out;
  EXPECT_FALSE(script::jsvalToStdString(cx, value, &out));
  ASSERT_TRUE(JS_IsExceptionPending(cx));
  JS::RootedValue pending(cx);
  ASSERT_TRUE(JS_GetPendingException(cx, &pending));
  // The exception is copied into a rooted value first and then cleared, so the property read and
  // the conversion below run with none pending.
  JS_ClearPendingException(cx);
  JS::RootedObject error(cx, &pending.toObject());
  JS::RootedValue message(cx);
  ASSERT_TRUE(JS_GetProperty(cx, error, "message", &message));
  std::string text;
  ASSERT_TRUE(script::jsvalToStdString(cx, message, &text));
  EXPECT_EQ(text, "mine");
}

TEST_F(ScriptHostTest, ConvertsTextsAsUtf8BothWays) {
  JSContext* cx = host()->context();
  struct Case {
    const char* expression;
    // A string object and not a character pointer, because one row holds a zero byte in the middle
    // and is built with its length, 3.
    std::string expected;
  } cases[] = {
      {"'caf\\u00e9 \\ud83d\\ude00'", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {"'a\\u0000b'", std::string("a\0b", 3)},
      {"'\\ud800x'", "\xef\xbf\xbdx"},  // a lone surrogate becomes U+FFFD
      {"undefined", "undefined"}, {"null", "null"}, {"1.5", "1.5"}, {"({})", "[object Object]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    JS::RootedValue value(cx);
    ASSERT_TRUE(bctest::evaluateToValue(c.expression, &value));
    std::string out;
    ASSERT_TRUE(script::jsvalToStdString(cx, value, &out));
    EXPECT_EQ(out, c.expected);
  }
  // The way back is checked by a round trip: UTF-8 to a script value and again to the same bytes.
  JS::RootedValue back(cx, script::stdStringToJsval(cx, "caf\xc3\xa9 \xf0\x9f\x98\x80"));
  std::string out;
  ASSERT_TRUE(script::jsvalToStdString(cx, back, &out));
  EXPECT_EQ(out, "caf\xc3\xa9 \xf0\x9f\x98\x80");
  // Empty text becomes null and not an empty script string, so it does not survive a round trip.
  // Bytes that are not UTF-8 give null as well, without an exception.
  EXPECT_TRUE(script::stdStringToJsval(cx, "").isNull());
  EXPECT_TRUE(script::stdStringToJsval(cx, "\xff\xfe").isNull());
  EXPECT_FALSE(JS_IsExceptionPending(cx));
  // 64-bit values as their "%lld" text: through the engine's number text where a double holds
  // them exactly, and beyond.
  for (long long value : {0LL, -1LL, 255LL, 256LL, 2147483647LL, 2147483648LL, -2147483649LL,
                          1LL << 53, -(1LL << 53), (1LL << 53) + 1, -(1LL << 53) - 1,
                          9223372036854775807LL, -9223372036854775807LL - 1}) {
    SCOPED_TRACE(value);
    JS::RootedValue id(cx, script::longLongToJsval(cx, value));
    ASSERT_TRUE(id.isString());
    ASSERT_TRUE(script::jsvalToStdString(cx, id, &out));
    EXPECT_EQ(out, std::to_string(value));
  }
  // The value is above 2147483647, so it cannot be kept as a 32-bit signed integer and must not
  // come out negative.
  EXPECT_EQ(script::uint32ToJsval(4294967295u).toNumber(), 4294967295.0);
  EXPECT_TRUE(script::floatToJsval(std::numeric_limits<float>::quiet_NaN()).isNumber());
}

// A pipe whose writer hands its text over in the pieces given, each only once the reader has
// taken all of the one before: every read but the last is a short one.
class PiecewisePipe {
 public:
  explicit PiecewisePipe(std::vector<std::string> pieces) {
    EXPECT_EQ(pipe(m_ends), 0);
    m_writer = std::thread([this, pieces = std::move(pieces)] {
      for (const std::string& piece : pieces) {
        int waiting = 1;
        while (waiting > 0 && ioctl(m_ends[0], FIONREAD, &waiting) == 0) usleep(1000);
        EXPECT_EQ(write(m_ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      }
      close(m_ends[1]);
    });
  }
  // Takes what the reader left, so that the writer ends whatever the reader did.
  ~PiecewisePipe() {
    char rest[4096];
    while (read(m_ends[0], rest, sizeof rest) > 0) {}
    m_writer.join();
    close(m_ends[0]);
  }
  PiecewisePipe(const PiecewisePipe&) = delete;
  PiecewisePipe& operator=(const PiecewisePipe&) = delete;
  int readEnd() const { return m_ends[0]; }

 private:
  int m_ends[2] = {-1, -1};
  std::thread m_writer;
};

TEST(ScriptFileTest, AShortReadIsNoEnd) {
  const std::string big(100 * 1024, 'b');  // more than one read takes
  PiecewisePipe pipe({"var a = 1;", "\n", big, "var b = 2;"});
  std::string text;
  EXPECT_EQ(script::readAll(pipe.readEnd(), 1 << 20, &text), script::ReadResult::Whole);
  EXPECT_EQ(text, "var a = 1;\n" + big + "var b = 2;");
}

// The bound, and no read beyond it: for a text over the bound the pipe's writer stays open, so
// a read past the bound would find nothing yet and fail.
TEST(ScriptFileTest, ReadsUpToTheLimitAndNoFurther) {
  const struct {
    size_t limit, size;
  } cases[] = {{10, 9}, {10, 10}, {10, 11}, {100000, 100000}, {100000, 100001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    ASSERT_GE(fcntl(ends[1], F_SETPIPE_SZ, 256 * 1024), 256 * 1024);
    const std::string written(c.size, 'x');
    ASSERT_EQ(write(ends[1], written.data(), c.size), static_cast<ssize_t>(c.size));
    const bool fits = c.size <= c.limit;
    if (fits) close(ends[1]);
    std::string text;
    EXPECT_EQ(script::readAll(ends[0], c.limit, &text),
              fits ? script::ReadResult::Whole : script::ReadResult::TooLarge);
    EXPECT_EQ(text, fits ? written : "");
    if (!fits) close(ends[1]);
    close(ends[0]);
  }
}

TEST(TypeIdTest, IsTheCaseInsensitiveFnv0HashOfTheTypeName) {
  // The hash starts from 0 and, for each character, multiplies by 16777619 and then XORs in the
  // upper-case letter. "a" gives 0 XOR 65 = 65, and "ab" goes on from there with 66, wrapping at
  // 32 bits.
  EXPECT_EQ(script::typeIdOfName(""), 0u);
  EXPECT_EQ(script::typeIdOfName("a"), 65u);
  EXPECT_EQ(script::typeIdOfName("ab"), (65u * 16777619u) ^ 66u);
  EXPECT_EQ(script::typeIdOfName("6MTRand"), script::typeIdOfName("6mtrand"));
  struct Local {};
  // The id of a C++ type comes from the name typeid reports, so a lookup by name must use that
  // exact text.
  EXPECT_EQ(script::typeIdOf<Local>(), script::typeIdOfName(typeid(Local).name()));
}

}  // namespace

namespace {

// An exit from a thread other than the script thread (as a JVM exits) must not crash in the
// engine: the engine is shut down at exit from there too.
TEST(ScriptHostExitTest, ExitFromAnotherThreadThanTheScriptThreadEndsCleanly) {
  // "fast": the child forks from a process whose engine has not started (this test runs in a
  // process of its own).
  GTEST_FLAG_SET(death_test_style, "fast");
  // The block runs in a forked child, so the flag it sets and the engine it starts never reach
  // this process. exit, unlike _exit, runs the exit handlers and static destructors, here on a
  // thread that did not start the engine. The empty pattern accepts any error output, so only the
  // exit code decides.
  EXPECT_EXIT(
      {
        g_engineLeftToTheExit = true;  // the context goes with the process on this path
        std::thread scriptThread([] {
          script::ScriptHost* host = script::ScriptHost::getOrCreate();
          host->start();
          // The objects stay reachable from the global, so the engine still holds a large live
          // heap when the process exits.
          host->evaluateString("var kept = []; for (var i = 0; i < 100000; ++i) kept.push({i: i});");
        });
        scriptThread.join();
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The host moved to a new thread (cleaned up on its first one, started on the second): an exit
// from there destroys the context and shuts the engine down in full, an exit from the main
// thread shuts the engine down alone.
TEST(ScriptHostExitTest, ExitAfterTheHostMovedToANewThreadEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (bool fromTheHostsThread : {true, false}) {
    SCOPED_TRACE(fromTheHostsThread ? "exit from the host's thread" : "exit from the main thread");
    EXPECT_EXIT(
        {
          g_engineLeftToTheExit = true;
          script::ScriptHost* host = script::ScriptHost::getOrCreate();
          std::thread([host] {
            host->start();
            host->cleanup();
          }).join();
          std::thread([host, fromTheHostsThread] {
            host->start();
            host->evaluateString("var kept = []; for (var i = 0; i < 1000; ++i) kept.push({i: i});");
            if (fromTheHostsThread) exit(0);
          }).join();
          exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
