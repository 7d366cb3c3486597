// The self-test run against the Java mock store, and against hosts that each break one thing.
// Each suite runs in its own process with its own class path (tests/selftest/CMakeLists.txt).
#include <gmock/gmock.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "selftest/BramblecoveBindingsCUnitTests.h"
#include "tests/selftest/test_log.h"
#include "tests/support/android_log_capture.h"
#include "tests/support/jvm.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using UnitTests = BramblecoveBindingsCUnitTests;

namespace {

using bctest::expectedLines;
using bctest::kNoReport;
using bctest::takeTestLog;

// BCBindings.nativeRunAllTests() called from Java code, as the app calls it: its result, and
// what the Java caller then caught ("class: message"; "" when nothing).
struct JavaRun {
  // Compared with JNI_TRUE in the native code. When the run threw, the interesting part is the
  // other field, so callers that expect an exception check both.
  bool result;
  std::string thrown;
};
JavaRun runCatchingFromJava() {
  JNIEnv* env = bctest::env();
  jclass bindings = env->FindClass("com/tovik/bcframework/jni/BCBindings");
  jmethodID run = env->GetStaticMethodID(bindings, "nativeRunAllTests", "()Z");
  jboolean result = env->CallStaticBooleanMethod(bindings, run);
  // Takes the exception before the environment is used for anything else, since most JNI calls are
  // not allowed while one is pending.
  std::string thrown = bctest::takePendingException();
  // No Java frame returns here to free local references, so the class reference is dropped by hand
  // and repeated runs in one test do not pile them up.
  env->DeleteLocalRef(bindings);
  return {result == JNI_TRUE, thrown};
}

// For runs that must not throw. A caught exception is a non-fatal failure, so the caller still
// gets the result and can go on to compare the log. Tests that expect an exception use
// runCatchingFromJava() directly.
bool runFromJava() {
  JavaRun run = runCatchingFromJava();
  EXPECT_EQ(run.thrown, "") << "the run threw";
  return run.result;
}


// The suites further down are aliases of this fixture, not subclasses. Each alias gives gtest a
// separate suite name, so that a suite can be started in its own process with another host on the
// class path, while setup and helpers stay the same.
class SelfTest : public bctest::JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    // Empties the test log, so that a test sees only the lines it causes itself.
    takeTestLog();
  }

  // Runs the whole self-test from Java and checks that it fails and writes `expected`.
  void expectRunWrites(const std::vector<std::string>& expected) {
    // The run must come first, because takeTestLog() hands over what has been written so far. The
    // result is false under every host here, since two tests of the run fail whatever the host
    // answers.
    EXPECT_FALSE(runFromJava());
    EXPECT_THAT(takeTestLog(), ElementsAreArray(expected));
  }

  // One test inside the runner's fixture, as the runner runs it.
  static bool inFixture(bool (*test)()) {
    // The result is kept until after the cleanup, so the cleanup also runs for a test that returns
    // false. The runner's own start and result lines are not written on this path, only what the
    // test itself reports.
    UnitTests::testInitialize();
    bool passed = test();
    UnitTests::testCleanup();
    return passed;
  }

  // gtest builds a new fixture object for each test, so each test has its own capture.
  bctest::AndroidLogCapture m_log;
};

// ---- Decimal text ----

TEST(DecimalText, GivesBaseTenWithASignOnlyForNegatives) {
  EXPECT_EQ(UnitTests::toStringFromInt(0), "0");
  EXPECT_EQ(UnitTests::toStringFromInt(42), "42");
  // The minimum has no positive counterpart in its type, so a conversion that negates first and
  // then writes digits would overflow here.
  EXPECT_EQ(UnitTests::toStringFromInt(INT_MIN), "-2147483648");
  EXPECT_EQ(UnitTests::toStringFromInt(INT_MAX), "2147483647");
  EXPECT_EQ(UnitTests::toStringFromLongLong(-1), "-1");
  EXPECT_EQ(UnitTests::toStringFromLongLong(100), "100");
  EXPECT_EQ(UnitTests::toStringFromLongLong(LLONG_MIN), "-9223372036854775808");
  EXPECT_EQ(UnitTests::toStringFromLongLong(LLONG_MAX), "9223372036854775807");
}

