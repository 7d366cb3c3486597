// The unit tests' script class in the real engine, registered by an embedder of the test's own,
// against the Java mock store: each row a snippet with the value it gives or the error it throws.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Bindings/BramblecoveBindingsTests_jsbindings/autogen_bramblecovebindingstests_jsbindings.h"
#include "platform/script/registry.h"
#include "platform/script/script_host.h"
#include "selftest/BramblecoveBindingsCUnitTests.h"
#include "tests/script/script_fixture.h"
#include "tests/selftest/test_log.h"
#include "tests/support/android_log_capture.h"
#include "tests/support/jvm.h"

// The JVM keeps its own memory past the end of the program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;
using UnitTests = BramblecoveBindingsCUnitTests;

// The class's functions in the order of its table.
const char* const kTableOrder[] = {
    "testPlaySound",
    "testIsMusicPlaying",
    "testGetCurrentUserDisplayName",
    "toStringFromLongLong",
    "testGetChatCount",
    "testGetChatText",
    "testStartMusic",
    "testGetConfig",
    "testGetRandomInt",
    "testTrackAssociate",
    "testGetCurrentUserData",
    "testGetMoveType",
    "testGetProductsPurchased",
    "testGetProductPurchaseCount",
    "testGetPlayerUserId",
    "testIsGameWon",
    "testGoToNextYourTurnGame",
    "testTrackCount",
    "testGetMoveUserId",
    "testShowChat",
    "testGetUserDisplayName",
    "testGetMoveData",
    "testCleanup",
    "testGetMoveCount",
    "testGetTransientDataObject",
    "testGetUserId",
    "testSetTransientData",
    "testShowStore",
    "testSendGameOverMove",
    "toStringFromInt",
    "testGetRandomFloat",
    "testCanSendGameOverMove",
    "testHideAd",
    "testIsInviteDeclined",
    "testRematchGame",
    "testFinishGameMode",
    "testGetConfigValue",
    "testUseProduct",
    "testSendGameOverMoveForUserId",
    "testIsProductPurchased",
    "testSendDeclineInviteMove",
    "testHideStore",
    "testGetYourTurnGameCount",
    "testGetTransientData",
    "testGetCurrentUserDataObject",
    "testSendChatText",
    "testIsGamePassAndPlay",
    "testGetGameCreatorUserId",
    "testGetChatTimestamp",
    "testCpuCountDetail",
    "runAllTests",
    "testShowAd",
    "testMarkGameAsOutOfSync",
    "testGetChatUserId",
    "testInitialize",
    "testGetUserData",
    "testSendMove",
    "testGetGameId",
    "testHideChat",
    "testSendResignMove",
    "testIsGameDraw",
    "testStopMusic",
    "testSetTransientDataObject",
    "testIsGameWonForUserId",
    "testGetUserDataObject",
    "testSetNavigationBarIsVisible",
    "testIsGameOver",
    "testSendDrawMove",
    "testGetSeed",
    "testStartGameMode",
    "testRemoveTransientDataObject",
    "testReturnToGameList",
};

// The C++ member behind each zero-argument function, to compare a script call with.
std::vector<std::pair<std::string, bool (*)()>> zeroArgumentTests() {
  // The three lists come from macros that apply their argument to each name. One entry makes both
  // the script name, as text, and the pointer to the member, so the two cannot drift apart.
  // runAllTests gets a line of its own.
  std::vector<std::pair<std::string, bool (*)()>> tests;
#define BC_TEST_ENTRY(name) tests.emplace_back(#name, &UnitTests::name);
  BC_RUNNER_TESTS(BC_TEST_ENTRY)
  BC_SCRIPT_ONLY_TESTS(BC_TEST_ENTRY)
  BC_UNIT_TEST_STUBS(BC_TEST_ENTRY)
#undef BC_TEST_ENTRY
  tests.emplace_back("runAllTests", &UnitTests::runAllTests);
  return tests;
}

// A string result is in quotes, and booleans and undefined are bare. An exception reads "throw: "
// and its message, and a failure with no exception reads "fail".
struct Row {
  std::string snippet;  // `T` is BramblecoveBindingsCUnitTests
  std::string result;   // as bctest::evaluate gives it
};

