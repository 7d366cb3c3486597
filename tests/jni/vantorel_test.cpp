#include "jni/vantorel.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "jnikit/text.h"
#include "tests/support/android_log_capture.h"
#include "tests/support/jvm.h"

namespace {

// Dotted, the form a class loader takes; the FindClass calls in these tests need the same name
// with slashes.
constexpr const char* kJniClass = "com.tovik.vantorel2.jni.JNI";

// The caller owns the returned global reference and must delete it; the local references made on
// the way are released here.
jobject newActivity() {
  JNIEnv* env = bctest::env();
  jclass cls = env->FindClass("standin/Activity");
  jobject activity = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
  EXPECT_FALSE(env->ExceptionCheck());
  jobject global = env->NewGlobalRef(activity);
  env->DeleteLocalRef(activity);
  env->DeleteLocalRef(cls);
  return global;
}

// The activity of the first onCreate: every test of a process sees the same set-up.
jobject firstActivity() {
  // Created on first use, when the VM is already up, and held until the process ends, so later
  // tests can still compare against it.
  static const jobject activity = newActivity();
  return activity;
}

// Other threads may be counted too, so compare a count with an earlier one instead of expecting a
// fixed number.
jint activeJavaThreads() {
  JNIEnv* env = bctest::env();
  jclass thread = env->FindClass("java/lang/Thread");
  jint count = env->CallStaticIntMethod(thread, env->GetStaticMethodID(thread, "activeCount", "()I"));
  EXPECT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(thread);
  return count;
}

class VantorelTest : public bctest::JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    vantorel::onCreate(bctest::vm(), firstActivity());
    vantorel::onResume(firstActivity());
    // The capture is already running during set-up, so lines from the two calls above are dropped;
    // a test then sees only what it caused itself.
    log.clear();
  }
  JNIEnv* env() { return bctest::env(); }
  // The log's lines so far, each as "tag: message" and a line break.
  std::string logged() {
    std::string text;
    // Cuts the first two characters off each captured line; substr would throw on a line shorter
    // than that.
    for (const std::string& line : log.take()) text += line.substr(2) + "\n";
    return text;
  }
  bctest::AndroidLogCapture log;
  // Compares the objects, not the references: two different references to one object are the same
  // here, and so are two nulls.
  bool same(jobject a, jobject b) { return env()->IsSameObject(a, b); }
  // The VM's descriptions of the exceptions that vantorel described and cleared: one per
  // exception, and nothing else.
  void expectDescribed(int exceptions) {
    // For 2 the expected text is the prefix twice in a row with no separator; for 0 the output
    // must be empty.
    std::string expected;
    for (int i = 0; i < exceptions; ++i) expected += "Exception in thread \"main\" ";
    EXPECT_EQ(bctest::takeVmOutput(), expected);
  }
};

TEST_F(VantorelTest, OnCreateKeepsTheActivityItsContextAndClassLoader) {
  jobject activity = vantorel::getActivity();
  jobject application = vantorel::getApplication();
  jobject loader = vantorel::getClassLoader();
  EXPECT_TRUE(same(activity, firstActivity()));
  ASSERT_NE(application, nullptr);
  EXPECT_FALSE(same(application, activity));  // the activity's own application context
  jclass context = env()->FindClass("android/content/Context");
  EXPECT_TRUE(env()->IsInstanceOf(application, context));
  env()->DeleteLocalRef(context);
  EXPECT_NE(loader, nullptr);
  EXPECT_EQ(env()->GetObjectRefType(activity), JNIGlobalRefType);

  jobject other = newActivity();
  vantorel::onCreate(bctest::vm(), other);
  // Compared as pointers, not with same(): the very same reference must survive, not a new one to
  // an equal object.
  EXPECT_EQ(vantorel::getActivity(), activity) << "a second onCreate changes nothing";
  EXPECT_EQ(vantorel::getApplication(), application);
  EXPECT_EQ(vantorel::getClassLoader(), loader);
  env()->DeleteGlobalRef(other);
}

