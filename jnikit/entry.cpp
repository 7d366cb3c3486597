#include "jnikit/entry.h"

#include <android/log.h>

#include <exception>
#include <new>
#include <stdexcept>

namespace bc::jni {
namespace {

void raiseOutOfMemory(JNIEnv* env) {
  if (!env || env->ExceptionCheck()) return;
  jclass error = env->FindClass("java/lang/OutOfMemoryError");
  if (!error) return;  // FindClass left its own error pending, which serves as well
  env->ThrowNew(error, "out of memory in native code");
  env->DeleteLocalRef(error);
}

void log(const EntrySite& site, const char* what) {
  __android_log_print(ANDROID_LOG_ERROR, site.tag, "%s: %s", site.entry, what);
}

}  // namespace

void reportEntryFailure(JNIEnv* env, const EntrySite& site) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    log(site, "out of memory");
    raiseOutOfMemory(env);
  } catch (const std::length_error&) {  // a text longer than a string can hold
    log(site, "out of memory");
    raiseOutOfMemory(env);
  } catch (const std::exception& error) {
    log(site, error.what());
  } catch (...) {
    log(site, "unknown exception");
  }
}

}  // namespace bc::jni
