// The JVM that a test program runs our Java stand-ins in: one per process, created before the
// first test under -Xcheck:jni, with our library loaded through System.load so that the VM runs
// its load entry. BC_TEST_JVM_CONFIG names a file of "key=value" lines (bc_jvm_run writes it):
// "classpath", "library", any number of "option" lines for further JVM options, and
// "checkjni=off" for benchmarks, which must not measure the checker.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace bctest {

// Test programs get the VM from the test environment; other programs (benchmarks) start and stop
// it themselves.
void startJvm();
void stopJvm();

JavaVM* vm();
// The main thread's environment (the thread that created the VM).
JNIEnv* env();
// The calling thread's environment: a Java thread's, or the main thread's.
JNIEnv* currentEnv();

// What the VM printed through its vfprintf hook since the last take: the JNI checker's warnings
// among others.
std::string takeVmOutput();

// Fails the test when the JNI checker warned during it, or when it left a Java exception pending
// on the main thread.
class JvmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The programmable Java host (standin.Host), called on the calling thread.
namespace host {
void reset();
void setLong(const char* method, jlong value);
void setInt(const char* method, jint value);
void setBoolean(const char* method, bool value);
void setFloat(const char* method, jfloat value);
void setString(const char* method, const char* value);  // null: the method returns null
// A Java string made from UTF-16 units, independently of the library's conversions.
void setStringUtf16(const char* method, const std::u16string& units);
void setThrows(const char* method);
// Makes the method call back into the script host's Java entries while it runs: "reset",
// "cleanup", "start", "evaluate:<text>" or "run:<path>" (standin.Host.setCallBack).
void setCallBack(const char* method, const char* action);
// The recorded calls since the last reset or take, e.g. "trackCount(\"a\",null,false,3)".
std::vector<std::string> takeCalls();
// System.err capture: what the VM's exception descriptions print.
void captureErr();
std::string takeErr();
}  // namespace host

// Runs `task` inside a native method called from Java (standin.Driver.run) and returns what
// the Java caller then caught, "class: message", or "" when nothing was thrown.
std::string runInJava(const std::function<void()>& task);
// The same on a new Java thread.
std::string runOnNewJavaThread(const std::function<void()>& task);

// A task on a Java thread of its own, from the constructor to the join: a new Java thread of
// `stackSize` bytes (0: the VM's default) named `name`. Made and joined on the main thread; the
// destructor joins a thread not joined yet.
class JavaThread {
 public:
  JavaThread(std::function<void()> task, jlong stackSize, const char* name);
  ~JavaThread();
  JavaThread(const JavaThread&) = delete;
  JavaThread& operator=(const JavaThread&) = delete;
  // What the task's Java caller caught, "class: message", or "".
  std::string join();

 private:
  std::function<void()> m_task;
  jlong m_id;
  jobject m_thread;
};

// The pending exception's "class: message" on the main thread (or the environment's thread),
// cleared; "" when none.
std::string takePendingException();
std::string takePendingException(JNIEnv* env);

// Runs `hook` on the main thread after the last test, before the VM is destroyed: a program that
// embeds the script engine shuts it down there (the VM's exit crashes with a live engine).
void beforeVmDestroyed(void (*hook)());

}  // namespace bctest