// The host is started once for the suite and the global lives on between tests, so what one test
// changes in it is seen by the next unless SetUp repairs it.
class UnitTestBindingsTest : public bctest::JvmTest {
 protected:
  static void SetUpTestSuite() {
    // A static initialiser runs once per process, so a repeated suite neither adds the callback
    // twice nor asks for the shutdown twice.
    static bool once = [] {
      // Has the engine shut down before the JVM is destroyed, not after.
      bctest::beforeVmDestroyed(script::ScriptHost::shutdownEngine);
      script::ScriptHost::getOrCreate()->addRegistrationCallback(
          register_all_bramblecovebindingstests);
      return true;
    }();
    (void)once;
    // The callback has to be added first, as callbacks run during a start. The start is repeated
    // whenever the suite is set up, unlike the registration above.
    ASSERT_TRUE(script::ScriptHost::getOrCreate()->start());
  }

  void SetUp() override {
    bctest::JvmTest::SetUp();
    script::ScriptHost* host = script::ScriptHost::instance();
    // A test that deleted the global property gets it back.
    if (bctest::evaluate("typeof BramblecoveBindingsCUnitTests") != "\"function\"")
      register_all_bramblecovebindingstests(host->context(), host->global());
    // T is bound again for each test, so it refers to the class now on the global even after a
    // reset or a second registration replaced it.
    ASSERT_TRUE(host->evaluateString("var T = BramblecoveBindingsCUnitTests;"));
    // Drops what set-up and earlier tests wrote, so a test finds only its own lines in both logs.
    bctest::takeTestLog();
    log.take();
  }

  void TearDown() override {
    // Catches a native that reported its result but left an exception behind, which would
    // otherwise surface in a later, unrelated test.
    EXPECT_FALSE(JS_IsExceptionPending(script::ScriptHost::instance()->context()));
    bctest::JvmTest::TearDown();
  }

  static void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.snippet);
      EXPECT_EQ(bctest::evaluate(row.snippet), row.result);
    }
  }

  bctest::EngineLogCapture log;
};

// The count is compared exactly, and before anything else happens: an explicit undefined counts as
// one argument, and even a stub refuses an extra one. The empty records below show that neither
// Java nor the test log was touched, and that a wrong count throws without logging.
TEST_F(UnitTestBindingsTest, WrongCountsFailWithoutRunningAnything) {
  // Drops the calls recorded so far, so the check below covers these rows alone.
  bctest::host::takeCalls();
  run({
      {"T.testGetUserId(1)", "throw: Unexpected number of arguments: 1"},
      {"T.runAllTests(1, 2)", "throw: Unexpected number of arguments: 2"},
      {"T.testInitialize(undefined)", "throw: Unexpected number of arguments: 1"},
      {"T.testPlaySound(true)", "throw: Unexpected number of arguments: 1"},
      {"T.toStringFromInt()", "throw: Unexpected number of arguments: 0"},
      {"T.toStringFromLongLong(1, 2)", "throw: Unexpected number of arguments: 2"},
  });
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
  EXPECT_THAT(bctest::takeTestLog(), IsEmpty());
  EXPECT_THAT(log.take(), IsEmpty());
}

