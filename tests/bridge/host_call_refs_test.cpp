// The host-call layers on a JNI of the test's own: what a real VM does not report. Every local
// reference a call makes is deleted before it returns, on every path; no JNI function but the
// exception and release functions runs while an exception is pending; a yes/no answer other
// than 0 or 1 still reads as true.
#include <gmock/gmock.h>

#include <cmath>
#include <new>

#include "bridge/BCBindingsJNI.h"
#include "bridge/BramblecoveBindingsC.h"
#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"
#include "tests/bridge/members.h"
#include "tests/support/allocation_failure.h"
#include "tests/support/android_log_capture.h"
#include "tests/support/fake_jni.h"

namespace {

using bctest::FakeJni;
using bctest::Member;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

class FakeJniTest : public testing::Test {
 protected:
  void SetUp() override {
    BCBindingsJNI::setJavaVM(jni.vm());
    BramblecoveBindingsC_TestHelpersJNI::setJavaVM(jni.vm());
  }
  void TearDown() override {
    BCBindingsJNI::setJavaVM(nullptr);
    BramblecoveBindingsC_TestHelpersJNI::setJavaVM(nullptr);
  }
  FakeJni jni;
};

// Every member of both layers, the hand-written ones included.
std::vector<Member> allMembers() {
  std::vector<Member> members = bctest::generatedMembers();
  auto add = [&](const char* name, const char* java, std::function<std::string()> call) {
    members.push_back(Member{name, "", java, std::move(call), ""});
  };
  add("jniGetCanvasHeight", "getCanvasHeight",
      [] { return bctest::text(BCBindingsJNI::jniGetCanvasHeight()); });
  add("jniTrackCount", "trackCount", [] {
    BCBindingsJNI::jniTrackCount("a", "", "c", "d", "e", "f", "g", "h", 1);
    return std::string();
  });
  add("jniTrackAssociate", "trackAssociate", [] {
    BCBindingsJNI::jniTrackAssociate(1, "a", "", "c", "d", "e");
    return std::string();
  });
  add("jniGetLocalizedString", "getLocalizedString",
      [] { return BramblecoveBindingsC::getLocalizedString("k", "a", "b", "c", nullptr); });
#define BC_HELPER_MEMBER(F, operation, member, successLine, failureLine, ...)                \
  members.push_back(                                                                         \
      bctest::makeMember(#member, #F, #operation, [](BC_PARAMS(BC_JNI_PARAM, __VA_ARGS__)) { \
        return BramblecoveBindingsC_TestHelpersJNI::member(BC_ARGS(__VA_ARGS__));            \
      }));
  BC_TEST_HELPER_OPERATIONS(BC_HELPER_MEMBER)
#undef BC_HELPER_MEMBER
  return members;
}

TEST_F(FakeJniTest, EveryCallDeletesItsLocalReferencesOnEveryPath) {
  jni.stringResult = u"text";
  const struct {
    const char* path;
    std::function<void()> arrange;
    std::string pendingAfter;
  } paths[] = {
      {"answered", [] {}, ""},
      {"the method throws", [&] { jni.methodThrows = true; },
       "java.lang.IllegalStateException: Exception in "},
      {"an exception was already pending", [&] { jni.throwPending("java.lang.Error: first"); },
       "java.lang.Error: first"},
      {"the method is missing", [&] { jni.missingMethods = {"*"}; }, ""},
      {"the class is missing", [&] { jni.classMissing = true; }, ""},
  };
  for (const Member& m : allMembers()) {
    for (const auto& path : paths) {
      SCOPED_TRACE(std::string(m.name) + ", " + path.path);
      jni.methodThrows = false;
      jni.classMissing = false;
      jni.missingMethods.clear();
      path.arrange();
      if (jni.missingMethods.count("*")) jni.missingMethods = {m.javaMethod};
      m.call();
      EXPECT_THAT(jni.liveLocalRefs(), IsEmpty());
      EXPECT_THAT(jni.callsWhilePending, IsEmpty());
      EXPECT_EQ(jni.pendingException().substr(0, path.pendingAfter.size()), path.pendingAfter);
      if (path.pendingAfter.empty()) {
        EXPECT_EQ(jni.pendingException(), "");
      }
      jni.throwPending("");
      jni.callsWhilePending.clear();
    }
  }
}

