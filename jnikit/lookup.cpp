#include "jnikit/lookup.h"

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

void logLine(const HostClass& host, const char* LookupLines::*line,
             const char* argument = nullptr) {
  if (host.lines)
    __android_log_print(ANDROID_LOG_DEBUG, host.lines->tag, host.lines->*line, argument);
}

// The lookup's paths off the common one, kept out of its way.

// GetEnv did not give the environment: the thread was not attached (then the attach did it), or
// the VM refused.
[[gnu::cold, gnu::noinline]] void noteAttach(const HostClass& host, JavaVM* vm, jint got,
                                             jint attached) {
  if (got != JNI_OK) logLine(host, &LookupLines::getEnvFailed);
  if (attached < 0) logLine(host, &LookupLines::attachFailed);
  if (got == JNI_EDETACHED && attached == JNI_OK) {
    pthread_once(&g_detachKeyOnce, makeDetachKey);
    pthread_setspecific(g_detachKey, vm);
  }
}

[[gnu::cold, gnu::noinline]] bool classMissing(const HostClass& host, JNIEnv* env) {
  logLine(host, &LookupLines::classMissing, host.className);
  env->ExceptionClear();  // NoClassDefFoundError
  return false;
}

[[gnu::cold, gnu::noinline]] bool methodMissing(const HostClass& host, JNIEnv* env,
                                                jclass classRef, const char* method) {
  logLine(host, &LookupLines::methodMissing, method);
  env->DeleteLocalRef(classRef);
  env->ExceptionClear();  // NoSuchMethodError
  return false;
}

}  // namespace

bool findStaticMethod(const HostClass& host, StaticMethodRef& ref, const char* method,
                      const char* signature) {
  JavaVM* const vm = *host.vm;
  if (!vm) return false;
  JNIEnv* env = nullptr;
  const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  // Always, whatever GetEnv gave: for an attached thread it only yields the environment.
  const jint attached = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  if (got != JNI_OK || attached != JNI_OK) noteAttach(host, vm, got, attached);
  if (!env) return false;
  ref.heldException.holdPending(env);
  const jclass classRef = env->FindClass(host.className);
  if (!classRef) return classMissing(host, env);
  const jmethodID methodId = env->GetStaticMethodID(classRef, method, signature);
  if (!methodId) return methodMissing(host, env, classRef, method);
  ref.env = env;
  ref.classRef = {env, classRef};
  ref.methodId = methodId;
  return true;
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