TEST(DecimalText, IgnoresAGroupingGlobalLocale) {
  // Groups digits by three with a comma: a stream that picks up this global locale would write
  // 1234567 as 1,234,567.
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The locale owns the facet and deletes it with its last user, so the plain new needs no
  // matching delete.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
  std::string text = UnitTests::toStringFromLongLong(1234567);
  // Restored before the check, so that neither a failure message nor a later test in this process
  // is formatted with the grouping locale.
  std::locale::global(previous);
  EXPECT_EQ(text, "1234567");
}

// ---- The mock store's host ----

TEST_F(SelfTest, RunFromJavaWritesEveryReportLineAndFails) {
  // The empty list means that no test fails beyond the two that always do. 42 tests with a start
  // line and a result line each make 84 lines.
  const std::vector<std::string> expected = expectedLines({});
  // Fatal on failure, because the checks below index up to 55. The literal lines pin down
  // expectedLines() itself, so that the comparison with the real run does not rest on the helper
  // alone. Test n has its start line at index 2 * (n - 1), so the 21st is at 40 and the 28th at
  // 54.
  ASSERT_EQ(expected.size(), 84u);
  EXPECT_EQ(expected.front(), "[Started]: testGetUserId()");
  // The 21st and the 28th test, each failing right after its start line.
  EXPECT_EQ(expected[40], "[Started]: testMarkGameAsOutOfSync()");
  EXPECT_EQ(expected[41], "[Fail]:    testMarkGameAsOutOfSync()");
  EXPECT_EQ(expected[54], "[Started]: testRematchGame()");
  EXPECT_EQ(expected[55], "[Fail]:    testRematchGame()");
  EXPECT_EQ(expected.back(), "[Success]: testGetRandomInt()");
  expectRunWrites(expected);

  std::vector<std::string> log = m_log.lines();
  // Guards front(), which is undefined on an empty vector.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "D/JNI: Unit tests started");
}

TEST_F(SelfTest, TwoRunsWriteTheSameLines) {
  EXPECT_FALSE(runFromJava());
  // Taking the log also empties it, so the second comparison sees the lines of the second run
  // alone.
  std::vector<std::string> first = takeTestLog();
  EXPECT_FALSE(runFromJava());
  EXPECT_EQ(takeTestLog(), first);
  // Two empty logs would be equal as well; the size shows that the runs really wrote something.
  EXPECT_EQ(first.size(), 84u);
}

TEST_F(SelfTest, RunnerFromNativeCodeWritesNoStartLine) {
  // Calls the runner without the JNI entry point. The report lines are the same, but the Android
  // start line belongs to the entry point and must not appear.
  EXPECT_FALSE(UnitTests::runAllTests());
  EXPECT_EQ(takeTestLog(), expectedLines({}));
  for (const std::string& line : m_log.lines()) EXPECT_NE(line, "D/JNI: Unit tests started");
}

// A Java exception in a helper call is handed over as the helpers' IllegalStateException; the run
// goes on with the value the call gave, and the Java caller receives the first such exception.
TEST_F(SelfTest, AThrowingHelperLeavesTheRunGoingAndItsExceptionReachesJava) {
  // Has to be in place before the run, because the host's error output appears while the run is
  // going on.
  bctest::host::captureErr();
  bctest::host::setThrows("sendMockChatMessage");
  // runFromJava() would count the expected exception as a failure, so the catching form is used.
  JavaRun run = runCatchingFromJava();
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.thrown,
            "java.lang.IllegalStateException: Exception in BramblecoveBindingsC+TestHelpersJNI.");
  // Exactly the tests that send a chat message are affected. The queries themselves still work, so
  // the count is the 0 of an empty chat, not the -1 that stands for a query that could not be
  // made.
  EXPECT_THAT(takeTestLog(), ElementsAreArray(expectedLines({
                                 {"testGetChatCount", "Expected: 1 Actual: 0"},
                                 {"testGetChatUserId", "Expected: 99 Actual: -1"},
                                 {"testGetChatTimestamp", kNoReport},
                                 {"testGetChatText", "Expected: another sample chat Actual: "},
                                 {"testSendChatText", "Expected: another sample chat Actual: "},
                             })));
  EXPECT_THAT(bctest::host::takeErr(),
              testing::HasSubstr("host method sendMockChatMessage failed"));
  // Each of the five chat tests sends one message, so the VM describes five exceptions although
  // Java receives only the first.
  std::string described;  // the VM's own line for each of the five exceptions it described
  for (int i = 0; i < 5; ++i) described += "Exception in thread \"main\" ";
  EXPECT_EQ(bctest::takeVmOutput(), described);
}