// The int form cuts fractions toward zero and stops at the 32-bit limits: -2.9 gives -2 and 3e9
// gives 2147483647. The 64-bit form reads the integer at the start of the value's text, so 1e21,
// whose text is "1e+21", gives 1. Its largest value is passed as text, because a number literal
// would be rounded to a double.
TEST_F(UnitTestBindingsTest, DecimalTextOfConvertedArguments) {
  run({
      {"T.toStringFromInt(42)", "\"42\""},
      {"T.toStringFromInt(42.9)", "\"42\""},
      {"T.toStringFromInt('42')", "\"42\""},
      {"T.toStringFromInt(-2.9)", "\"-2\""},
      {"T.toStringFromInt(3e9)", "\"2147483647\""},
      {"T.toStringFromInt(-3e9)", "\"-2147483648\""},
      {"T.toStringFromLongLong('9223372036854775807')", "\"9223372036854775807\""},
      {"T.toStringFromLongLong('99999999999999999999')", "\"9223372036854775807\""},
      {"T.toStringFromLongLong('-99999999999999999999')", "\"-9223372036854775808\""},
      {"T.toStringFromLongLong('12abc')", "\"12\""},
      {"T.toStringFromLongLong('abc')", "\"0\""},
      {"T.toStringFromLongLong(1e21)", "\"1\""},
      {"T.toStringFromLongLong(-5)", "\"-5\""},
  });
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST_F(UnitTestBindingsTest, UnconvertibleIntFailsWithTheLocationLine) {
  // The directory before the path and the line number are left open, so the test holds wherever
  // the source is built and when lines in it move.
  const std::string nativeLine =
      "jsb: ERROR: File .*Bindings/BramblecoveBindingsTests_jsbindings/"
      "autogen_bramblecovebindingstests_jsbindings.cpp: Line: [0-9]+, Function: "
      "js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_toStringFromInt";
  for (const char* snippet : {"T.toStringFromInt('abc')", "T.toStringFromInt(undefined)"}) {
    SCOPED_TRACE(snippet);
    EXPECT_EQ(bctest::evaluate(snippet), "throw: Error processing arguments");
    std::vector<std::string> lines = log.take();
    // The conversion reports its failure first and the binding then adds its own report, so one
    // bad argument gives two pairs of lines. The size is asserted because the iterators below step
    // over the first pair.
    ASSERT_EQ(lines.size(), 4u);  // the conversion's own two lines, then the native's
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
                ElementsAre(MatchesRegex(nativeLine), "Error processing arguments"));
  }
}

TEST_F(UnitTestBindingsTest, EnumeratesTheFunctionsInTableOrder) {
  std::string names;
  for (const char* name : kTableOrder) names += (names.empty() ? "" : ",") + std::string(name);
  // Object.keys lists string keys in the order they were defined, so the joined names show the
  // order of the class's function table, and that each function is enumerable.
  EXPECT_EQ(bctest::evaluate("Object.keys(T).join()"), "\"" + names + "\"");
  // length is the declared argument count: 1 for the two text functions and 0 for the others tried
  // here.
  EXPECT_EQ(bctest::evaluate("[T.toStringFromInt.length, T.toStringFromLongLong.length, "
                             "T.runAllTests.length, T.testGetUserId.length].join()"),
            "\"1,1,0,0\"");
}

// The snippets run in sloppy mode, where a refused delete gives false and a write to a read-only
// property is ignored; strict code would throw instead. The last row really removes the global,
// which the next test's SetUp puts back.
TEST_F(UnitTestBindingsTest, FunctionsArePermanentAndTheGlobalIsReadOnlyButDeletable) {
  run({
      {"(delete T.testGetUserId) + ',' + typeof T.testGetUserId", "\"false,function\""},
      {"(function () { var d = Object.getOwnPropertyDescriptor(globalThis, "
       "'BramblecoveBindingsCUnitTests'); return [d.enumerable, d.writable, d.configurable]"
       ".join(); })()",
       "\"true,false,true\""},
      {"(BramblecoveBindingsCUnitTests = 5, typeof BramblecoveBindingsCUnitTests)", "\"function\""},
      {"(delete globalThis.BramblecoveBindingsCUnitTests) + ',' + "
       "typeof BramblecoveBindingsCUnitTests",
       "\"true,undefined\""},
  });
}

