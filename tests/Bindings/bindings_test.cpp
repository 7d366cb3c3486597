// The bridge's script bindings in the real engine, against the programmable Java host: each row
// a snippet with the value it gives (or the error it throws) and the Java calls it causes.
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/MTRand.h"
#include "platform/script/registry.h"
#include "tests/Bindings/bindings_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/jvm.h"

// The JVM keeps its own memory past the end of the program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// One snippet and all it may cause. An empty calls list is a check too: the snippet must not reach
// Java at all.
struct Row {
  std::string snippet;  // `B` is BramblecoveBindingsC
  std::string result;   // as bctest::evaluate gives it
  // In call order, each as method(arguments), with texts in quotes and numbers and booleans bare.
  std::vector<std::string> calls;
};

// All tests share one script host, so what a test does to the global object or to the live
// twisters reaches the next one. Tests that replace the class or count twisters therefore end with
// reset().
class BindingsTest : public bctest::JvmTest {
 protected:
  static void SetUpTestSuite() {
    // The initializer of a static local runs once per process, so the shutdown hook is added once
    // even if the suite is set up again. The engine must go first because the JVM cannot be used
    // after it is destroyed.
    static bool registered = [] {
      bctest::beforeVmDestroyed(script::ScriptHost::shutdownEngine);
      return true;
    }();
    (void)registered;
    // A host without a context fails the suite here, before a test can use the null context.
    ASSERT_TRUE(bctest::startBridgeHost()->context());
  }

  // B is declared anew for each test because a reset() in an earlier test gives a new global
  // without it. The final take() drops lines logged so far, so a test sees only its own.
  void SetUp() override {
    bctest::JvmTest::SetUp();
    ASSERT_TRUE(script::ScriptHost::instance()->evaluateString("var B = BramblecoveBindingsC;"));
    log.take();
  }

  // Checks the rows in order on the same global, so a row can see what an earlier one left there.
  // Host values set before the call hold for all its rows.
  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.snippet);
      // Calls left from setup or an earlier step would otherwise be counted for this row.
      bctest::host::takeCalls();
      EXPECT_EQ(bctest::evaluate(row.snippet), row.result);
      // The whole list is compared, so a missing, repeated or reordered call fails the row.
      EXPECT_EQ(bctest::host::takeCalls(), row.calls);
      // The error has already been turned into the "throw: " text; one still pending would disturb
      // the next snippet.
      EXPECT_FALSE(JS_IsExceptionPending(script::ScriptHost::instance()->context()));
    }
  }

  bctest::EngineLogCapture log;
};

const char kCount1[] = "throw: Unexpected number of arguments: 1";

// The count is checked before any argument is converted, which is why neither Java nor the log
// sees anything. Dispatchers are tried on both sides of their range: sendGameOverMove takes one to
// three arguments, so zero and four fail.
TEST_F(BindingsTest, WrongCountsFailWithoutHostCallsOrLogLines) {
  run({
      {"B.getMoveCount(1)", kCount1, {}},
      {"B.sendMove('a')", kCount1, {}},
      {"B.sendMove('a', 'b', 'c')", "throw: Unexpected number of arguments: 3", {}},
      {"B.trackCount()", "throw: Unexpected number of arguments: 0", {}},
      {"B.getTwisterWithSeed()", "throw: Unexpected number of arguments: 0", {}},
      {"B.getUserData(1, 2)", "throw: Unexpected number of arguments: 2", {}},
      {"B.sendGameOverMove()", "throw: Unexpected number of arguments: 0", {}},
      {"B.sendGameOverMove(1, 2, 3, 4)", "throw: Unexpected number of arguments: 4", {}},
      {"B.getUserDataObject()", "throw: Unexpected number of arguments: 0", {}},
  });
  // One look after the last row covers all of them, since run() does not take the log.
  EXPECT_THAT(log.take(), IsEmpty());
}