TEST_F(SelfTest, ScriptOnlyTestPassesInTheFixtureAndWritesNothing) {
  // This test is not part of the 42 that runAllTests() runs, so nothing else in a full run would
  // cover it. A passing test writes no line of its own; the start and success lines come from the
  // runner.
  EXPECT_TRUE(inFixture(&UnitTests::testGetCurrentUserDataObject));
  EXPECT_THAT(takeTestLog(), IsEmpty());
}

TEST_F(SelfTest, StubsReturnFalseWithoutCallingJava) {
// BC_UNIT_TEST_STUBS applies this macro to each stub name and so yields pairs of name and
// function. A stub added to that list is covered here without a change.
#define BC_STUB_ENTRY(name) {#name, &UnitTests::name},
  const std::pair<const char*, bool (*)()> stubs[] = {BC_UNIT_TEST_STUBS(BC_STUB_ENTRY)};
#undef BC_STUB_ENTRY
  // Drops calls recorded earlier, so that the first stub is not blamed for them.
  bctest::host::takeCalls();
  for (const auto& [name, stub] : stubs) {
    SCOPED_TRACE(name);
    // Called without the fixture on purpose of the check below: testInitialize() and testCleanup()
    // call Java themselves, and the list of calls would never be empty.
    EXPECT_FALSE(stub());
    EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
  }
  EXPECT_THAT(takeTestLog(), IsEmpty());
  EXPECT_THAT(m_log.lines(), IsEmpty());
}

TEST_F(SelfTest, AFailedValueTestWritesOneValueReport) {
  bctest::host::setLong("getUserId", -1);
  // The exact match on one line also shows that the test does not write a fail line; that is left
  // to the runner.
  EXPECT_FALSE(inFixture(&UnitTests::testGetUserId));
  EXPECT_THAT(takeTestLog(), ElementsAre("Expected: 99 Actual: -1"));
}

TEST_F(SelfTest, RandomFloatBounds) {
  // The accepted range includes 0 and excludes 1. NaN passes because it compares false with both
  // bounds, so a test rewritten to demand value >= 0 and value < 1 would change the last row.
  const std::pair<float, bool> cases[] = {
      {0.0f, true}, {0.999f, true}, {1.0f, false}, {-1.0f, false}, {std::nanf(""), true}};
  for (const auto& [value, passes] : cases) {
    SCOPED_TRACE(value);
    bctest::host::setFloat("getRandomFloat", value);
    EXPECT_EQ(UnitTests::testGetRandomFloat(), passes);
  }
}

TEST_F(SelfTest, RandomIntBounds) {
  // The bound 10000000 is exclusive: 9999999 passes and 10000000 fails. The same number is the
  // argument the host must receive.
  const std::pair<int, bool> cases[] = {{0, true}, {9999999, true}, {10000000, false}, {-1, false}};
  for (const auto& [value, passes] : cases) {
    SCOPED_TRACE(value);
    bctest::host::setInt("getRandomInt", value);
    // Run outside the fixture, so the one query is the only call recorded.
    EXPECT_EQ(UnitTests::testGetRandomInt(), passes);
    EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("getRandomInt(10000000)"));
  }
}

