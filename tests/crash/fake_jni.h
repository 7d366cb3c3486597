// Sets the crash reporter up through a JNI environment of our own, with the two functions
// set-up uses (GetStringUTFChars and ReleaseStringUTFChars); a jstring is a C string.
#pragma once

#include <jni.h>

#include "crash/reporter.h"

namespace crashtest {

// How many times set-up released the directory text it took.
inline int& releasedStrings() {
  static int count = 0;
  return count;
}

// Runs the JNI entry with `directory` (null passes a null jstring).
inline void setUpWithFakeJni(const char* directory) {
  static JNINativeInterface_ functions = [] {
    JNINativeInterface_ table{};
    table.GetStringUTFChars = [](JNIEnv*, jstring string, jboolean* isCopy) {
      if (isCopy != nullptr) *isCopy = JNI_FALSE;
      return reinterpret_cast<const char*>(string);
    };
    table.ReleaseStringUTFChars = [](JNIEnv*, jstring string, const char* chars) {
      if (chars == reinterpret_cast<const char*>(string)) ++releasedStrings();
    };
    return table;
  }();
  JNIEnv env{};
  env.functions = &functions;
  jstring path = reinterpret_cast<jstring>(const_cast<char*>(directory));
  Java_com_tovik_pellmora_app_PBCApplication_setupNativeCrashDetection(&env, nullptr, path);
}

}  // namespace crashtest
