// The bridge's host-call layer: one function per static method of the Java host class
// "com/tovik/bcframework/jni/BCBindings". Each makes exactly one call of its method and turns the
// result into a native value; when the method cannot be reached it returns its family's fixed
// default, and when it throws, an IllegalStateException "Exception in BCBindingsJNI." is left
// pending for the Java caller of the running native entry. Only the VM pointer is kept.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <string>

#include "bridge/host_operations.h"
#include "jnikit/host_types.h"

class BC_EXPORT BCBindingsJNI {
 public:
  // Stores the VM; the load entry calls it once, before any other member runs.
  static void setJavaVM(JavaVM* vm);

#define BC_DECLARE_JNI_MEMBER(F, operation, member, definition, ...) \
  static BC_JNI_RESULT(F) member(BC_PARAMS(BC_JNI_PARAM, __VA_ARGS__));
  BC_HOST_OPERATIONS(BC_DECLARE_JNI_MEMBER)
#undef BC_DECLARE_JNI_MEMBER

  // "getLocalizedString": the key and up to ten texts from `texts`, a list of const char*
  // ended by a null pointer. Texts after the tenth are never read.
  static std::string jniGetLocalizedString(const std::string& key, va_list texts);
};
