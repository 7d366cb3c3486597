// The Java side's way to run the self-test: BCBindings.nativeRunAllTests(), bound by this name.
#include <android/log.h>
#include <jni.h>

#include "jnikit/entry.h"
#include "selftest/BramblecoveBindingsCUnitTests.h"

extern "C" JNIEXPORT jboolean JNICALL
Java_com_tovik_bcframework_jni_BCBindings_nativeRunAllTests(JNIEnv* env, jclass) {
  return bc::jni::guardEntry(env, {"JNI", "nativeRunAllTests"}, jboolean{JNI_FALSE}, [] {
    __android_log_print(ANDROID_LOG_DEBUG, "JNI", "Unit tests started");
    return BramblecoveBindingsCUnitTests::runAllTests() ? JNI_TRUE : JNI_FALSE;
  });
}