TEST_F(VantorelTest, ResumeAndDestroyTrackTheCurrentActivity) {
  jobject first = vantorel::getActivity();
  vantorel::onResume(firstActivity());
  EXPECT_EQ(vantorel::getActivity(), first) << "resuming the current activity keeps its reference";

  jobject second = newActivity();
  vantorel::onResume(second);
  EXPECT_TRUE(same(vantorel::getActivity(), second));
  vantorel::onDestroy(firstActivity());
  EXPECT_TRUE(same(vantorel::getActivity(), second)) << "an old activity does not drop its successor";
  vantorel::onDestroy(second);
  EXPECT_EQ(vantorel::getActivity(), nullptr);
  // Destroying again with no current activity must do no harm. The argument is still valid because
  // this test holds its own global reference until the end.
  vantorel::onDestroy(second);
  EXPECT_EQ(vantorel::getActivity(), nullptr);

  vantorel::onResume(firstActivity());
  EXPECT_TRUE(same(vantorel::getActivity(), firstActivity()));
  env()->DeleteGlobalRef(second);
}

TEST_F(VantorelTest, GetClassLoadsThroughTheActivitysLoader) {
  jclass found = nullptr;
  ASSERT_TRUE(vantorel::getClass(env(), found, kJniClass));
  EXPECT_EQ(env()->GetObjectRefType(found), JNIGlobalRefType) << "the caller owns a global reference";
  jclass direct = env()->FindClass("com/tovik/vantorel2/jni/JNI");
  EXPECT_TRUE(same(found, direct));
  env()->DeleteLocalRef(direct);
  env()->DeleteGlobalRef(found);

  // The reference is already deleted, so it serves only as a non-null marker to compare with and
  // must not be used as a class.
  jclass untouched = found;
  EXPECT_FALSE(vantorel::getClass(env(), untouched, "com.tovik.vantorel2.jni.Missing"));
  EXPECT_EQ(untouched, found) << "out is left as it was";
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_EQ(logged(), "vantorel: Unable to Find Class com.tovik.vantorel2.jni.Missing\n");
  expectDescribed(1);
}

TEST_F(VantorelTest, MethodLookupsReportFailureWithNothingPending) {
  jclass cls = nullptr;
  ASSERT_TRUE(vantorel::getClass(env(), cls, kJniClass));
  jmethodID id = nullptr;
  EXPECT_TRUE(vantorel::getStaticMethod(env(), cls, id, "echo", "(Ljava/lang/String;)Ljava/lang/String;"));
  EXPECT_NE(id, nullptr);
  // The name exists but not with this signature. Unlike getClass, a failed method lookup resets
  // its output: the id found above becomes null.
  EXPECT_FALSE(vantorel::getStaticMethod(env(), cls, id, "echo", "()V"));
  EXPECT_EQ(id, nullptr);
  EXPECT_FALSE(vantorel::getMethod(env(), cls, id, "echo", "(Ljava/lang/String;)Ljava/lang/String;"))
      << "a static method is no instance method";
  EXPECT_EQ(id, nullptr);
  jclass activityClass = env()->GetObjectClass(firstActivity());
  EXPECT_TRUE(vantorel::getMethod(env(), activityClass, id, "getClassLoader", "()Ljava/lang/ClassLoader;"));
  EXPECT_NE(id, nullptr);
  env()->DeleteLocalRef(activityClass);
  EXPECT_FALSE(env()->ExceptionCheck());
  // One line for each of the two failed lookups; the successful ones log nothing.
  EXPECT_EQ(logged(), "vantorel: Unable to GetStaticMethodId echo\nvantorel: Unable to GetMethodId echo\n");
  expectDescribed(2);
  env()->DeleteGlobalRef(cls);
}

// Bound as a static native method, hence the class as second parameter; the types must match the
// "(I)I" given at registration.
jint JNICALL twice(JNIEnv*, jclass, jint value) { return 2 * value; }

TEST_F(VantorelTest, RegisterNativeBindsOneMethod) {
  jclass cls = nullptr;
  ASSERT_TRUE(vantorel::getClass(env(), cls, kJniClass));
  // The class has no native method of this name to bind, so registration fails and leaves the
  // class usable for the next attempt.
  EXPECT_FALSE(vantorel::registerNative(env(), cls, "thrice", "(I)I", reinterpret_cast<void*>(twice)));
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_EQ(logged(), "vantorel: Unable to RegisterNatives thrice\n");
  expectDescribed(1);
  ASSERT_TRUE(vantorel::registerNative(env(), cls, "twice", "(I)I", reinterpret_cast<void*>(twice)));
  // Goes into Java and back out to the function above: 21 comes back as 42.
  jint result = env()->CallStaticIntMethod(cls, env()->GetStaticMethodID(cls, "callTwice", "(I)I"), 21);
  EXPECT_FALSE(env()->ExceptionCheck());
  EXPECT_EQ(result, 42);
  env()->DeleteGlobalRef(cls);
}

