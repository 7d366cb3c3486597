// The host-call layer against the real JVM and the hand-written Java host class: every member
// reaches its own method with its arguments in order, and every failure gives its fixed value.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bridge/BCBindingsJNI.h"
#include "bridge/BramblecoveBindingsC.h"
#include "bridge/MTRand.h"
#include "tests/bridge/members.h"
#include "tests/support/jvm.h"

namespace {

using bctest::generatedMembers;
using bctest::JvmTest;
using bctest::Member;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// What each family's member gives back when the Java method answers, what the Java method is
// programmed to answer, and what the member gives when the method cannot be reached or throws.
struct FamilyExpectation {
  // Takes the Java method's name, so one entry can programme any method of its family.
  std::function<void(const char* method)> program;
  // Kept as text because a member's call returns its result as text whatever its type. The two
  // failures differ for some families: a Long gives -1 when the method cannot be reached but 0
  // when it throws.
  std::string answered, unreachable, thrown;
};

// The Long and Seed answers do not fit in 32 bits (1 shifted left by 40 is 1099511627776), so a
// value narrowed on its way back would not match. A family missing from the table makes at() throw
// std::out_of_range, so a new family needs its row here.
const FamilyExpectation& expectationFor(const std::string& family) {
  static const std::map<std::string, FamilyExpectation> table{
      {"Long",
       {[](const char* m) { bctest::host::setLong(m, -1234567890123LL); }, "-1234567890123", "-1",
        "0"}},
      {"Seed",
       {[](const char* m) { bctest::host::setLong(m, 1LL << 40); }, "1099511627776", "0", "0"}},
      {"Int", {[](const char* m) { bctest::host::setInt(m, -42); }, "-42", "-1", "0"}},
      {"Boolean", {[](const char* m) { bctest::host::setBoolean(m, true); }, "1", "0", "0"}},
      {"Float", {[](const char* m) { bctest::host::setFloat(m, 0.25f); }, "0.25", "-1", "0"}},
      {"String", {[](const char* m) { bctest::host::setString(m, "answer"); }, "answer", "", ""}},
      {"Void", {[](const char*) {}, "", "", ""}},
  };
  return table.at(family);
}

TEST_F(JvmTest, EveryMemberReachesItsJavaMethodWithItsArgumentsInOrder) {
  for (const Member& m : generatedMembers()) {
    SCOPED_TRACE(m.name);
    const FamilyExpectation& family = expectationFor(m.family);
    // Clears the previous member's programmed answers and recorded calls, so that a wrong method
    // name cannot be hidden by an earlier round.
    bctest::host::reset();
    family.program(m.javaMethod);
    EXPECT_EQ(m.call(), family.answered);
    // Exactly one call is accepted, so a member that reached its method twice or touched another
    // one as well would fail too.
    EXPECT_THAT(bctest::host::takeCalls(), ElementsAre(m.expectedJavaCall));
  }
}

TEST_F(JvmTest, ThrownCallGivesZeroValueAndHandsOverIllegalStateException) {
  // The Java exception's own text goes to the error stream, where the test reads it back for each
  // member. The exception handed over names just the layer.
  bctest::host::captureErr();
  for (const Member& m : generatedMembers()) {
    SCOPED_TRACE(m.name);
    bctest::host::reset();
    bctest::host::setThrows(m.javaMethod);
    EXPECT_EQ(m.call(), expectationFor(m.family).thrown);
    // Taking the exception also clears it, so the next member starts with none pending.
    EXPECT_EQ(bctest::takePendingException(),
              "java.lang.IllegalStateException: Exception in BCBindingsJNI.");
    EXPECT_THAT(bctest::host::takeErr(),
                HasSubstr(std::string("host method ") + m.javaMethod + " failed"));
  }
}

// Runs the call beneath a real Java caller and returns what that caller caught, proving that the
// pending exception is raised once native code returns.
TEST_F(JvmTest, JavaCallerReceivesTheIllegalStateException) {
  bctest::host::setThrows("sendMove");
  EXPECT_EQ(bctest::runInJava([] { BCBindingsJNI::jniSendMove("a", "b"); }),
            "java.lang.IllegalStateException: Exception in BCBindingsJNI.");
}

TEST_F(JvmTest, MusicRegisteredAsksTheMusicRegistry) {
  // Sets the answer of the sound registry alone. A member that asked the wrong one would return
  // true, and the recorded call would name the wrong method.
  bctest::host::setBoolean("isSoundRegistered", true);
  EXPECT_EQ(BCBindingsJNI::jniMusicRegistered(7), JNI_FALSE);
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("isMusicRegistered(7)"));
}