// Each argument is converted to the parameter's type: 3.5 is cut to 3, 1 becomes true, and
// undefined becomes the text "undefined". An empty text reaches Java as null or, for trackCount,
// is not tried. The false in the two track calls is not a script argument. 9007199254740993 is
// 2^53 + 1, which a script number cannot hold, so it is passed as text.
TEST_F(BindingsTest, SingleSignatureNativesConvertAndCallTheHost) {
  run({
      {"B.sendMove(1, {})", "undefined", {"sendMove(\"1\",\"[object Object]\")"}},
      {"B.sendMove(undefined, null)", "undefined", {"sendMove(\"undefined\",\"null\")"}},
      {"B.registerSound(3.5, 'a.ogg')", "false", {"registerSound(3,\"a.ogg\")"}},
      {"B.goToNextYourTurnGame(1, 'g')", "undefined", {"goToNextYourTurnGame(true,\"g\")"}},
      {"B.trackAssociate('9007199254740993', 'a', '', 'c', 'd', 'e')", "undefined",
       {"trackAssociate(9007199254740993,\"a\",null,\"c\",\"d\",\"e\",false)"}},
      {"B.trackCount('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '9')", "undefined",
       {"trackCount(\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",false,9)"}},
      {"B.setNavigationBarIsVisible(true)", "undefined", {}},
      {"B.getCanvasHeight()", "0", {"getCanvasHeight()"}},
  });
}

// The edge values through each form, each value once: I (stopMusic), B (showChat) and L
// (isInviteDeclined); U is MTRand's (mtrand_script_test.cpp).
TEST_F(BindingsTest, EdgeValuesThroughEveryForm) {
  // What one argument becomes in each of the three forms. The forms differ on purpose-made values:
  // 1e12 is capped at 2147483647 as an int but kept whole as a 64-bit value, and '12abc' fails as
  // an int but gives its leading 12 as a 64-bit value. 'false' is a non-empty text and so is true.
  struct Value {
    const char* text;
    const char* asInt;  // null: form I fails
    const char* asBool;
    const char* asLong;
  } values[] = {
      {"'7'", "7", "true", "7"},
      {"7.9", "7", "true", "7"},
      {"-7.9", "-7", "true", "-7"},
      {"1e12", "2147483647", "true", "1000000000000"},
      {"12.7", "12", "true", "12"},
      {"'x'", nullptr, "true", "0"},
      {"undefined", nullptr, "false", "0"},
      {"'12abc'", nullptr, "true", "12"},
      {"'abc'", nullptr, "true", "0"},
      {"'9007199254740993'", "2147483647", "true", "9007199254740993"},
      {"'9223372036854775807'", "2147483647", "true", "9223372036854775807"},
      {"'false'", nullptr, "true", "0"},
      {"0", "0", "false", "0"},
      {"''", "0", "false", "0"},
      {"null", "0", "false", "0"},
      {"({})", nullptr, "true", "0"},
      {"NaN", nullptr, "false", "0"},
  };
  // The text is pasted into the snippet as source, so a string value carries its own quotes: "'7'"
  // gives B.stopMusic('7').
  for (const Value& v : values) {
    const std::string text = v.text;
    // A null asInt expects both the error and an empty call list; the other two forms accept every
    // value in the table.
    run({{"B.stopMusic(" + text + ")", v.asInt ? "false" : "throw: Error processing arguments",
          v.asInt ? std::vector<std::string>{std::string("stopMusic(") + v.asInt + ")"}
                  : std::vector<std::string>{}},
         {"B.showChat(" + text + ")", "false", {std::string("showChat(") + v.asBool + ")"}},
         {"B.isInviteDeclined(" + text + ")", "false",
          {std::string("isInviteDeclined(") + v.asLong + ")"}}});
  }
}

// A failed conversion leaves four lines: the converter's location and message, then the native's
// location and message.
TEST_F(BindingsTest, UnconvertibleArgumentsFailWithTheLocationLineAndNoHostCall) {
  // MatchesRegex must match the whole line, hence the leading ".*". The line number is left open
  // so that edits to the source do not break the test.
  const std::string conversionLine =
      ".*platform/script/conversions.cpp: Line: [0-9]+, Function: jsvalToInt32";
  // Ends just before the function's name, which each use appends.
  const std::string nativeLine =
      "jsb: ERROR: File .*Bindings/BramblecoveBindings_jsbindings/"
      "autogen_bramblecovebindings_jsbindings.cpp: Line: [0-9]+, Function: "
      "js_bramblecovebindings_BramblecoveBindingsC_";
  // The log is taken inside the loop, so every snippet must produce the four lines by itself.
  for (const char* snippet : {"B.stopMusic('x')", "B.stopMusic(undefined)",
                              "B.stopMusic('12abc')", "B.stopMusic('abc')", "B.stopMusic({})"}) {
    run({{snippet, "throw: Error processing arguments", {}}});
    EXPECT_THAT(log.take(), ElementsAre(MatchesRegex(conversionLine), "Error processing arguments",
                                        MatchesRegex(nativeLine + "stopMusic"),
                                        "Error processing arguments"));
  }
  // With two parameters and one bad argument the count is still four: the text 'a' converts and
  // logs nothing.
  run({{"B.registerSound('x', 'a')", "throw: Error processing arguments", {}}});
  EXPECT_THAT(log.take(), ElementsAre(MatchesRegex(conversionLine), "Error processing arguments",
                                      MatchesRegex(nativeLine + "registerSound"),
                                      "Error processing arguments"));
}

// The native converts all its arguments even after one has failed. Here the first and the ninth
// throw, yet the seven between them are recorded as "bcdefgh". The script receives the first
// error, and 'last' does not replace it.
TEST_F(BindingsTest, AConversionThatThrowsIsReportedOnceAndTheOtherArgumentsStillConvert) {
  run({
      {"B.stopMusic({valueOf: function () { throw new Error('boom'); }})", "throw: boom", {}},
      {"(function () { var seen = [];"
       "  function t(n) { return {toString: function () { seen.push(n); return n; }}; }"
       "  try { B.trackCount({toString: function () { throw new Error('first'); }},"
       "                    t('b'), t('c'), t('d'), t('e'), t('f'), t('g'), t('h'),"
       "                    {valueOf: function () { throw new Error('last'); }}); }"
       "  catch (e) { return e.message + ':' + seen.join(''); } })()",
       "\"first:bcdefgh\"", {}},
  });
  // stopMusic has one failing conversion, so 2 + 2 = 4 lines; trackCount has two, so 4 + 2 = 6.
  std::vector<std::string> lines = log.take();
  // Each failing conversion logs its two lines; the native logs its two once per call.
  ASSERT_EQ(lines.size(), 4u + 6u);
  // Index 2 follows stopMusic's two conversion lines. Index 8 is past that call's 4 lines and the
  // 4 from trackCount's conversions. The size is asserted first because a shorter list would be
  // read past its end.
  EXPECT_THAT(lines[2], HasSubstr("Function: js_bramblecovebindings_BramblecoveBindingsC_stopMusic"));
  EXPECT_THAT(lines[8], HasSubstr("Function: js_bramblecovebindings_BramblecoveBindingsC_trackCount"));
}

// Without a user id, most of these overloads ask getUserId first and pass its answer on;
// getUserDisplayName() has a host method of its own instead. An id that is given is used even when
// it reads as 0, as for 'abc', with no return to the current user.
TEST_F(BindingsTest, DispatchersPickTheOverloadByCountAndForm) {
  // No row passes 42 itself, so a 42 in a call can only have come from getUserId.
  bctest::host::setLong("getUserId", 42);
  run({
      {"B.getUserDisplayName()", "null", {"getUserDisplayName()"}},
      {"B.getUserDisplayName('12abc')", "null", {"getUserDisplayName(12)"}},
      {"B.getUserData()", "null", {"getUserId()", "getUserData(42)"}},
      {"B.getUserData(7)", "null", {"getUserData(7)"}},
      {"B.getUserDataObject('k')", "null", {"getUserId()", "getUserDataObject(42,\"k\")"}},
      {"B.getUserDataObject(5, 'k')", "null", {"getUserDataObject(5,\"k\")"}},
      {"B.isGameWon()", "false", {"getUserId()", "isGameWon(42)"}},
      {"B.isGameWon('12abc')", "false", {"isGameWon(12)"}},
      {"B.isGameWon('abc')", "false", {"isGameWon(0)"}},
      {"B.isGameWon(12.7)", "false", {"isGameWon(12)"}},
      {"B.sendDrawMove('a')", "undefined", {"sendDrawMove(\"a\")"}},
      {"B.sendDrawMove('a', 'b')", "undefined", {"sendDrawMove(\"a\",\"b\")"}},
      {"B.sendResignMove('a')", "undefined", {"sendResignMove(\"a\")"}},
      {"B.sendResignMove('a', 'b')", "undefined", {"sendResignMove(\"a\",\"b\")"}},
      {"B.sendDeclineInviteMove('a')", "undefined", {"sendDeclineInviteMove(\"a\")"}},
      {"B.sendDeclineInviteMove('a', 'b')", "undefined", {"sendDeclineInviteMove(\"a\",\"b\")"}},
      // One text: the current user's game-over move.
      {"B.sendGameOverMove('x')", "undefined", {"getUserId()", "sendGameOverMove(42,\"x\")"}},
      // Two: both texts, for the current user, never user 5.
      {"B.sendGameOverMove(5, 'x')", "undefined",
       {"getUserId()", "sendGameOverMove(42,\"5\",\"x\")"}},
      {"B.sendGameOverMove(5, 'x', 'y')", "undefined", {"sendGameOverMove(5,\"x\",\"y\")"}},
      {"B.sendGameOverMove('9007199254740993', 'x', 'y')", "undefined",
       {"sendGameOverMove(9007199254740993,\"x\",\"y\")"}},
  });
}

// When no overload can convert its arguments, the script sees the count error and the thrown 'no
// text' is lost. The count is then one the dispatcher does accept, so the message alone does not
// mean a wrong count.
TEST_F(BindingsTest, DispatchersReportTheCountWhenNoOverloadConverts) {
  const char* bad = "{toString: function () { throw new Error('no text'); }}";
  run({
      {std::string("B.sendGameOverMove(") + bad + ", 'x')",
       "throw: Unexpected number of arguments: 2", {}},
      {std::string("B.sendDrawMove(") + bad + ")", "throw: Unexpected number of arguments: 1", {}},
      {std::string("B.isGameWon(") + bad + ")", "throw: Unexpected number of arguments: 1", {}},
  });
  // Only lines that name a native are ruled out; a converter may still log its own.
  for (const std::string& line : log.take()) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("Function: js_bramblecovebindings_BramblecoveBindingsC_")));
  }
}

