#include "jni/vantorel.h"

#include <android/log.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>

#include "jnikit/refs.h"
#include "jnikit/text.h"

using bc::jni::LocalRef;

namespace vantorel {
namespace {

constexpr const char* kTag = "vantorel";
constexpr jint kJniVersion = 0x10004;

JavaVM* g_vm = nullptr;
jobject g_application = nullptr;
jobject g_activity = nullptr;
jobject g_classLoader = nullptr;
pthread_key_t g_threadKey;
bool g_haveThreadKey = false;
// Method IDs stay valid only while their class is loaded; the global reference to the loader class
// below keeps it so.
jmethodID g_loadClass = nullptr;
jclass g_classLoaderClass = nullptr;
jclass g_jniClass = nullptr;

// The thread key's destructor: POSIX runs it only for a thread whose value is set, which
// getJNIEnv does only for a thread it attached.
void detachThreadOnExit(void*) {
  if (g_vm) g_vm->DetachCurrentThread();
}

// A global class reference from getClass, deleted on every return path.
class GlobalClass {
 public:
  explicit GlobalClass(JNIEnv* env) : m_env(env) {}
  GlobalClass(const GlobalClass&) = delete;
  GlobalClass& operator=(const GlobalClass&) = delete;
  ~GlobalClass() {
    if (m_class) m_env->DeleteGlobalRef(m_class);
  }
  // The slot that getClass fills. A failed getClass leaves it null, and the destructor then has
  // nothing to delete.
  jclass& out() { return m_class; }
  jclass get() const { return m_class; }

 private:
  JNIEnv* m_env;
  jclass m_class = nullptr;
};

jmethodID instanceMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  jmethodID id = nullptr;
  getMethod(env, cls, id, name, signature);
  return id;
}

// Calls a method of `object` that returns an object, and keeps the result as a global
// reference; null when the method is missing or throws.
jobject callForGlobal(JNIEnv* env, jobject object, jclass cls, const char* name,
                      const char* signature) {
  jmethodID id = instanceMethod(env, cls, name, signature);
  if (!id) return nullptr;
  jobject result = env->CallObjectMethod(object, id);
  if (checkException(env, "Unable to call %s", name)) return nullptr;
  return localToGlobal(env, result);
}

// The shared second half of both fetchString forms: `argument` null calls the method without
// parameters.
std::string fetch(const char* className, const char* methodName, const char* argument) {
  JNIEnv* env = getJNIEnv();
  if (!env || !className || !methodName) return {};
  GlobalClass cls(env);
  if (!getClass(env, cls.out(), className)) return {};
  jmethodID method = nullptr;
  // The signature must match the call made below: with argument "a" the lookup wants a method
  // taking one String, with null one taking nothing. An overload of the other shape is not found.
  getStaticMethod(env, cls.get(), method, methodName,
                  argument ? "(Ljava/lang/String;)Ljava/lang/String;" : "()Ljava/lang/String;");
  if (!method) return {};

  LocalRef<jstring> javaArgument(env, argument ? bc::jni::newJavaString(env, argument) : nullptr);
  if (checkException(env, "Out of memory when trying to create string")) return {};
  jobject result = argument ? env->CallStaticObjectMethod(cls.get(), method, javaArgument.get())
                            : env->CallStaticObjectMethod(cls.get(), method);
  // Wrapped before the exception check, so that the local reference is released on the early
  // return too.
  LocalRef<jstring> text(env, static_cast<jstring>(result));
  if (checkException(env, "Exception in %s.%s", className, methodName)) return {};
  return bc::jni::utf8FromJava(env, text.get());
}

}  // namespace

void onCreate(JavaVM* vm, jobject activity) {
  if (g_vm || !vm || !activity) return;
  // Set before getJNIEnv, which returns null without it. If no environment can be had, it is
  // reset, because a non-null value would turn the next onCreate away at the guard above.
  g_vm = vm;
  // The flag outlives a failed attempt, so a retry reuses the key instead of creating a second
  // one.
  if (!g_haveThreadKey) g_haveThreadKey = pthread_key_create(&g_threadKey, detachThreadOnExit) == 0;
  JNIEnv* env = getJNIEnv();
  if (!env) {
    g_vm = nullptr;
    return;
  }
  g_activity = env->NewGlobalRef(activity);
  LocalRef<jclass> activityClass(env, env->GetObjectClass(activity));
  g_application = callForGlobal(env, activity, activityClass.get(), "getApplicationContext",
                                "()Landroid/content/Context;");
  g_classLoader = callForGlobal(env, activity, activityClass.get(), "getClassLoader",
                                "()Ljava/lang/ClassLoader;");
  // FindClass takes the name with slashes, while getClass hands loadClass a name with dots. The
  // loader's own class is a system class, so FindClass can find it from any thread.
  jclass loaderClass = env->FindClass("java/lang/ClassLoader");
  if (checkException(env, "Unable to Find Class %s", "java/lang/ClassLoader")) loaderClass = nullptr;
  g_classLoaderClass = static_cast<jclass>(localToGlobal(env, loaderClass));
  getMethod(env, g_classLoaderClass, g_loadClass, "loadClass",
            "(Ljava/lang/String;Z)Ljava/lang/Class;");
  // Has to come last: getClass needs both g_classLoader and g_loadClass.
  getClass(env, g_jniClass, "com.tovik.vantorel2.jni.JNI");
}

