// The lookup of one static method of a layer's Java class, made afresh for every call, and the
// check after every Java call.
#pragma once

#include <jni.h>

#include "jnikit/refs.h"

namespace bc::jni {

// One lookup's result. It lives on the stack of the call that made it, and what it still holds
// is released when it goes: the held exception raised again, then a class reference that a call
// leaving early did not take over (DeleteLocalRef may run with an exception pending).
struct StaticMethodRef {
  JNIEnv* env = nullptr;
  LocalRef<jclass> classRef;
  jmethodID methodId = nullptr;
  HeldException heldException;
};

// Log lines of a layer's lookup (the bridge has none). Formats take the class or method name.
struct LookupLines {
  const char* tag;
  const char* getEnvFailed;
  const char* attachFailed;
  const char* classMissing;
  const char* methodMissing;
};

// What a layer points the shared code at.
struct HostClass {
  JavaVM* const* vm;  // the layer's own VM pointer, set at load
  const char* className;
  const char* exceptionText;
  const LookupLines* lines;  // null: the lookup writes no log lines
};

// Fills `ref` and returns true, or returns false with `ref` holding at most the exception that
// was pending before (raised again when `ref` goes). A missing class or method leaves nothing
// pending and no reference behind.
bool findStaticMethod(const HostClass& host, StaticMethodRef& ref, const char* method,
                      const char* signature);

// After every Java call: a thrown exception is described and cleared, and an
// IllegalStateException with the layer's text is left pending in its place.
void handOverThrown(const HostClass& host, JNIEnv* env, jthrowable thrown);
inline void checkJavaException(const HostClass& host, JNIEnv* env) {
  if (jthrowable thrown = env->ExceptionOccurred()) handOverThrown(host, env, thrown);
}

}  // namespace bc::jni