// 64-bit results arrive as text, ints and floats as numbers, and an empty or unset text as null.
// getCanvasHeight is a float in Java but is cut to a whole number, 960.75 to 960.
TEST_F(BindingsTest, ResultsTakeTheirScriptForms) {
  bctest::host::setLong("getUserId", 9007199254740993LL);
  bctest::host::setLong("getSeed", -5);
  bctest::host::setString("getConfig", "");
  bctest::host::setString("getGameData", "caf\xc3\xa9");
  bctest::host::setInt("getMoveCount", -3);
  bctest::host::setBoolean("isGameOver", true);
  // 0.25 is exact in binary, so widening the float to a script number adds no digits.
  bctest::host::setFloat("getRandomFloat", 0.25f);
  bctest::host::setFloat("getCanvasHeight", 960.75f);
  run({
      {"B.getUserId()", "\"9007199254740993\"", {"getUserId()"}},
      // Beyond 2^53 and back unchanged: the id travels as text both ways.
      {"B.isGameWon(B.getUserId())", "false", {"getUserId()", "isGameWon(9007199254740993)"}},
      {"B.getSeed()", "\"-5\"", {"getSeed()"}},
      {"B.getGameId()", "\"0\"", {"getGameId()"}},
      {"B.getConfig()", "null", {"getConfig()"}},
      {"B.getConfigValue('k')", "null", {"getConfigValue(\"k\")"}},
      {"B.getGameData()", "\"caf\xc3\xa9\"", {"getGameData()"}},
      {"B.getMoveCount()", "-3", {"getMoveCount()"}},
      {"B.isGameOver()", "true", {"isGameOver()"}},
      {"B.getRandomFloat()", "0.25", {"getRandomFloat()"}},
      {"B.getCanvasHeight()", "960", {"getCanvasHeight()"}},
      {"B.sendMove('a', 'b')", "undefined", {"sendMove(\"a\",\"b\")"}},
  });
}

