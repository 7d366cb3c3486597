// Holders of what a JNI call owns, so that every local reference it makes is deleted before it
// returns, on every path, and an exception pending when it began is raised again when it ends.
#pragma once

#include <jni.h>

#include <cstddef>
#include <utility>

namespace bc::jni {

// A local reference that is deleted when the holder goes.
template <class T>
class LocalRef {
 public:
  LocalRef() = default;
  LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
  LocalRef(LocalRef&& other) noexcept
      : m_env(other.m_env), m_ref(std::exchange(other.m_ref, nullptr)) {}
  LocalRef& operator=(LocalRef&& other) noexcept {
    if (this != &other) {
      release();
      m_env = other.m_env;
      m_ref = std::exchange(other.m_ref, nullptr);
    }
    return *this;
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  ~LocalRef() { release(); }
  T get() const { return m_ref; }

 private:
  void release() {
    if (m_ref) m_env->DeleteLocalRef(m_ref);
  }
  JNIEnv* m_env = nullptr;
  T m_ref = nullptr;
};

// The local references that a call makes for its arguments, at most `N`. They are deleted when
// the frame goes, the last made first: an order this code fixes, whatever the standard library.
template <std::size_t N>
class LocalFrame {
 public:
  explicit LocalFrame(JNIEnv* env) : m_env(env) {}
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  ~LocalFrame() {
    while (m_count > 0) m_env->DeleteLocalRef(m_refs[--m_count]);
  }
  // Takes `ref` over and gives it back; a null reference is not kept.
  template <class T>
  T keep(T ref) {
    static_assert(N > 0, "the arguments' kinds say how many references they make");
    if (ref) m_refs[m_count++] = ref;
    return ref;
  }

 private:
  JNIEnv* m_env;
  jobject m_refs[N > 0 ? N : 1];
  std::size_t m_count = 0;
};

// An exception that was already pending when a call began (a script going on after a failed
// host call, say). JNI allows no call while one is pending, so the call holds it aside and its
// holder raises it again when the call ends, on every path: the call still reaches Java, and the
// first exception is the one the Java caller receives.
class HeldException {
 public:
  HeldException() = default;
  HeldException(const HeldException&) = delete;
  HeldException& operator=(const HeldException&) = delete;
  ~HeldException() {
    if (m_thrown) raiseAgain();
  }
  // Takes the pending exception, if there is one, and clears it.
  void holdPending(JNIEnv* env) {
    if (env->ExceptionCheck()) hold(env);
  }

 private:
  void hold(JNIEnv* env);
  void raiseAgain();

  JNIEnv* m_env = nullptr;
  jthrowable m_thrown = nullptr;
};

}  // namespace bc::jni