// ---- Members with rules of their own ----

TEST_F(JvmTest, CanvasHeightIsCutToAWholeNumber) {
  // The fraction is dropped towards zero, so -3.7 gives -3 and not -4. NaN becomes 0, and values
  // beyond a 32-bit integer stop at its limits, as in Java's own cast from float to int. The upper
  // limit is compared as a float, which rounds 2147483647 to 2147483648.
  const struct {
    float host;
    float expected;
  } cases[] = {
      {959.75f, 959.0f},
      {-3.7f, -3.0f},
      {1280.0f, 1280.0f},
      {0.5f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {1e12f, 2147483647.0f},
      {-1e12f, -2147483648.0f},
      {std::numeric_limits<float>::infinity(), 2147483647.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    bctest::host::setFloat("getCanvasHeight", c.host);
    EXPECT_EQ(BCBindingsJNI::jniGetCanvasHeight(), c.expected);
    EXPECT_EQ(BramblecoveBindingsC::getCanvasHeight(), c.expected);
  }
  // A throw gives 0, not the -1 that stands for a method that could not be reached.
  bctest::host::setThrows("getCanvasHeight");
  EXPECT_EQ(BCBindingsJNI::jniGetCanvasHeight(), 0.0f);
  EXPECT_THAT(bctest::takePendingException(), HasSubstr("Exception in BCBindingsJNI."));
}

TEST_F(JvmTest, RandomFloatIsNotCut) {
  // The neighbouring float member would turn 0.25 into 0, so this value shows that the cut is not
  // applied here.
  bctest::host::setFloat("getRandomFloat", 0.25f);
  EXPECT_EQ(BCBindingsJNI::jniGetRandomFloat(), 0.25f);
}

TEST_F(JvmTest, TrackingPassesNullForEmptyTextsAndFalse) {
  // The explicit length keeps both characters. The text is therefore not empty, and it must arrive
  // as an empty Java string after the cut at its NUL, not as null.
  const std::string nulFirst("\0x", 2);
  // The third and eighth texts are empty and arrive as null, while the single space stays a text.
  // Java also receives a false that the caller never passes, placed before the final count.
  BCBindingsJNI::jniTrackCount("a", "b", "", " ", nulFirst, "f", "g", "", 3);
  BCBindingsJNI::jniTrackAssociate(-5, "", "b", "", "d", "");
  EXPECT_THAT(bctest::host::takeCalls(),
              ElementsAre(R"(trackCount("a","b",null," ","","f","g",null,false,3))",
                          R"(trackAssociate(-5,null,"b",null,"d",null,false))"));
}

TEST_F(JvmTest, LocalizedStringPassesAtMostTenTexts) {
  bctest::host::setString("getLocalizedString", "localized");
  // With no texts at all Java still gets an array, an empty one, and not null.
  EXPECT_EQ(BramblecoveBindingsC::getLocalizedString("k", nullptr), "localized");
  // Reading stops at the first null pointer, so "d" does not reach Java.
  BramblecoveBindingsC::getLocalizedString("k", "a", "b", "c", nullptr, "d");
  // Ten texts are the most that are passed on. This call ends with a null pointer and the next one
  // does not, yet both must give Java the same array.
  BramblecoveBindingsC::getLocalizedString("k", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                           nullptr);
  // Twelve texts and no null pointer: the eleventh and twelfth are never read.
  BramblecoveBindingsC::getLocalizedString("k", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                           "11", "12");
  EXPECT_THAT(
      bctest::host::takeCalls(),
      ElementsAre(R"(getLocalizedString("k",[]))", R"(getLocalizedString("k",["a","b","c"]))",
                  R"(getLocalizedString("k",["1","2","3","4","5","6","7","8","9","10"]))",
                  R"(getLocalizedString("k",["1","2","3","4","5","6","7","8","9","10"]))"));
}

TEST_F(JvmTest, LocalizedStringHandsOverAThrow) {
  bctest::host::setThrows("getLocalizedString");
  // The result is an empty text, the same as when the method cannot be reached; the pending
  // exception is what tells the two apart.
  EXPECT_EQ(BramblecoveBindingsC::getLocalizedString("k", "a", nullptr), "");
  EXPECT_THAT(bctest::takePendingException(), HasSubstr("Exception in BCBindingsJNI."));
}

// ---- Text across the boundary ----

TEST_F(JvmTest, TextArgumentsReachJavaAsTheSameCharacters) {
  // The second column is the host's printed form, with characters outside ASCII written as code
  // points. Bytes C3 A9 carry the bits of E9. Broken input is replaced, never dropped: a truncated
  // but well-begun emoji gives one U+FFFD for its three bytes, whereas an encoded surrogate gives
  // three, because its second byte is already not allowed after the first.
  const struct {
    std::string native;
    std::string java;
  } cases[] = {
      {"plain", R"("plain")"},
      {"\xc3\xa9\xe2\x82\xac", R"("\u{e9}\u{20ac}")"},    // 2- and 3-byte
      {"\xf0\x9f\x98\x80!", R"("\u{1f600}!")"},           // emoji, 4-byte
      {"\xf4\x8f\xbf\xbf", R"("\u{10ffff}")"},            // the last code point
      {std::string("cut\0here", 8), R"("cut")"},          // cut at the first NUL
      {"\xff", R"("\u{fffd}")"},                          // never a UTF-8 byte
      {"\xc0\xaf", R"("\u{fffd}\u{fffd}")"},              // overlong
      {"\xed\xa0\x80", R"("\u{fffd}\u{fffd}\u{fffd}")"},  // encoded surrogate
      {"\xf0\x9f\x98", R"("\u{fffd}")"},                  // truncated emoji
      {"\xe2\x82"
       "a",
       R"("\u{fffd}a")"},  // broken, then ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.java);
    // The empty second text must arrive as an empty string. Turning empty texts into null is a
    // rule of the tracking members, not of this one.
    BCBindingsJNI::jniSendChatText(c.native, "");
    EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("sendChatText(" + c.java + ",\"\")"));
  }
}

TEST_F(JvmTest, TextResultsComeBackAsUtf8) {
  // Unlike an argument, a result keeps an embedded NUL and what follows it, so both sides of that
  // row are built with an explicit length of 3.
  const struct {
    std::u16string java;
    std::string native;
  } cases[] = {
      {u"", ""},
      {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
      {u"\U0001F600 chat \U0001F44D", "\xf0\x9f\x98\x80 chat \xf0\x9f\x91\x8d"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {u"\xd800x", "\xef\xbf\xbdx"},  // a lone surrogate becomes U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.native);
    bctest::host::setStringUtf16("getChatText", c.java);
    EXPECT_EQ(BCBindingsJNI::jniGetChatText(0), c.native);
  }
  // Longer than one read chunk, with a surrogate pair across each chunk boundary.
  std::u16string longText;
  // Six hundred emoji are 1200 UTF-16 units. The "x" put in front moves every pair to an odd
  // position, so a chunk of an even number of units ends between the two halves of one. Converting
  // each chunk separately would turn those halves into U+FFFD.
  for (int i = 0; i < 600; ++i) longText += u"\U0001F600";
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += "\xf0\x9f\x98\x80";
  bctest::host::setStringUtf16("getChatText", u"x" + longText);
  EXPECT_EQ(BCBindingsJNI::jniGetChatText(0), "x" + expected);
  // A null answer from Java reads as an empty text.
  bctest::host::setString("getChatText", nullptr);
  EXPECT_EQ(BCBindingsJNI::jniGetChatText(0), "");
}

TEST_F(JvmTest, ChatTextRoundTripsByteForByte) {
  const std::string typed = "gg \xf0\x9f\x8e\x89 \xe4\xbd\xa0\xe5\xa5\xbd \xc3\xbc";
  bctest::host::setStringUtf16("getChatText", u"gg \U0001F389 \u4f60\u597d \u00fc");
  EXPECT_EQ(BCBindingsJNI::jniGetChatText(0), typed);
  // Sends back the very bytes just received. Together with the check above, it shows that neither
  // direction alters the text.
  BCBindingsJNI::jniSendChatText(typed, typed);
  EXPECT_THAT(
      bctest::host::takeCalls(),
      ElementsAre(
          "getChatText(0)",
          R"(sendChatText("gg \u{1f389} \u{4f60}\u{597d} \u{fc}","gg \u{1f389} \u{4f60}\u{597d} \u{fc}"))"));
}

// ---- The facade ----

TEST_F(JvmTest, CurrentUserOperationsFetchTheIdAfresh) {
  bctest::host::setLong("getUserId", 99);
  bctest::host::setString("getUserData", "data");
  EXPECT_EQ(BramblecoveBindingsC::getUserData(), "data");
  // The id changes between two calls and the later ones must carry 100. A value remembered from
  // the first call would still show 99, and the repeated getUserId entries below would be missing.
  bctest::host::setLong("getUserId", 100);
  BramblecoveBindingsC::getUserDataObject("key");
  BramblecoveBindingsC::isGameWon();
  BramblecoveBindingsC::sendGameOverMove("m");
  BramblecoveBindingsC::sendGameOverMove("m", "d");
  EXPECT_THAT(bctest::host::takeCalls(),
              ElementsAre("getUserId()", "getUserData(99)", "getUserId()",
                          R"(getUserDataObject(100,"key"))", "getUserId()", "isGameWon(100)",
                          "getUserId()", R"(sendGameOverMove(100,"m"))", "getUserId()",
                          R"(sendGameOverMove(100,"m","d"))"));
}

TEST_F(JvmTest, FacadeFlagsReachJavaAsBooleans) {
  // Both true and false are sent, so a flag that was fixed or inverted on the way would show.
  BramblecoveBindingsC::showChat(true);
  BramblecoveBindingsC::hideChat(false);
  BramblecoveBindingsC::goToNextYourTurnGame(true, "x");
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("showChat(true)", "hideChat(false)",
                                                     R"(goToNextYourTurnGame(true,"x"))"));
}

TEST_F(JvmTest, NavigationBarAndTwisterMakeNoHostCall) {
  BramblecoveBindingsC::setNavigationBarIsVisible(true);
  BramblecoveBindingsC::setNavigationBarIsVisible(false);
  // The caller owns the generator it gets back, so it is deleted here.
  delete BramblecoveBindingsC::getTwisterWithSeed(5489);
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
}

// ---- Threads, local references and pending exceptions ----

TEST_F(JvmTest, UnattachedThreadIsAttachedForTheCallAndDetachedWhenItEnds) {
  // Counts the threads Java sees as active in the current group. It deletes its class reference
  // because the test's own thread calls it more than once in the same native frame.
  auto activeThreads = [](JNIEnv* e) {
    jclass thread = e->FindClass("java/lang/Thread");
    jmethodID count = e->GetStaticMethodID(thread, "activeCount", "()I");
    jint n = e->CallStaticIntMethod(thread, count);
    EXPECT_FALSE(e->ExceptionCheck());
    e->DeleteLocalRef(thread);
    return n;
  };
  const jint before = activeThreads(bctest::env());
  bctest::host::setLong("getUserId", 99);
  long long id = 0;
  // Starts as an error, so the later check passes only if the thread really stored a good status.
  jint status = JNI_ERR, during = 0;
  std::thread native([&] {
    id = BCBindingsJNI::jniGetUserId();
    JNIEnv* env = nullptr;
    // GetEnv reports whether the thread is attached but does not attach it, so success here can
    // come only from the call before it.
    status = bctest::vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    if (status == JNI_OK) during = activeThreads(env);  // attached: it may call Java itself
  });
  // The join must come before the last count, because the detach happens while the thread is
  // ending. It also makes the values the thread wrote readable here without a lock.
  native.join();
  EXPECT_EQ(id, 99);
  EXPECT_EQ(status, JNI_OK) << "the thread stays attached after the call";
  EXPECT_EQ(during, before + 1);
  EXPECT_EQ(activeThreads(bctest::env()), before) << "the thread is detached when it ends";
}

// Each call's local references are counted on the fake JNI (host_call_refs_test.cpp): this VM's
// checker does not report a frame's growing count. Here the real VM and its checker see the
// calls run clean in one native frame.
TEST_F(JvmTest, ThousandsOfCallsInOneNativeFrameRunClean) {
  bctest::host::setString("getGameData", "game \xf0\x9f\x8e\xb2");  // never a fresh reference
  bctest::host::setString("getLocalizedString", "l");
  // The whole loop runs inside one native call. Returning to Java between rounds would release
  // leftover local references and hide them from this test.
  std::string failure = bctest::runInJava([] {
    for (int i = 0; i < 2000; ++i) {
      BCBindingsJNI::jniGetGameData();
      BCBindingsJNI::jniSendMove("move \xe2\x9c\x93", "data");
      BCBindingsJNI::jniTrackCount("a", "", "c", "d", "e", "f", "g", "h", i);
      BramblecoveBindingsC::getLocalizedString("k", "a", "b", nullptr);
    }
  });
  EXPECT_EQ(failure, "");
  // Four host calls in each of 2000 rounds.
  EXPECT_EQ(bctest::host::takeCalls().size(), 8000u);
}

TEST_F(JvmTest, CallAfterAFailedCallStillReachesJavaAndKeepsTheFirstException) {
  bctest::host::setThrows("getUserId");
  bctest::host::setThrows("sendMove");
  bctest::host::captureErr();
  std::string caught = bctest::runInJava([] {
    JNIEnv* env = bctest::env();
    jclass illegalArgument = env->FindClass("java/lang/IllegalArgumentException");
    // Makes an exception pending before the first host call. The two failing calls that follow
    // each raise one of their own, and neither may replace it.
    env->ThrowNew(illegalArgument, "first");
    env->DeleteLocalRef(illegalArgument);
    BCBindingsJNI::jniGetUserId();
    BCBindingsJNI::jniSendMove("a", "b");
    BCBindingsJNI::jniGetChatCount();
  });
  EXPECT_EQ(caught, "java.lang.IllegalArgumentException: first");
  // All three methods were reached even though an exception was waiting each time, so the layer
  // has to set it aside for the call and raise it again afterwards.
  EXPECT_THAT(bctest::host::takeCalls(),
              ElementsAre("getUserId()", R"(sendMove("a","b"))", "getChatCount()"));
  // Discards the error output captured from the two throwing methods.
  bctest::host::takeErr();
}

TEST_F(JvmTest, CommandAfterAFailedQueryIsNotDropped) {
  bctest::host::setThrows("getUserId");
  std::string caught = bctest::runInJava([] {
    // The query fails and leaves its exception pending; the command after it must still reach
    // Java, and the caller then receives the query's exception.
    BCBindingsJNI::jniGetUserId();
    BCBindingsJNI::jniSendMove("a", "b");
  });
  EXPECT_EQ(caught, "java.lang.IllegalStateException: Exception in BCBindingsJNI.");
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("getUserId()", R"(sendMove("a","b"))"));
}

// ---- Hosts without what a member looks up (each suite runs with its own class path) ----

TEST_F(JvmTest, VariantNoHostClass_EveryMemberGivesItsDefaultAndCallsNothing) {
  for (const Member& m : generatedMembers()) {
    SCOPED_TRACE(m.name);
    // A failed class lookup raises a Java exception of its own. The layer must clear it, so the
    // default value is the caller's one sign of failure and nothing is left pending.
    EXPECT_EQ(m.call(), expectationFor(m.family).unreachable);
    EXPECT_EQ(bctest::takePendingException(), "");
  }
  EXPECT_EQ(BCBindingsJNI::jniGetCanvasHeight(), -1.0f);
  EXPECT_EQ(BramblecoveBindingsC::getLocalizedString("k", "a", nullptr), "");
  BCBindingsJNI::jniTrackCount("a", "b", "c", "d", "e", "f", "g", "h", 1);
  EXPECT_EQ(bctest::takePendingException(), "");
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
}

TEST_F(JvmTest, VariantNoSeed_SeedIsZeroAndTheRestWorks) {
  bctest::host::setLong("getGameId", 100);
  // The seed falls back to 0 where most numeric members give -1. The next call shows that one
  // missing method does not disable the others.
  EXPECT_EQ(BCBindingsJNI::jniGetSeed(), 0);
  EXPECT_EQ(BCBindingsJNI::jniGetGameId(), 100);
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("getGameId()"));
}

TEST_F(JvmTest, VariantNoGameId_GameIdIsMinusOne) {
  EXPECT_EQ(BCBindingsJNI::jniGetGameId(), -1);
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
}

TEST_F(JvmTest, VariantLongChatCount_OtherSignatureIsNotCalled) {
  // JNI finds a method by its name together with its signature, return type included. A host
  // method that returns a long therefore does not match a lookup for an int, and the programmed 3
  // must not appear.
  bctest::host::setLong("getChatCount", 3);
  EXPECT_EQ(BCBindingsJNI::jniGetChatCount(), -1);
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
}

TEST_F(JvmTest, VariantNoUserId_CurrentUserOperationsPassMinusOne) {
  // The failed lookup of the id gives -1, and the operation goes on with it instead of stopping.
  // The lookup itself leaves no entry among the recorded calls.
  BramblecoveBindingsC::getUserData();
  BramblecoveBindingsC::sendGameOverMove("m");
  EXPECT_THAT(bctest::host::takeCalls(),
              ElementsAre("getUserData(-1)", R"(sendGameOverMove(-1,"m"))"));
}

}  // namespace