// A throwing Java method counts as a call and gives the script its type's default, "0" for an id
// and null for a text, rather than a script error.
TEST_F(BindingsTest, AHostThatThrowsGivesTheDefaultResult) {
  bctest::host::captureErr();
  bctest::host::setThrows("getUserId");
  bctest::host::setThrows("getGameData");
  // run() is not used because the Java exception stays pending after the snippet. It has to be
  // taken before the next row, as JNI permits very few calls while one is pending.
  for (Row row : std::vector<Row>{{"B.getUserId()", "\"0\"", {"getUserId()"}},
                                  {"B.getGameData()", "null", {"getGameData()"}}}) {
    SCOPED_TRACE(row.snippet);
    EXPECT_EQ(bctest::evaluate(row.snippet), row.result);
    EXPECT_EQ(bctest::takePendingException(),
              "java.lang.IllegalStateException: Exception in BCBindingsJNI.");
    EXPECT_EQ(bctest::host::takeCalls(), row.calls);
  }
  // The VM described the Java exceptions.
  EXPECT_THAT(bctest::host::takeErr(), HasSubstr("host method getGameData failed"));
  bctest::takeVmOutput();
}

// The function order and each length are visible to scripts, so this test fixes both. Adding,
// moving or resizing a function means changing the table here, and the total if the number
// changes.
TEST_F(BindingsTest, TheClassHasNoInstancesAndEnumeratesItsFunctionsInTableOrder) {
  // Both forms give a plain "fail" instead of a "throw: " with a message, and the log stays empty.
  EXPECT_EQ(bctest::evaluate("new BramblecoveBindingsC()"), "fail");
  EXPECT_EQ(bctest::evaluate("BramblecoveBindingsC()"), "fail");
  EXPECT_THAT(log.take(), IsEmpty());

  // The operation table: each function's name in table order, with its length (the smallest
  // count it accepts).
  const char* const table =
      "precacheAd:0,getGameData:0,sendMove:2,isGameOver:0,stopMusic:1,getMoveData:1,"
      "getProductPurchaseCount:1,stopSound:1,showChat:1,getMoveCount:0,getFileText:1,"
      "isGameDraw:0,getUserId:0,getTwisterWithSeed:1,hideChat:1,hideGameCreate:1,"
      "getConfigValue:1,getChatText:1,sendChatText:2,getChatUserId:1,returnToGameList:0,"
      "getConfig:0,showGameCreate:1,unregisterMusic:1,getSeed:0,getRandomInt:1,"
      "isMusicRegistered:1,getChatTimestamp:1,getChatCountUnread:0,setTransientDataObject:2,"
      "registerMusic:2,getUserDisplayName:0,trackCount:9,playMusic:1,"
      "removeTransientDataObject:1,getYourTurnGameCount:1,setGameData:1,registerSound:2,"
      "pauseMusic:1,getMoveUserId:1,getGameDataObject:1,getProductsPurchased:0,useProduct:2,"
      "isProductPurchased:1,hideStore:1,showConfirmMoveDialog:1,getPlayerUserId:1,"
      "getChatCount:0,getTransientDataObject:1,getRandomFloat:0,isMusicPlaying:1,"
      "canSendGameOverMove:0,getGameCreatorUserId:0,sendDrawMove:1,rematchGame:1,"
      "getTransientData:0,isSoundRegistered:1,isGamePassAndPlay:0,getVariantForExperiment:1,"
      "showResignView:1,removeGameDataObject:1,sendGameOverMove:1,setTransientData:1,"
      "isGameWon:0,playSound:1,getProductCoinCost:1,getGameId:0,getCanvasHeight:0,"
      "trackAssociate:6,isInviteDeclined:1,setGameDataObject:2,replaceLocalCoins:1,hideAd:1,"
      "getMoveType:1,sendDeclineInviteMove:1,setNavigationBarIsVisible:1,resumeMusic:1,"
      "goToNextYourTurnGame:2,getUserDataObject:1,getLocalCoins:0,markGameAsOutOfSync:1,"
      "sendResignMove:1,getUserData:0,unregisterSound:1,spendLocalCoins:1,showAd:1,showStore:1";
  // getLocalizedString is not enumerable, so it is missing from this total and from the table.
  EXPECT_EQ(bctest::evaluate("Object.keys(B).length"), "87");
  // Object.keys gives names in the order they were defined, which is what ties the result to table
  // order.
  EXPECT_EQ(bctest::evaluate("Object.keys(B).map(function (k) { return k + ':' + B[k].length; })"
                             ".join()"),
            "\"" + std::string(table) + "\"");
  // Table functions can be overwritten but not deleted, and getLocalizedString can be neither. The
  // class name is the reverse: assigning to it is ignored outside strict mode, but it can be
  // deleted, which later tests rely on. The strict-mode row is needed to see the refusal as a
  // TypeError, because elsewhere a refused delete just gives false.
  run({
      {"(function () { var d = Object.getOwnPropertyDescriptor(B, 'sendMove');"
       "  return [d.enumerable, d.writable, d.configurable, B.sendMove.length,"
       "          B.trackCount.length, B.getUserData.length, B.sendGameOverMove.length].join(); })()",
       "\"true,true,false,2,9,0,1\"", {}},
      {"(function () { var d = Object.getOwnPropertyDescriptor(B, 'getLocalizedString');"
       "  return [d.enumerable, d.writable, d.configurable, B.getLocalizedString.length].join(); })()",
       "\"false,false,false,1\"", {}},
      {"(function () { 'use strict'; try { delete B.sendMove; } catch (e) { return e.name; } })()",
       "\"TypeError\"", {}},
      {"(function () { B.getLocalizedString = 1; delete B.getLocalizedString;"
       "  return typeof B.getLocalizedString; })()", "\"function\"", {}},
      {"(function () { var d = Object.getOwnPropertyDescriptor(this, 'BramblecoveBindingsC');"
       "  return [d.enumerable, d.writable, d.configurable].join(); })()",
       "\"true,false,true\"", {}},
      {"(function () { BramblecoveBindingsC = 1; return typeof BramblecoveBindingsC; })()",
       "\"function\"", {}},
  });
}