void onResume(jobject activity) {
  JNIEnv* env = getJNIEnv();
  // IsSameObject compares the objects, since two different references can stand for one activity.
  if (!env || env->IsSameObject(g_activity, activity)) return;
  if (g_activity) env->DeleteGlobalRef(g_activity);
  g_activity = env->NewGlobalRef(activity);
}

void onDestroy(jobject activity) {
  JNIEnv* env = getJNIEnv();
  // When another activity has resumed in the meantime, the stored one is not this one and stays.
  if (!env || !g_activity || !env->IsSameObject(g_activity, activity)) return;
  env->DeleteGlobalRef(g_activity);
  g_activity = nullptr;
}

JNIEnv* getJNIEnv() {
  if (!g_vm) return nullptr;
  JNIEnv* env = nullptr;
  if (g_vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) == JNI_OK) return env;
  env = nullptr;
  if (g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
  // Reached only after an attach made here. Threads that were attached already returned above with
  // no key value, so their exit does not detach them through this key.
  if (g_haveThreadKey) pthread_setspecific(g_threadKey, env);
  return env;
}

jobject getApplication() { return g_application; }
jobject getActivity() { return g_activity; }
jobject getClassLoader() { return g_classLoader; }

jobject localToGlobal(JNIEnv* env, jobject obj) {
  if (!obj) return nullptr;
  jobject global = env->NewGlobalRef(obj);
  // Frees the local slot at once, which matters on attached native threads that do not return to
  // Java; the caller must not use `obj` afterwards.
  env->DeleteLocalRef(obj);
  return global;
}

bool checkException(JNIEnv* env, const char* format, ...) {
  if (!env->ExceptionCheck()) return false;
  // Described first, because nothing is left to print once the exception is cleared.
  env->ExceptionDescribe();
  env->ExceptionClear();
  va_list args;
  va_start(args, format);
  __android_log_vprint(ANDROID_LOG_ERROR, kTag, format, args);
  va_end(args);
  return true;
}

bool registerNative(JNIEnv* env, jclass cls, const char* name, const char* signature,
                    void* function) {
  if (!cls) return false;
  JNINativeMethod entry{const_cast<char*>(name), const_cast<char*>(signature), function};
  env->RegisterNatives(cls, &entry, 1);
  // A method that the class does not declare shows up as a pending NoSuchMethodError, which
  // becomes false here.
  return !checkException(env, "Unable to RegisterNatives %s", name);
}

bool getClass(JNIEnv* env, jclass& out, const char* name) {
  if (!g_classLoader || !g_loadClass || !name) return false;
  jobject found;
  {
    LocalRef<jstring> javaName(env, bc::jni::newJavaString(env, name));
    if (checkException(env, "Unable to Find Class %s", name)) return false;
    found = env->CallObjectMethod(g_classLoader, g_loadClass, javaName.get(), JNI_FALSE);
  }
  if (checkException(env, "Unable to Find Class %s", name) || !found) return false;
  out = static_cast<jclass>(localToGlobal(env, found));
  return true;
}

bool getMethod(JNIEnv* env, jclass cls, jmethodID& out, const char* name, const char* signature) {
  // Unlike getClass, this overwrites `out` on failure: a null class or a missing method leaves it
  // null.
  out = cls ? env->GetMethodID(cls, name, signature) : nullptr;
  return !checkException(env, "Unable to GetMethodId %s", name) && out;
}

bool getStaticMethod(JNIEnv* env, jclass cls, jmethodID& out, const char* name,
                     const char* signature) {
  out = cls ? env->GetStaticMethodID(cls, name, signature) : nullptr;
  return !checkException(env, "Unable to GetStaticMethodId %s", name) && out;
}

std::string fetchString(const char* className, const char* methodName) {
  return fetch(className, methodName, nullptr);
}

std::string fetchString(const char* className, const char* methodName, const char* argument) {
  // Without this check a null argument would make fetch call the overload without parameters.
  if (!argument) return {};
  return fetch(className, methodName, argument);
}

}  // namespace vantorel
