// A JavaVM and JNIEnv of the test's own, for what a real VM cannot show: which local
// references a call leaves behind, which JNI function ran while an exception was pending, and a
// Java boolean other than 0 or 1. It implements only the functions the host-call layers use;
// any other is a null pointer in its table.
#pragma once

#include <jni.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bctest {

class FakeJni {
 public:
  FakeJni();
  ~FakeJni();
  FakeJni(const FakeJni&) = delete;
  FakeJni& operator=(const FakeJni&) = delete;

  JavaVM* vm() { return &m_vm; }
  JNIEnv* env();
  // A Java object of the fake Java side (an activity, say), as a global reference.
  jobject newObject();

  // How the fake Java side behaves.
  bool classMissing = false;
  std::set<std::string> missingMethods;
  bool methodThrows = false;  // every Java call throws
  std::set<std::string> throwingMethods;  // these throw
  std::set<std::string> nullMethods;      // these answer null
  bool stringsFail = false;   // no Java string can be made (the VM is out of memory)
  jlong longResult = 0;
  jint intResult = 0;
  jboolean booleanResult = 0;
  jfloat floatResult = 0;
  bool nullString = false;
  std::u16string stringResult;
  // Java code that runs inside every Java method call, once the call is recorded: a host that
  // calls back into the library from its method. Empty: none.
  std::function<void(const std::string& method)> onJavaCall;
  // Whether `trace` is kept (long runs turn it off).
  bool keepTrace = true;

  // Makes an exception pending, as an earlier call would have left it.
  void throwPending(const std::string& name);

  // What happened: every JNI function called ("FindClass com/...", "CallStaticVoidMethod
  // sendMove(\"a\",\"b\")", "DeleteLocalRef \"a\"", "DeleteLocalRef class java/lang/String",
  // "DeleteLocalRef [\"a\",null]", ...), the local and global references still alive, the pending exception's
  // name ("" when none), and every function other than the exception and release functions
  // that was called while an exception was pending.
  std::vector<std::string> trace;
  std::set<jobject> liveLocalRefs() const;
  std::set<jobject> liveGlobalRefs() const;
  std::string pendingException() const;
  std::vector<std::string> callsWhilePending;

  struct Impl;

 private:
  JNIInvokeInterface_ m_invoke{};
  JavaVM m_vm{};
  JNINativeInterface_ m_functions{};
  JNIEnv m_env{};
};

}  // namespace bctest