// Deleting the name removes only the global property. B still refers to the class object, so its
// natives go on reaching Java.
TEST_F(BindingsTest, TheGlobalPropertyCanBeDeletedAndResetRegistersAgain) {
  script::ScriptHost* host = script::ScriptHost::instance();
  // Taken before the second registration, so the later checks compare against a count that already
  // includes the bridge's types.
  unsigned types = script::typeCount();
  run({{"delete BramblecoveBindingsC", "true", {}},
       {"typeof BramblecoveBindingsC + typeof B", "\"undefinedfunction\"", {}},
       {"B.getMoveCount()", "0", {"getMoveCount()"}}});
  // Registering again on the same global adds no second type record.
  register_all_bramblecovebindings(host->context(), host->global());
  EXPECT_EQ(script::typeCount(), types);
  // The new global gets its class from the registration callbacks, and the type records must be
  // reused there as well.
  ASSERT_TRUE(host->reset());
  EXPECT_EQ(script::typeCount(), types);
  // This function comes from the extensions callback, so finding it shows that reset() ran that
  // one too.
  EXPECT_EQ(bctest::evaluate("typeof BramblecoveBindingsC.getLocalizedString"), "\"function\"");
}

// The limit is eleven arguments, the key and ten texts, so the row ending in 11 has twelve and
// fails. Texts are optional, and without them Java gets an empty array, not null.
TEST_F(BindingsTest, GetLocalizedStringPassesTheKeyAndUpToTenTexts) {
  bctest::host::setString("getLocalizedString", "");
  run({
      {"B.getLocalizedString('k')", "null", {"getLocalizedString(\"k\",[])"}},
      {"B.getLocalizedString('k', 1, true, null)", "null",
       {"getLocalizedString(\"k\",[\"1\",\"true\",\"null\"])"}},
      {"B.getLocalizedString(5)", "null", {"getLocalizedString(\"5\",[])"}},
      {"B.getLocalizedString('k', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "null",
       {"getLocalizedString(\"k\",[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\"])"}},
      {"B.getLocalizedString('k', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)",
       "throw: Invalid number of arguments.", {}},
      {"B.getLocalizedString()", "throw: Wrong number of arguments.", {}},
  });
  // Two rows fail but only the one with too many arguments logs; the call without arguments throws
  // and writes nothing.
  EXPECT_THAT(log.take(),
              ElementsAre(MatchesRegex("jsb: ERROR: File .*Bindings/BramblecoveBindings_jsbindings/"
                                       "bramblecovebindings_specifics.cpp: Line: [0-9]+, Function: "
                                       "js_bramblecovebindings_BramblecoveBindingsC_getLocalizedString"),
                          "Invalid number of arguments."));
  // The earlier rows gave null because the host's text was empty; a non-empty one comes through as
  // it is.
  bctest::host::setString("getLocalizedString", "Hello");
  run({{"B.getLocalizedString('k')", "\"Hello\"", {"getLocalizedString(\"k\",[])"}}});
}