TEST_F(SelfTest, ConditionsOfTheGameFlowTests) {
  struct Case {
    const char* method;
    long long value;
    bool (*test)();
    bool passes;
  } const cases[] = {
      {"getChatTimestamp", 0, &UnitTests::testGetChatTimestamp, true},
      {"getChatTimestamp", -1, &UnitTests::testGetChatTimestamp, false},
      {"getMoveType", 1, &UnitTests::testGetMoveType, false},
      {"getMoveType", -1, &UnitTests::testGetMoveType, false},
      {"getSeed", 0, &UnitTests::testGetSeed, true},
      {"getSeed", -1, &UnitTests::testGetSeed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.value));
    // Must come before the override is set. Otherwise an override or a game left by the previous
    // row would still be in force and could decide this row.
    bctest::host::reset();
    // The move type is a Java int and the other two values are Java longs, so the override has to
    // go through the setter of the matching type.
    if (std::string(c.method) == "getMoveType")
      bctest::host::setInt(c.method, static_cast<jint>(c.value));
    else
      bctest::host::setLong(c.method, c.value);
    EXPECT_EQ(inFixture(c.test), c.passes);
  }
  // Covers all six rows: these tests fail on a condition and write no expected and actual values.
  EXPECT_THAT(takeTestLog(), IsEmpty());
}

TEST_F(SelfTest, PlayerTestAsksForBothPlayersWhenTheFirstMismatches) {
  // The value 5 already fails the check of the first player. The second query must be made all the
  // same, so the test may not stop at the first mismatch.
  bctest::host::setLong("getPlayerUserId", 5);
  EXPECT_FALSE(inFixture(&UnitTests::testGetPlayerUserId));
  std::vector<std::string> calls = bctest::host::takeCalls();
  // Contains is used because the list also holds the setup calls and the creation of the mock user
  // and game.
  EXPECT_THAT(calls, testing::Contains("getPlayerUserId(0)"));
  EXPECT_THAT(calls, testing::Contains("getPlayerUserId(1)"));
}

