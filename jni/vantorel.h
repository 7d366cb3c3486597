// JNI helpers around an activity: thread environments, the activity's application context and
// class loader, class loading through that loader, method lookup, native registration and
// static String calls. Nothing in this library calls them; code that embeds the library does,
// after `onCreate`. The namespace keeps its own VM pointer and shares no state with the other
// JNI layers.
#pragma once

#include <jni.h>

#include <string>

namespace vantorel {

// One-time set-up from the activity; later calls change nothing. A null VM or activity, or a
// thread that cannot get an environment, leaves everything unset for a later call.
BC_EXPORT void onCreate(JavaVM* vm, jobject activity);
// Makes `activity` the current activity (no change when it is that already).
BC_EXPORT void onResume(jobject activity);
// Drops the current activity when it is `activity`.
BC_EXPORT void onDestroy(jobject activity);

// The calling thread's environment, attaching the thread if it is not attached; a thread
// attached here is detached when it exits. Null before `onCreate` and when the attach fails.
BC_EXPORT JNIEnv* getJNIEnv();

// The stored global references; the caller gets no reference of its own.
BC_EXPORT jobject getApplication();
BC_EXPORT jobject getActivity();
BC_EXPORT jobject getClassLoader();

// A new global reference to `obj`; the local reference `obj` is deleted.
BC_EXPORT jobject localToGlobal(JNIEnv* env, jobject obj);

// True when a Java exception was pending: it is described and cleared, and the message logged.
BC_EXPORT bool checkException(JNIEnv* env, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

BC_EXPORT bool registerNative(JNIEnv* env, jclass cls, const char* name, const char* signature,
                              void* function);

// Loads the class with the dotted name through the activity's class loader. On success `out`
// holds a new global reference that the caller owns; on failure `out` is left as it was.
BC_EXPORT bool getClass(JNIEnv* env, jclass& out, const char* name);

BC_EXPORT bool getMethod(JNIEnv* env, jclass cls, jmethodID& out, const char* name,
                         const char* signature);
BC_EXPORT bool getStaticMethod(JNIEnv* env, jclass cls, jmethodID& out, const char* name,
                               const char* signature);

// The result of a static String method of the class with the dotted name, as UTF-8. The empty
// string when the class, the method or the argument cannot be had, when the method throws (the
// exception is described and cleared) or returns null.
BC_EXPORT std::string fetchString(const char* className, const char* methodName);
BC_EXPORT std::string fetchString(const char* className, const char* methodName,
                                  const char* argument);

}  // namespace vantorel