// The order of conversion shows only when toString has side effects: four arguments are converted
// as k, c, b, a, while Java still gets a, b, c. A failure stops the rest, so with a bad second
// text 'a' is not converted, unlike in the table's natives.
TEST_F(BindingsTest, GetLocalizedStringConvertsTheKeyThenTheTextsFromTheLast) {
  // Opens a function that each snippet must close. t(n) notes when it is converted, and bad notes
  // "!" before it throws.
  const char* prelude =
      "(function () { var seen = [];"
      "  function t(n) { return {toString: function () { seen.push(n); return n; }}; }"
      "  var bad = {toString: function () { seen.push('!'); throw new Error('bad text'); }};";
  run({
      {std::string(prelude) + " B.getLocalizedString(t('k'), t('a'), t('b'), t('c'));"
                              " return seen.join(); })()",
       "\"k,c,b,a\"", {"getLocalizedString(\"k\",[\"a\",\"b\",\"c\"])"}},
      {std::string(prelude) + " try { B.getLocalizedString(t('k'), t('a'), bad, t('c')); }"
                              " catch (e) { return e.message + ':' + seen.join(); } })()",
       "\"bad text:k,c,!\"", {}},
  });
  // Only the second snippet logs: two lines from the text converter and two from the native.
  std::vector<std::string> lines = log.take();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], HasSubstr("Function: jsvalToStdString"));
  EXPECT_THAT(lines[2], HasSubstr("bramblecovebindings_specifics.cpp"));
  EXPECT_EQ(lines[3], "Error processing arguments.");
}