// What reaches Java from each test inside the fixture under the mock store, literals and order
// included. Only the two tests that always fail fail here, and neither writes a value report, so
// no row has a log call.
TEST_F(SelfTest, CallsThatTestsMake) {
  using Calls = std::vector<std::string>;
  auto user = [](const std::string& name) { return "createMockUser(\"" + name + "\",99)"; };
  auto game = [](int creator, int player, int gameId, int fourth) {
    return "createMockGame(" + std::to_string(creator) + "," + std::to_string(player) + "," +
           std::to_string(gameId) + "," + std::to_string(fourth) + ")";
  };
  // The host records string arguments in quotes with inner quotes escaped, hence the double
  // escaping. move(1, 0, 100, 102) stands for column 1, row 0, sent in game 100 by user 102.
  auto move = [](int column, int row, int game, int sender) {
    return "sendMoveWithDataInMockGame(\"{\\\"column\\\": \\\"" + std::to_string(column) +
           "\\\", \\\"row\\\": \\\"" + std::to_string(row) + "\\\"}\"," + std::to_string(game) +
           "," + std::to_string(sender) + ")";
  };
  // Strings the setup calls, a move list and the final calls of a row together, in order.
  auto join = [](std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The five move lists of the game-flow tests.
  const Calls list1 = {move(0, 0, 100, 99), move(1, 0, 100, 102), move(0, 1, 100, 99),
                       move(1, 1, 100, 102), move(0, 2, 100, 99)};
  // Nine moves, compared entry by entry, including move 1,1, which user 102 sends twice.
  const Calls list2 = {move(0, 0, 100, 99), move(1, 0, 100, 102), move(0, 1, 100, 99),
                       move(1, 1, 100, 102), move(1, 2, 100, 99), move(1, 1, 100, 102),
                       move(2, 2, 100, 99), move(2, 0, 100, 102), move(2, 1, 100, 99)};
  // Four moves with 99 and 100 taking turns. Queries by index count from 0: getMoveUserId(1) asks
  // about the second move, which 100 sent, and getMoveData(2) about the third.
  const Calls list3 = {move(0, 0, 101, 99), move(0, 1, 101, 100), move(1, 0, 101, 99),
                       move(0, 2, 101, 100)};
  const Calls list4 = {move(0, 0, 101, 99), move(0, 1, 101, 100), move(1, 0, 101, 99),
                       move(1, 2, 101, 100)};
  // Again 99 fills column 0 with the fifth move, this time in game 101 against 100.
  const Calls list5 = {move(0, 0, 101, 99), move(1, 1, 101, 100), move(0, 1, 101, 99),
                       move(1, 2, 101, 100), move(0, 2, 101, 99)};
  const std::string whole = "\"{\\\"someKey\\\":\\\"someValue\\\"}\"";
  const std::string userData = "setMockUserDataObject(99,\"someKey\",\"someValue\")";
  const std::string keyValue = "setMockTransientDataObject(\"someKey\",\"someValue\")";
  const std::string gameOver = "sendGameOverMoveInMockGame(99,\"\")";
  const std::string draw = "sendDrawMoveInMockGame(99,\"\")";
  const std::string decline = "sendDeclineInviteMoveInMockGame()";
  // The three games differ in opponent and id: 102 in game 100, then 100 and 103 in game 101. A
  // row must name the one its test creates, as the arguments are compared literally.
  const std::string game0 = game(99, 102, 100, 101);
  const std::string game1 = game(99, 100, 101, 102);
  const std::string game2 = game(99, 103, 101, 102);

// Fills the first two fields of a row from one name, so that the traced name and the called
// function cannot drift apart.
#define BC_TEST(name) #name, &UnitTests::name
  struct Case {
    const char* name;
    bool (*test)();
    Calls calls;
  } const cases[] = {
      {BC_TEST(testGetUserId), {user("testUser"), "getUserId()"}},
      {BC_TEST(testGetGameCreatorUserId), {user("testUser"), game0, "getGameCreatorUserId()"}},
      {BC_TEST(testGetCurrentUserDisplayName),
       {user("testUser"), game1, "getUserDisplayName(99)"}},
      {BC_TEST(testGetUserDisplayName), {user("testUser"), game1, "getUserDisplayName(99)"}},
      {BC_TEST(testGetCurrentUserData),
       {user("testUser"), userData, "getUserId()", "getUserData(99)"}},
      {BC_TEST(testGetUserData), {user("testUser"), userData, "getUserData(99)"}},
      {BC_TEST(testGetCurrentUserDataObject),
       {user("testUser"), userData, "getUserId()", "getUserDataObject(99,\"someKey\")"}},
      {BC_TEST(testGetUserDataObject),
       {user("testUser"), userData, "getUserDataObject(99,\"someKey\")"}},
      {BC_TEST(testGetGameId), {user("testUser"), game0, "getGameId()"}},
      {BC_TEST(testGetTransientData),
       {user("testUser"), game0, "setTransientData(" + whole + ")", "getTransientData()"}},
      {BC_TEST(testGetTransientDataObject),
       {user("testUser"), game0, keyValue, "getTransientDataObject(\"someKey\")"}},
      {BC_TEST(testSetTransientData),
       {user("testUser"), game0, "setTransientData(" + whole + ")", "getTransientData()"}},
      {BC_TEST(testSetTransientDataObject),
       {user("testUser"), game0, keyValue, "getTransientDataObject(\"someKey\")"}},
      {BC_TEST(testRemoveTransientDataObject),
       {user("testUser"), game0, keyValue, "setMockTransientDataObject(\"someKey2\",\"someValue2\")",
        "removeMockTransientDataObject(\"someKey2\")", "getTransientData()"}},
      {BC_TEST(testGetChatCount),
       {user("testUser"), game0, "sendMockChatMessage(\"sample chat message\")",
        "getChatCount()"}},
      {BC_TEST(testGetChatUserId),
       {user("testUser"), game0, "sendMockChatMessage(\"sample text mesage\")",
        "getChatUserId(0)"}},
      {BC_TEST(testGetChatTimestamp),
       {user("testUser"), game0, "sendMockChatMessage(\"another sample chat\")",
        "getChatTimestamp(0)"}},
      {BC_TEST(testGetChatText),
       {user("testUser"), game0, "sendMockChatMessage(\"another sample chat\")", "getChatText(0)"}},
      {BC_TEST(testSendChatText),
       {user("testUser"), game0, "sendMockChatMessage(\"another sample chat\")", "getChatText(0)"}},
      {BC_TEST(testGetPlayerUserId),
       {user("currentUser"), game1, "getPlayerUserId(0)", "getPlayerUserId(1)"}},
      {BC_TEST(testGetYourTurnGameCount),
       {user("testUser"), game(99, 104, 100, 102), game(99, 104, 101, 103), move(0, 0, 101, 99),
        "getYourTurnGameCount(false)"}},
      {BC_TEST(testMarkGameAsOutOfSync), {}},
      {BC_TEST(testGetSeed), {user("testUser"), game0, "getSeed()"}},
      {BC_TEST(testIsGamePassAndPlay),
       {user("testUser"), game(99, 4, 4, 100), "isGamePassAndPlay()"}},
      {BC_TEST(testIsGameOver), {user("testUser"), game0, gameOver, "isGameOver()"}},
      {BC_TEST(testIsGameWon),
       join({{user("testUser"), game0}, list1, {gameOver, "getUserId()", "isGameWon(99)"}})},
      {BC_TEST(testIsGameWonForUserId),
       join({{user("testUser"), game0}, list1, {gameOver, "isGameWon(99)"}})},
      {BC_TEST(testIsGameDraw), join({{user("testUser"), game0}, list2, {draw, "isGameDraw()"}})},
      {BC_TEST(testRematchGame), join({{user("testUser"), game0}, list2})},
      {BC_TEST(testGetMoveCount), join({{user("testUser1"), game1}, list3, {"getMoveCount()"}})},
      {BC_TEST(testGetMoveUserId),
       join({{user("testUser1"), game1}, list3, {"getMoveUserId(1)"}})},
      {BC_TEST(testGetMoveData), join({{user("testUser1"), game1}, list3, {"getMoveData(2)"}})},
      {BC_TEST(testGetMoveType), join({{user("testUser"), game1}, list3, {"getMoveType(1)"}})},
      {BC_TEST(testCanSendGameOverMove),
       join({{user("testUser1"), game1}, list4, {"canSendGameOverMove()"}})},
      {BC_TEST(testSendMove), {user("testUser"), game2, move(0, 0, 101, 99), "getMoveData(0)"}},
      {BC_TEST(testSendDrawMove),
       {user("testUser"), game2, move(0, 0, 101, 99), draw, "isGameDraw()"}},
      {BC_TEST(testSendGameOverMove),
       join({{user("testUser1"), game1}, list5, {gameOver, "isGameOver()"}})},
      {BC_TEST(testSendGameOverMoveForUserId),
       join({{user("testUser1"), game1}, list5, {gameOver, "isGameOver()"}})},
      {BC_TEST(testSendResignMove),
       {user("testUser1"), game1, "sendResignMoveInMockGame(99,\"\")", "isGameOver()"}},
      {BC_TEST(testSendDeclineInviteMove),
       {user("testUser1"), game1, decline, "isInviteDeclined(99)"}},
      {BC_TEST(testIsInviteDeclined), {user("testUser1"), game1, decline, "isInviteDeclined(99)"}},
      {BC_TEST(testGetRandomFloat), {"getRandomFloat()"}},
      {BC_TEST(testGetRandomInt), {"getRandomInt(10000000)"}},
  };
#undef BC_TEST
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls expected = c.calls;
    // The fixture's own calls frame each row. A test with an empty list, such as
    // testMarkGameAsOutOfSync, therefore still has these two and nothing between them.
    expected.insert(expected.begin(), "performPreTestSetup()");
    expected.push_back("performPostTestCleanup()");
    bctest::host::takeCalls();
    // The result is ignored because two of the rows fail here; what counts is the calls they made.
    inFixture(c.test);
    EXPECT_THAT(bctest::host::takeCalls(), ElementsAreArray(expected));
  }
  EXPECT_THAT(takeTestLog(), IsEmpty());
}

