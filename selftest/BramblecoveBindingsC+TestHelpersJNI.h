// The self-test's host-call layer: the twin of BCBindingsJNI, aimed at the Java class
// "com/tovik/example/test/BramblecoveBindingsC_TestHelpers". It keeps its own VM pointer, writes
// its lookups and calls to the Android log under the tag "JNI", and leaves an
// IllegalStateException "Exception in BramblecoveBindingsC+TestHelpersJNI." pending when a Java
// method throws.
#pragma once

#include <jni.h>

#include "jnikit/host_types.h"
#include "selftest/test_helper_operations.h"

class BC_EXPORT BramblecoveBindingsC_TestHelpersJNI {
 public:
  static void setJavaVM(JavaVM* vm);

#define BC_DECLARE_HELPER_MEMBER(F, operation, member, successLine, failureLine, ...) \
  static BC_JNI_RESULT(F) member(BC_PARAMS(BC_JNI_PARAM, __VA_ARGS__));
  BC_TEST_HELPER_OPERATIONS(BC_DECLARE_HELPER_MEMBER)
#undef BC_DECLARE_HELPER_MEMBER
};