// With the class gone, the extensions create an object under its name holding just their own
// function.
TEST_F(BindingsTest, ExtensionsWithoutTheModuleGoOnAPlainObject) {
  script::ScriptHost* host = script::ScriptHost::instance();
  ASSERT_TRUE(host->evaluateString("delete BramblecoveBindingsC;"));
  register_bramblecovebindings_js_extensions(host->context(), host->global());
  // getOwnPropertyNames also lists properties that are not enumerable, which Object.keys would
  // leave out.
  EXPECT_EQ(bctest::evaluate("Object.getOwnPropertyNames(BramblecoveBindingsC).join()"),
            "\"getLocalizedString\"");
  // A value that cannot become an object gets nothing, and leaves no error behind.
  ASSERT_TRUE(host->evaluateString("delete BramblecoveBindingsC; this.BramblecoveBindingsC = null;"));
  // Null is a value already present under the name, so it is neither replaced nor extended.
  register_bramblecovebindings_js_extensions(host->context(), host->global());
  EXPECT_FALSE(JS_IsExceptionPending(host->context()));
  EXPECT_EQ(bctest::evaluate("BramblecoveBindingsC"), "null");
  // Brings the real class back for the tests that follow.
  ASSERT_TRUE(host->reset());
}

// A surrogate pair becomes the single character 1f600, and each lone half becomes fffd. The
// backslashes are doubled so that the script engine, not the C++ compiler, reads the escapes.
TEST_F(BindingsTest, TextsKeepEveryCharacterOnTheWayToJava) {
  // The host layer hands texts to Java as C strings: a NUL ends the text there.
  run({
      {"B.sendMove('a\\u0000b', '\\ud83d\\ude00')", "undefined",
       {"sendMove(\"a\",\"\\u{1f600}\")"}},
      {"B.sendMove('\\ud800', 'x\\udc00')", "undefined", {"sendMove(\"\\u{fffd}\",\"x\\u{fffd}\")"}},
  });
  bctest::host::takeCalls();
  // Goes round run(), which would compare and print texts of 10 MiB.
  EXPECT_EQ(bctest::evaluate("B.setGameData('x'.repeat(10 * 1024 * 1024))"), "false");
  std::vector<std::string> calls = bctest::host::takeCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The frame setGameData("") has 15 characters, so the size must be 10485760 + 15 = 10485775; a
  // cut or padded text would change it.
  EXPECT_EQ(calls[0].size(), std::string("setGameData(\"\")").size() + 10 * 1024 * 1024);
}