TEST_F(VantorelTest, FetchStringGivesTheResultOrTheEmptyText) {
  struct Case {
    const char* className;
    const char* method;
    const char* argument;  // null: the form without an argument
    const char* expected;
    int described;  // exceptions described and cleared on the way
  };
  const Case cases[] = {
      {kJniClass, "version", nullptr, "vantorel 2 \xF0\x9F\x8C\xBF", 0},
      {kJniClass, "echo", "a \xF0\x9F\x98\x80 b", "echo a \xF0\x9F\x98\x80 b", 0},
      {kJniClass, "echo", "", "echo ", 0},
      {kJniClass, "nothing", nullptr, "", 0},  // returns null
      {kJniClass, "fails", nullptr, "", 1},    // throws
      {kJniClass, "version", "x", "", 1},      // no such signature
      {kJniClass, "missing", nullptr, "", 1},
      {"com.tovik.vantorel2.jni.Missing", "version", nullptr, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "." + c.method);
    std::string result = c.argument ? vantorel::fetchString(c.className, c.method, c.argument)
                                    : vantorel::fetchString(c.className, c.method);
    EXPECT_EQ(result, c.expected);
    EXPECT_FALSE(env()->ExceptionCheck());
    expectDescribed(c.described);
  }
  // The form with an argument and a null one: the argument cannot be had, so nothing is called
  // (not the form without an argument either).
  for (const char* method : {"version", "echo"}) {
    SCOPED_TRACE(std::string(method) + " with a null argument");
    EXPECT_EQ(vantorel::fetchString(kJniClass, method, nullptr), "");
    expectDescribed(0);
  }
}

TEST_F(VantorelTest, ANativeThreadItAttachedIsDetachedAtExit) {
  const jint before = activeJavaThreads();
  std::promise<bool> attached;
  std::promise<void> done;
  std::thread native([&] {
    JNIEnv* threadEnv = vantorel::getJNIEnv();
    // The second call must find the attachment made by the first and return the same environment.
    attached.set_value(threadEnv != nullptr && vantorel::getJNIEnv() == threadEnv);
    // Holds the thread alive while the main thread counts; otherwise it could end and detach
    // before the count is taken.
    done.get_future().wait();
  });
  EXPECT_TRUE(attached.get_future().get());
  EXPECT_EQ(activeJavaThreads(), before + 1);
  done.set_value();
  // Joining before the count makes sure the thread's exit work, the detaching included, has
  // finished.
  native.join();
  EXPECT_EQ(activeJavaThreads(), before) << "the thread left the VM when it ended";
}

TEST_F(VantorelTest, AJavaThreadKeepsItsAttachment) {
  std::string caught = bctest::runOnNewJavaThread([] {
    JNIEnv* threadEnv = vantorel::getJNIEnv();
    // A failed assertion leaves only this lambda; the test itself goes on to the check below.
    ASSERT_NE(threadEnv, nullptr);
    EXPECT_EQ(vantorel::fetchString(kJniClass, "echo", "from Java"), "echo from Java");
  });
  EXPECT_EQ(caught, "");
}

// Runs in a process of its own, before anything called onCreate.
TEST(VantorelBeforeCreate, NothingIsSetAndNothingAttaches) {
  EXPECT_EQ(vantorel::getJNIEnv(), nullptr);
  EXPECT_EQ(vantorel::getActivity(), nullptr);
  EXPECT_EQ(vantorel::getApplication(), nullptr);
  EXPECT_EQ(vantorel::getClassLoader(), nullptr);
  EXPECT_EQ(vantorel::fetchString(kJniClass, "version"), "");
  vantorel::onResume(nullptr);
  // A call without a VM must not use up the one-time set-up, which the successful onCreate further
  // down proves.
  vantorel::onCreate(nullptr, nullptr);
  EXPECT_EQ(vantorel::getJNIEnv(), nullptr) << "onCreate without a VM sets nothing";
  jclass out = nullptr;
  // The environment passed in is valid, so the failure comes from the class loader that is not set
  // yet.
  EXPECT_FALSE(vantorel::getClass(bctest::env(), out, kJniClass));

  jobject activity = newActivity();
  vantorel::onCreate(bctest::vm(), activity);
  EXPECT_EQ(vantorel::getJNIEnv(), bctest::env()) << "a later onCreate still sets up";
  EXPECT_EQ(vantorel::fetchString(kJniClass, "version"), "vantorel 2 \xF0\x9F\x8C\xBF");
  bctest::env()->DeleteGlobalRef(activity);
}

}  // namespace
