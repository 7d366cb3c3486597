#include "bridge/jni_call.h"

#include <android/log.h>
#include <pthread.h>

namespace bc::jni {
namespace {

// Native threads that a call attached are detached when they exit, so that the VM can still
// shut down (a thread that ends attached makes DestroyJavaVM wait for ever). Java threads are
// attached already and are never touched.
pthread_key_t g_detachKey;
pthread_once_t g_detachKeyOnce = PTHREAD_ONCE_INIT;

void detachThread(void* vm) { static_cast<JavaVM*>(vm)->DetachCurrentThread(); }
void makeDetachKey() { pthread_key_create(&g_detachKey, detachThread); }

void detachAtThreadExit(JavaVM* vm) {
  pthread_once(&g_detachKeyOnce, makeDetachKey);
  pthread_setspecific(g_detachKey, vm);
}

void logLine(const HostClass& host, const char* LookupLines::*line,
             const char* argument = nullptr) {
  if (host.lines)
    __android_log_print(ANDROID_LOG_DEBUG, host.lines->tag, host.lines->*line, argument);
}

}  // namespace

void HeldException::raiseAgain() {
  if (m_env->ExceptionCheck()) m_env->ExceptionClear();  // the first exception wins
  m_env->Throw(m_thrown);
  m_env->DeleteLocalRef(m_thrown);
}

void HeldException::hold(JNIEnv* env) {
  m_env = env;
  m_thrown = env->ExceptionOccurred();
  env->ExceptionClear();
}

void noteAttach(const HostClass& host, JavaVM* vm, jint got, jint attached) {
  if (got != JNI_OK) logLine(host, &LookupLines::getEnvFailed);
  if (attached < 0) logLine(host, &LookupLines::attachFailed);
  if (got == JNI_EDETACHED && attached == JNI_OK) detachAtThreadExit(vm);
}

void classMissing(const HostClass& host, JNIEnv* env) {
  logLine(host, &LookupLines::classMissing, host.className);
  env->ExceptionClear();
}

void methodMissing(const HostClass& host, JNIEnv* env, jclass classRef, const char* method) {
  logLine(host, &LookupLines::methodMissing, method);
  env->DeleteLocalRef(classRef);
  env->ExceptionClear();
}

void handOverThrown(const HostClass& host, JNIEnv* env, jthrowable thrown) {
  env->DeleteLocalRef(thrown);
  env->ExceptionDescribe();
  env->ExceptionClear();
  jclass illegalState = env->FindClass("java/lang/IllegalStateException");
  if (!illegalState) {
    env->ExceptionClear();  // FindClass left NoClassDefFoundError pending
    return;
  }
  env->ThrowNew(illegalState, host.exceptionText);
  env->DeleteLocalRef(illegalState);
}

}  // namespace bc::jni