// Each round collects everything before it calls, so a function or text the bridge failed to keep
// alive would show up here.
TEST_F(BindingsTest, GarbageCollectionsBetweenCallsChangeNothing) {
  bctest::host::setLong("getUserId", 77);
  // Array(21).join('77,') repeats "77," twenty times, and slice drops the last comma to match
  // out.join().
  run({{"(function () { var out = [];"
        "  for (var i = 0; i < 20; ++i) { gc(); out.push(B.getUserId()); B.sendMove('m' + i, i); }"
        "  return out.join() === Array(21).join('77,').slice(0, -1); })()",
        "true",
        [] {
          // Builds the 40 expected calls, two per round. The number i arrives as text because
          // sendMove takes two texts.
          std::vector<std::string> calls;
          for (int i = 0; i < 20; ++i) {
            calls.push_back("getUserId()");
            calls.push_back("sendMove(\"m" + std::to_string(i) + "\",\"" + std::to_string(i) + "\")");
          }
          return calls;
        }()}});
}

// Twisters made by the bridge stay alive without a script reference, so each call adds one that
// lasts until reset() or shutdown.
TEST_F(BindingsTest, TwistersFromTheBridgeAreRootedUntilCleanUp) {
  unsigned before = script::mappingCount();
  // The C++ generator with the same seed gives the expected number, so none is written out here.
  unsigned expected = MTRand(5489).rand();
  EXPECT_EQ(bctest::evaluate("B.getTwisterWithSeed(5489).rand()"), std::to_string(expected));
  // Two calls with the same seed give separate objects with equal sequences, and no Java call is
  // made.
  run({{"(function () { var a = B.getTwisterWithSeed(9), b = B.getTwisterWithSeed(9);"
        "  return [a !== b, a.rand() === b.rand(), a instanceof MTRand].join(); })()",
        "\"true,true,true\"", {}}});
  EXPECT_EQ(bctest::evaluate("(gc(), gc(), 0)"), "0");
  // One twister from the first snippet and two from the second are still mapped after two
  // collections, although no script variable holds them.
  EXPECT_EQ(script::mappingCount(), before + 3);
  EXPECT_EQ(script::rootedCount(), script::mappingCount());
  ASSERT_TRUE(script::ScriptHost::instance()->reset());
  // The count drops to zero and not to its earlier value, since reset() also releases twisters
  // made before this test.
  EXPECT_EQ(script::mappingCount(), 0u);
}

}  // namespace
