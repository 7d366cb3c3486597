// vantorel on a JNI of the test's own, for what the real VM does not report: every local
// reference that a helper makes, or takes over from its caller, is deleted before it returns,
// on every path, and no JNI function but the exception and release functions runs while an
// exception is pending.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "jni/vantorel.h"
#include "tests/support/fake_jni.h"

namespace {

using testing::IsEmpty;

class VantorelRefsTest : public testing::Test {
 protected:
  // vantorel sets itself up once per process: on this fake, with an activity of its own.
  static void SetUpTestSuite() {
    jni = new bctest::FakeJni;
    vantorel::onCreate(jni->vm(), jni->newObject());
  }
  void SetUp() override {
    jni->methodThrows = false;
    jni->nullString = false;
    jni->missingMethods.clear();
    jni->throwingMethods.clear();
    jni->nullMethods.clear();
    jni->stringResult = u"answer";
  }
  static bctest::FakeJni* jni;
};
bctest::FakeJni* VantorelRefsTest::jni = nullptr;

TEST_F(VantorelRefsTest, SetUpKeepsGlobalsOnly) {
  EXPECT_NE(vantorel::getApplication(), nullptr);
  EXPECT_NE(vantorel::getClassLoader(), nullptr);
  EXPECT_THAT(jni->liveLocalRefs(), IsEmpty());
  EXPECT_THAT(jni->callsWhilePending, IsEmpty());
}

TEST_F(VantorelRefsTest, LocalToGlobalDeletesTheLocalReference) {
  JNIEnv* env = jni->env();
  jobject local = env->NewStringUTF("x");
  jobject global = vantorel::localToGlobal(env, local);
  EXPECT_NE(global, nullptr);
  EXPECT_NE(global, local);
  EXPECT_THAT(jni->liveLocalRefs(), IsEmpty());
  EXPECT_TRUE(env->IsSameObject(global, global));
  env->DeleteGlobalRef(global);
  EXPECT_EQ(vantorel::localToGlobal(env, nullptr), nullptr);
}

// The current activity is one global reference, whichever activity it is: a resume with
// another activity deletes the reference to the one before.
TEST_F(VantorelRefsTest, TheCurrentActivityIsOneGlobalReference) {
  JNIEnv* env = jni->env();
  jobject first = jni->newObject(), second = jni->newObject();
  vantorel::onResume(first);
  const size_t globals = jni->liveGlobalRefs().size();
  for (jobject activity : {second, first, first, second}) {
    vantorel::onResume(activity);
    EXPECT_TRUE(env->IsSameObject(vantorel::getActivity(), activity));
    EXPECT_EQ(jni->liveGlobalRefs().size(), globals);
  }
  vantorel::onDestroy(second);
  EXPECT_EQ(vantorel::getActivity(), nullptr);
  EXPECT_EQ(jni->liveGlobalRefs().size(), globals - 1);
  env->DeleteGlobalRef(first);
  env->DeleteGlobalRef(second);
}

TEST_F(VantorelRefsTest, EveryHelperLeavesNoLocalReferenceOnEveryPath) {
  JNIEnv* env = jni->env();
  const struct {
    const char* helper;
    std::function<void()> call;
  } helpers[] = {
      {"getClass", [&] {
         jclass found = nullptr;
         if (vantorel::getClass(env, found, "com.tovik.vantorel2.jni.JNI")) env->DeleteGlobalRef(found);
       }},
      {"fetchString", [] { vantorel::fetchString("com.tovik.vantorel2.jni.JNI", "version"); }},
      {"fetchString with an argument",
       [] { vantorel::fetchString("com.tovik.vantorel2.jni.JNI", "echo", "a \xF0\x9F\x98\x80"); }},
      {"onResume of another activity", [&] {
         jobject other = jni->newObject();
         vantorel::onResume(other);
         vantorel::onDestroy(other);
         env->DeleteGlobalRef(other);
       }},
  };
  const struct {
    const char* path;
    std::function<void()> arrange;
  } paths[] = {
      {"answered", [] {}},
      {"the class loader throws", [] { jni->throwingMethods = {"loadClass"}; }},
      {"the class is not found", [] { jni->nullMethods = {"loadClass"}; }},
      {"the method is missing", [] { jni->missingMethods = {"version", "echo"}; }},
      {"the method throws", [] { jni->throwingMethods = {"version", "echo"}; }},
      {"the method answers null", [] { jni->nullMethods = {"version", "echo"}; }},
      {"every Java call throws", [] { jni->methodThrows = true; }},
  };
  for (const auto& helper : helpers) {
    for (const auto& path : paths) {
      SCOPED_TRACE(std::string(helper.helper) + ", " + path.path);
      SetUp();
      path.arrange();
      helper.call();
      EXPECT_THAT(jni->liveLocalRefs(), IsEmpty());
      EXPECT_THAT(jni->callsWhilePending, IsEmpty());
      EXPECT_EQ(jni->pendingException(), "");
      jni->callsWhilePending.clear();
    }
  }
}

}  // namespace