// The class's only registry entry is its type record, under the type id of its type name; a
// second registration without a clean-up keeps the first record.
TEST_F(UnitTestBindingsTest, RegistersOneTypeRecordAndNoMapping) {
  // The 29 is the length of the class name: the C++ ABI used here writes a plain class name as its
  // length followed by its letters, and the type id is hashed from that text.
  script::TypeRecord* record =
      script::findType(script::typeIdOfName("29BramblecoveBindingsCUnitTests"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->jsClass, jsb_BramblecoveBindingsCUnitTests_class);
  EXPECT_EQ(record->parentProto, nullptr);
  // Kept only to be compared with later prototypes.
  JSObject* firstProto = record->proto;
  unsigned types = script::typeCount();
  unsigned mappings = script::mappingCount();

  script::ScriptHost* host = script::ScriptHost::instance();
  // Registers again on the same global without a clean-up. This makes a new prototype and stores
  // it in the exported variable, while the registry keeps the record it already has, so the two
  // differ until the reset.
  register_all_bramblecovebindingstests(host->context(), host->global());
  EXPECT_EQ(script::typeCount(), types);
  EXPECT_EQ(script::mappingCount(), mappings);
  record = script::findType(script::typeIdOfName("29BramblecoveBindingsCUnitTests"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->proto, firstProto);
  EXPECT_NE(jsb_BramblecoveBindingsCUnitTests_prototype, firstProto);

  // A reset empties the registry; the embedder's callback registers the class anew.
  ASSERT_TRUE(host->reset());
  // Looked up again and not reused, since the reset emptied the registry that the earlier record
  // belonged to. With a single registration since then, the record and the exported variable agree
  // again.
  record = script::findType(script::typeIdOfName("29BramblecoveBindingsCUnitTests"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->proto, jsb_BramblecoveBindingsCUnitTests_prototype);
  EXPECT_EQ(bctest::evaluate("typeof BramblecoveBindingsCUnitTests.runAllTests"), "\"function\"");
}

// The constructor returns failure without setting an exception, so a script gets no error object
// to catch. It makes no difference whether it is called with new or without.
TEST_F(UnitTestBindingsTest, ConstructingFailsWithoutAMessage) {
  run({{"new BramblecoveBindingsCUnitTests()", "fail"},
       {"BramblecoveBindingsCUnitTests()", "fail"}});
}

// Calls the functions detached, on an unrelated object, on null and as a method of another object.
// They give their normal results in each case, so a script may store them or pass them on as plain
// callbacks.
TEST_F(UnitTestBindingsTest, NativesNeverReadThis) {
  run({
      {"(function () { var f = T.toStringFromInt; return f(7); })()", "\"7\""},
      {"T.toStringFromLongLong.call({}, '8')", "\"8\""},
      {"T.testPlaySound.call(null)", "false"},
      {"({x: T.testCleanup}).x()", "undefined"},
  });
}

// Each zero-argument function calls its namesake: the same Java calls and the same result as the
// member called from C++, each inside the fixture.
TEST_F(UnitTestBindingsTest, EachFunctionRunsItsNamesake) {
  for (const auto& [name, member] : zeroArgumentTests()) {
    SCOPED_TRACE(name);
    bctest::host::takeCalls();
    std::string fromScript =
        bctest::evaluate("(T.testInitialize(), [T." + name + "(), T.testCleanup()][0])");
    // Both records are emptied here, before the C++ run, so the two runs can be compared one
    // against the other.
    std::vector<std::string> scriptCalls = bctest::host::takeCalls();
    std::vector<std::string> scriptLog = bctest::takeTestLog();
    // The same three steps from C++, in the same order, since set-up and clean-up make Java calls
    // that belong in the comparison too.
    UnitTests::testInitialize();
    bool fromCpp = member();
    UnitTests::testCleanup();
    EXPECT_EQ(fromScript, fromCpp ? "true" : "false");
    EXPECT_EQ(scriptCalls, bctest::host::takeCalls());
    EXPECT_EQ(scriptLog, bctest::takeTestLog());
  }
  // These two are left out of the loop because they return nothing, which a script sees as
  // undefined.
  run({{"T.testInitialize()", "undefined"}, {"T.testCleanup()", "undefined"}});
}

// Only three functions without behaviour of their own are called. They return a real false and not
// undefined, which join would show as an empty text.
TEST_F(UnitTestBindingsTest, StubsReturnFalseWithoutTouchingJava) {
  bctest::host::takeCalls();
  run({{"[T.testPlaySound(), T.testCpuCountDetail(), T.testSetNavigationBarIsVisible()].join()",
        "\"false,false,false\""}});
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
}

TEST_F(UnitTestBindingsTest, RunAllTestsWritesTheReportButNoStartLine) {
  bctest::AndroidLogCapture androidLog;
  std::string result = bctest::evaluate("T.runAllTests()");

  // False is the expected result of a normal run: two of the tests always fail, and expectedLines
  // adds them even when no failures are named.
  EXPECT_EQ(result, "false");
  // The 42 tests give 84 lines, a start and an outcome for each; the two failing ones write no
  // value report.
  EXPECT_EQ(bctest::takeTestLog(), bctest::expectedLines({}));
  // Other Android log lines are allowed; only the start line must be absent when the run is begun
  // from a script.
  for (const std::string& line : androidLog.lines()) EXPECT_NE(line, "D/JNI: Unit tests started");
}

}  // namespace