// ---- Hosts that break one thing ----

// What a run writes when no query reaches Java: every query gives its fixed default.
std::vector<std::string> linesWithoutQueries() {
  const std::string whole = "Expected: {\"someKey\":\"someValue\"} Actual: ";
  // Numbers default to -1 and texts to empty, and tests with a plain condition fail without a
  // report. testGetSeed and testCanSendGameOverMove are left out because they pass. As -1 would
  // fail testGetSeed, the default seed must be a different value.
  return expectedLines({
      {"testGetUserId", "Expected: 99 Actual: -1"},
      {"testGetGameCreatorUserId", "Expected: 99 Actual: -1"},
      {"testGetCurrentUserDisplayName", "Expected: testUser Actual: "},
      {"testGetUserDisplayName", "Expected: testUser Actual: "},
      {"testGetCurrentUserData", whole},
      {"testGetUserData", whole},
      {"testGetUserDataObject", "Expected: someValue Actual: "},
      {"testGetGameId", "Expected: 100 Actual: -1"},
      {"testGetTransientData", whole},
      {"testGetTransientDataObject", "Expected: someValue Actual: "},
      {"testSetTransientData", whole},
      {"testSetTransientDataObject", "Expected: someValue Actual: "},
      {"testRemoveTransientDataObject", whole},
      {"testGetChatCount", "Expected: 1 Actual: -1"},
      {"testGetChatUserId", "Expected: 99 Actual: -1"},
      {"testGetChatTimestamp", kNoReport},
      {"testGetChatText", "Expected: another sample chat Actual: "},
      {"testSendChatText", "Expected: another sample chat Actual: "},
      {"testGetPlayerUserId", kNoReport},
      {"testGetYourTurnGameCount", "Expected: 1 Actual: -1"},
      {"testIsGamePassAndPlay", kNoReport},
      {"testIsGameOver", kNoReport},
      {"testIsGameWon", kNoReport},
      {"testIsGameWonForUserId", kNoReport},
      {"testIsGameDraw", kNoReport},
      {"testGetMoveCount", kNoReport},
      {"testGetMoveUserId", "Expected: 100 Actual: -1"},
      {"testGetMoveData", kNoReport},
      {"testGetMoveType", kNoReport},
      {"testSendMove", kNoReport},
      {"testSendDrawMove", kNoReport},
      {"testSendGameOverMove", kNoReport},
      {"testSendGameOverMoveForUserId", kNoReport},
      {"testSendResignMove", kNoReport},
      {"testSendDeclineInviteMove", kNoReport},
      {"testIsInviteDeclined", kNoReport},
      {"testGetRandomFloat", kNoReport},
      {"testGetRandomInt", kNoReport},
  });
}