// Each reference is made at its step and deleted by name at its step: the host class first,
// then the arguments' references, the last made first. getLocalizedString makes its array (and
// the String class) before the key.
TEST_F(FakeJniTest, CallRunsTheSequenceInItsOrder) {
  jni.stringResult = u"text";
  const struct {
    const char* call;
    std::function<void()> run;
    std::vector<std::string> trace;
  } calls[] = {
      {"sendMove",
       [] { BCBindingsJNI::jniSendMove("a", "b"); },
       {"GetEnv", "AttachCurrentThread", "ExceptionCheck",
        "FindClass com/tovik/bcframework/jni/BCBindings",
        "GetStaticMethodID sendMove (Ljava/lang/String;Ljava/lang/String;)V", "NewStringUTF a",
        "NewStringUTF b", R"(CallStaticVoidMethod sendMove("a","b"))", "ExceptionOccurred",
        "DeleteLocalRef class com/tovik/bcframework/jni/BCBindings", R"(DeleteLocalRef "b")",
        R"(DeleteLocalRef "a")"}},
      {"getLocalizedString",
       [] { BramblecoveBindingsC::getLocalizedString("k", "a", "b", nullptr); },
       {"GetEnv",
        "AttachCurrentThread",
        "ExceptionCheck",
        "FindClass com/tovik/bcframework/jni/BCBindings",
        "GetStaticMethodID getLocalizedString "
        "(Ljava/lang/String;[Ljava/lang/String;)Ljava/lang/String;",
        "FindClass java/lang/String",
        "NewObjectArray 2",
        "NewStringUTF a",
        "SetObjectArrayElement",
        R"(DeleteLocalRef "a")",
        "NewStringUTF b",
        "SetObjectArrayElement",
        R"(DeleteLocalRef "b")",
        "NewStringUTF k",
        R"(CallStaticObjectMethod getLocalizedString("k",["a","b"]))",
        "ExceptionOccurred",
        "DeleteLocalRef class com/tovik/bcframework/jni/BCBindings",
        R"(DeleteLocalRef "k")",
        R"(DeleteLocalRef ["a","b"])",
        "DeleteLocalRef class java/lang/String",
        "GetStringLength",
        "GetStringRegion",
        R"(DeleteLocalRef "text")"}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    jni.trace.clear();
    c.run();
    EXPECT_THAT(jni.trace, ElementsAreArray(c.trace));
  }
}

TEST_F(FakeJniTest, StringThatCannotBeMadeSkipsTheCallAndIsHandedOver) {
  jni.stringsFail = true;
  BCBindingsJNI::jniSendMove("a", "b");
  BCBindingsJNI::jniTrackCount("a", "", "c", "d", "e", "f", "g", "h", 1);
  BramblecoveBindingsC::getLocalizedString("k", "a", nullptr);
  for (const std::string& call : jni.trace) EXPECT_EQ(call.find("CallStatic"), std::string::npos);
  EXPECT_THAT(jni.liveLocalRefs(), IsEmpty());
  EXPECT_THAT(jni.callsWhilePending, IsEmpty());
  EXPECT_EQ(jni.pendingException(), "java.lang.IllegalStateException: Exception in BCBindingsJNI.");
}

// The test helpers' layer says so when Java was not called: the row's failure line, and -1 from
// a 64-bit row, not the success line and the value of a call that never happened.
TEST_F(FakeJniTest, HelperCallWhoseStringCannotBeMadeLogsItsFailureLine) {
  bctest::AndroidLogCapture log;
  jni.stringsFail = true;
  jni.longResult = 7;
  EXPECT_EQ(BramblecoveBindingsC_TestHelpersJNI::jniCreateMockUser("testUser", 99), -1);
  BramblecoveBindingsC_TestHelpersJNI::jniSendMockChatMessage("hi");
  EXPECT_EQ(jni.pendingException(),
            "java.lang.IllegalStateException: Exception in BramblecoveBindingsC+TestHelpersJNI.");
  jni.throwPending("");
  // A row without texts is not concerned.
  EXPECT_EQ(BramblecoveBindingsC_TestHelpersJNI::jniCreateMockGame(1, 2, 3, 4), 7);
  EXPECT_THAT(log.take(), ElementsAre("D/JNI: Failed to call createMockUser method",
                                      "D/JNI: Failed to call sendMockChatMessage method",
                                      "D/JNI: jniCreateMockGame 7"));
  EXPECT_THAT(jni.liveLocalRefs(), IsEmpty());
}

// Our own allocations can fail inside a call (a text to convert for Java, or Java's answer to
// convert back): the C++ exception leaves the call with every reference deleted, and an
// exception that was pending before the call is raised again.
TEST_F(FakeJniTest, AnAllocationFailureInsideACallReleasesEverythingAndKeepsTheFirstException) {
  const std::string hugeText(1 << 22, '\xe9');  // not ASCII: converted to UTF-16 by us
  // Lone surrogates come back as three bytes each, so our copy outgrows the fake Java side's
  // (two bytes a unit), and only ours fails.
  jni.stringResult = std::u16string(1 << 20, u'\xd800');
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"an argument", [&] { BCBindingsJNI::jniSendMove("a", hugeText); }},
      {"a text of the array",
       [&] { BramblecoveBindingsC::getLocalizedString("k", hugeText.c_str(), nullptr); }},
      {"the result", [] { BCBindingsJNI::jniGetGameData(); }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    jni.throwPending("java.lang.Error: first");
    bool threw = false;
    try {
      bctest::FailLargeAllocations failing(3 << 20);
      call();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_THAT(jni.liveLocalRefs(), IsEmpty());
    EXPECT_THAT(jni.callsWhilePending, IsEmpty());
    EXPECT_EQ(jni.pendingException(), "java.lang.Error: first");
    jni.throwPending("");
  }
}

TEST_F(FakeJniTest, AnyNonZeroJavaBooleanIsTrue) {
  for (jboolean answer : {0, 1, 2, 255}) {
    SCOPED_TRACE(static_cast<int>(answer));
    jni.booleanResult = answer;
    EXPECT_EQ(BCBindingsJNI::jniIsGameOver(), answer) << "the layer passes the value on";
    EXPECT_EQ(BramblecoveBindingsC::isGameOver(), answer != 0);
    EXPECT_EQ(BramblecoveBindingsC::isGameWon(), answer != 0);
    EXPECT_EQ(BramblecoveBindingsC::showAd(true), answer != 0);
  }
}

TEST_F(FakeJniTest, WithoutAVmEveryMemberGivesItsDefaultAndTouchesNothing) {
  BCBindingsJNI::setJavaVM(nullptr);
  BramblecoveBindingsC_TestHelpersJNI::setJavaVM(nullptr);
  const std::map<std::string, std::string> defaults{
      {"Long", "-1"},  {"Seed", "0"},  {"Int", "-1"}, {"Boolean", "0"},
      {"Float", "-1"}, {"String", ""}, {"Void", ""}};
  for (const Member& m : allMembers()) {
    SCOPED_TRACE(m.name);
    std::string result = m.call();
    if (!std::string(m.family).empty()) {
      EXPECT_EQ(result, defaults.at(m.family));
    }
  }
  EXPECT_EQ(BCBindingsJNI::jniGetCanvasHeight(), -1.0f);
  EXPECT_THAT(jni.trace, IsEmpty());
}

}  // namespace
