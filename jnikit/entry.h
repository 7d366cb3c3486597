// How the library's JNI entries meet C++ exceptions. Code below an entry may throw (an
// allocation for a large text, std::string growth); no exception may unwind into the VM, so
// each entry runs its body through guardEntry. An allocation failure leaves an OutOfMemoryError
// pending for the Java caller, unless a Java exception is pending already (the first one wins);
// any other exception is logged. Either way the entry returns its default result.
#pragma once

#include <jni.h>

#include <utility>

namespace bc::jni {

// Who an entry is, for its log line: "<entry>: <what went wrong>" under `tag`.
struct EntrySite {
  const char* tag;
  const char* entry;
};

// From inside a catch handler: logs the exception being handled and, for an allocation
// failure, raises Java's OutOfMemoryError.
void reportEntryFailure(JNIEnv* env, const EntrySite& site) noexcept;

template <class Result, class Body>
Result guardEntry(JNIEnv* env, const EntrySite& site, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    reportEntryFailure(env, site);
    return fallback;
  }
}

template <class Body>
void guardEntry(JNIEnv* env, const EntrySite& site, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    reportEntryFailure(env, site);
  }
}

}  // namespace bc::jni