// The bridge's host class without its query methods.
using SelfTestNoQueries = SelfTest;
TEST_F(SelfTestNoQueries, EveryValueTestReportsTheDefault) {
  // The run can still start from Java and the helpers still work; only the answers are lacking, so
  // the report lines arrive in full.
  expectRunWrites(linesWithoutQueries());
}

// No bridge host class at all (so no Java caller either): the same, and only the two tests whose
// condition holds for the defaults pass.
using SelfTestNoHostClass = SelfTest;
TEST_F(SelfTestNoHostClass, EveryQueryGivesItsDefault) {
  EXPECT_FALSE(UnitTests::runAllTests());
  EXPECT_THAT(takeTestLog(), ElementsAreArray(linesWithoutQueries()));
}

// No test-helper class: nothing reaches the test log; the Android log shows why.
using SelfTestNoHelpers = SelfTest;
TEST_F(SelfTestNoHelpers, NoLineReachesJavaAndTheAndroidLogSaysWhy) {
  EXPECT_FALSE(runFromJava());
  EXPECT_THAT(takeTestLog(), IsEmpty());

  const std::string missing =
      "D/JNI: Failed to find class of 'com/tovik/example/test/BramblecoveBindingsC_TestHelpers'.";
  std::vector<std::string> log = m_log.lines();
  // Fatal on failure, as the iterator range below needs seven lines.
  ASSERT_GE(log.size(), 7u);
  // Shows the order within the first test: the runner tries to write the start line, then does the
  // setup, and only then does the test create its user.
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 7),
              ElementsAre("D/JNI: Unit tests started", missing, "D/JNI: Failed to call log method",
                          missing, "D/JNI: Failed to call performPreTestSetup method", missing,
                          "D/JNI: Failed to call createMockUser method"));
  std::map<std::string, int> counts;
  // After the start line the log consists of pairs: the missing class at odd indexes and the call
  // that failed because of it at the even index after it.
  for (size_t i = 1; i < log.size(); i += 2) {
    EXPECT_EQ(log[i], missing) << "line " << i;
    if (i + 1 < log.size()) ++counts[log[i + 1]];
  }
  // One start line plus whole pairs gives an odd size. An even size would mean a last failure
  // without its second line.
  EXPECT_EQ(log.size() % 2, 1u);
  // Once per test of the run. A text that never occurred reads as 0 from the map and fails the
  // check.
  EXPECT_EQ(counts["D/JNI: Failed to call performPreTestSetup method"], 42);
  EXPECT_EQ(counts["D/JNI: Failed to call performPostTestCleanup method"], 42);
  // A lower bound: 84 attempts are the start and result lines, and value reports of failing tests
  // add more.
  EXPECT_GE(counts["D/JNI: Failed to call log method"], 84);
}

// A user id with a non-zero upper word: whole 64-bit values go through, so it never matches 99.
using SelfTestWideUserId = SelfTest;
TEST_F(SelfTestWideUserId, ReportsTheWholeId) {
  // 4294967395 is 2^32 + 99. Cut down to 32 bits it would be 99 and the test would wrongly pass.
  // testIsGameWonForUserId passes because it sends the literal 99 and does not ask for the current
  // id.
  expectRunWrites(expectedLines({
      {"testGetUserId", "Expected: 99 Actual: 4294967395"},
      // The current user's forms pass that id on to the host.
      {"testGetCurrentUserData", "Expected: {\"someKey\":\"someValue\"} Actual: {}"},
      {"testIsGameWon", kNoReport},
  }));
}

using SelfTestSwappedPlayers = SelfTest;
TEST_F(SelfTestSwappedPlayers, OnlyThePlayerTestFails) {
  // No other test of the run asks for a player by index, so swapped players show up nowhere else.
  expectRunWrites(expectedLines({{"testGetPlayerUserId", kNoReport}}));
}

using SelfTestMovesBy99 = SelfTest;
TEST_F(SelfTestMovesBy99, MoveSenderTestReportsTheRecordedSender) {
  // The test asks for the sender of the second move, which was sent as user 100, while this host
  // answers 99.
  expectRunWrites(expectedLines({{"testGetMoveUserId", "Expected: 100 Actual: 99"}}));
}

// Whole-object texts written with a blank after the colon.
using SelfTestBlankAfterColon = SelfTest;
TEST_F(SelfTestBlankAfterColon, WholeObjectTestsFail) {
  const std::string report =
      "Expected: {\"someKey\":\"someValue\"} Actual: {\"someKey\": \"someValue\"}";
  // The texts are compared character by character, not as parsed JSON, so one blank is enough to
  // fail. Only the five tests that read a whole object are hit; those that read a single key get
  // the same value as before.
  expectRunWrites(expectedLines({
      {"testGetCurrentUserData", report},
      {"testGetUserData", report},
      {"testGetTransientData", report},
      {"testSetTransientData", report},
      {"testRemoveTransientDataObject", report},
  }));
}

using SelfTestKeyKept = SelfTest;
TEST_F(SelfTestKeyKept, RemovalTestReportsTheKeptKey) {
  // The test stores someKey and someKey2, removes the second and reads the whole object back, so a
  // host that keeps the key returns both. No other test removes a key.
  expectRunWrites(expectedLines({
      {"testRemoveTransientDataObject",
       "Expected: {\"someKey\":\"someValue\"} Actual: "
       "{\"someKey\":\"someValue\",\"someKey2\":\"someValue2\"}"},
  }));
}

}  // namespace
