// The per-call sequence that the host-call layers share: look up one static method of the
// layer's Java class, pass the arguments, make the call, hand a thrown exception over and turn
// the result into a native value. Nothing is cached; every local reference made for a call is
// deleted before the call returns.
//
// The JNI signature of a call is derived from the C++ types of its arguments and its family, so
// a member's parameters and its signature cannot drift apart.
#pragma once

#include <jni.h>

#include <cstdarg>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bridge/jni_text.h"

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

// The lookup's paths off the common one: the log lines of an environment that GetEnv did not
// give, and of a missing class or method, whose error is cleared (and class reference deleted).
void noteAttach(const HostClass& host, JavaVM* vm, jint got, jint attached);
void classMissing(const HostClass& host, JNIEnv* env);
void methodMissing(const HostClass& host, JNIEnv* env, jclass classRef, const char* method);

// Fills `ref` and returns true, or returns false with `ref` holding at most the exception that
// was pending before (raised again when `ref` goes). Inline: every host call begins here.
__attribute__((always_inline)) inline bool findStaticMethod(const HostClass& host,
                                                            StaticMethodRef& ref,
                                                            const char* method,
                                                            const char* signature) {
  JavaVM* vm = *host.vm;
  if (!vm) return false;
  JNIEnv* env = nullptr;
  const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
  const jint attached = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
  if (got != JNI_OK || attached != JNI_OK) noteAttach(host, vm, got, attached);
  if (!env) return false;
  ref.heldException.holdPending(env);
  const jclass classRef = env->FindClass(host.className);
  if (!classRef) {
    classMissing(host, env);
    return false;
  }
  const jmethodID methodId = env->GetStaticMethodID(classRef, method, signature);
  if (!methodId) {
    methodMissing(host, env, classRef, method);
    return false;
  }
  ref.env = env;
  ref.classRef = {env, classRef};
  ref.methodId = methodId;
  return true;
}

// After every Java call: a thrown exception is described and cleared, and an
// IllegalStateException with the layer's text is left pending in its place.
void handOverThrown(const HostClass& host, JNIEnv* env, jthrowable thrown);
inline void checkJavaException(const HostClass& host, JNIEnv* env) {
  if (jthrowable thrown = env->ExceptionOccurred()) handOverThrown(host, env, thrown);
}

// ---- Compile-time JNI signatures ----

template <char... C>
struct Chars {
  static constexpr char value[sizeof...(C) + 1] = {C..., '\0'};
};

template <class... Parts>
struct Join;
template <char... A>
struct Join<Chars<A...>> {
  using type = Chars<A...>;
};
template <char... A, char... B, class... Rest>
struct Join<Chars<A...>, Chars<B...>, Rest...> {
  using type = typename Join<Chars<A..., B...>, Rest...>::type;
};

using StringCode =
    Chars<'L', 'j', 'a', 'v', 'a', '/', 'l', 'a', 'n', 'g', '/', 'S', 't', 'r', 'i', 'n', 'g', ';'>;

// ---- Arguments: how each native argument type reaches Java ----

// A text argument that passes null, not a Java string, when it is empty (the length decides, so
// a text whose first byte is NUL still passes an empty Java string).
struct NullIfEmpty {
  const std::string& text;
};
// The constant Java boolean false.
struct JavaFalse {};
// A Java String[] of the texts in a va_list of const char*, read up to a null pointer and at
// most kMaxTexts of them. The list is read when the argument is made, so after the lookup: a
// failed lookup reads nothing.
struct TextList {
  static constexpr int kMaxTexts = 10;
  va_list* texts;
};

template <class T>
struct JavaArg;
// `failed` is set once a Java string comes back null: the VM could not make it (out of memory,
// with the error pending), and from then on no string is made and no call happens.
template <>
struct JavaArg<int> {
  using Code = Chars<'I'>;
  static jint toJava(JNIEnv*, int value, bool&) { return value; }
};
template <>
struct JavaArg<long long> {
  using Code = Chars<'J'>;
  static jlong toJava(JNIEnv*, long long value, bool&) { return value; }
};
template <>
struct JavaArg<jboolean> {
  using Code = Chars<'Z'>;
  static jboolean toJava(JNIEnv*, jboolean value, bool&) { return value; }
};
template <>
struct JavaArg<JavaFalse> {
  using Code = Chars<'Z'>;
  static jboolean toJava(JNIEnv*, JavaFalse, bool&) { return JNI_FALSE; }
};
template <>
struct JavaArg<std::string> {
  using Code = StringCode;
  static LocalRef<jstring> toJava(JNIEnv* env, const std::string& text, bool& failed) {
    jstring made = failed ? nullptr : newJavaString(env, text);
    failed = failed || !made;
    return {env, made};
  }
};
template <>
struct JavaArg<NullIfEmpty> {
  using Code = StringCode;
  static LocalRef<jstring> toJava(JNIEnv* env, const NullIfEmpty& arg, bool& failed) {
    if (arg.text.empty()) return {env, nullptr};
    return JavaArg<std::string>::toJava(env, arg.text, failed);
  }
};

template <>
struct JavaArg<TextList> {
  // The array goes before the class of its elements.
  struct Array {
    LocalRef<jclass> elementClass;
    LocalRef<jobjectArray> array;
  };
  using Code = Join<Chars<'['>, StringCode>::type;
  static Array toJava(JNIEnv* env, const TextList& list, bool& failed) {
    Array made;
    if (failed) return made;
    const char* texts[TextList::kMaxTexts];
    int count = 0;
    while (count < TextList::kMaxTexts) {
      const char* text = va_arg(*list.texts, const char*);
      if (!text) break;
      texts[count++] = text;
    }
    made.elementClass = {env, env->FindClass("java/lang/String")};
    if (made.elementClass.get())
      made.array = {env, env->NewObjectArray(count, made.elementClass.get(), nullptr)};
    failed = !made.array.get();
    for (int i = 0; !failed && i < count; ++i) {
      const LocalRef<jstring> text(env, newJavaString(env, texts[i]));
      failed = !text.get();
      if (!failed) env->SetObjectArrayElement(made.array.get(), i, text.get());
    }
    return made;
  }
};

template <class T>
T raw(T value) {
  return value;
}
template <class T>
T raw(const LocalRef<T>& ref) {
  return ref.get();
}
inline jobjectArray raw(const JavaArg<TextList>::Array& made) { return made.array.get(); }

// ---- Families: the JNI call, the native result and the default of each result kind ----

namespace family {

// A family: its native result, its result's code in a signature, its default and its JNI call.
#define BC_JNI_FAMILY(Name, NativeType, ResultCode, Fallback, JniCall) \
  struct Name {                                                        \
    using Native = NativeType;                                         \
    using Code = ResultCode;                                           \
    static Native fallback() { return Fallback; }                      \
    template <class... A>                                              \
    static auto call(JNIEnv* env, jclass c, jmethodID m, A... a) {     \
      return env->JniCall(c, m, a...);                                 \
    }                                                                  \
  };
BC_JNI_FAMILY(Long, long long, Chars<'J'>, -1, CallStaticLongMethod)
BC_JNI_FAMILY(Seed, long long, Chars<'J'>, 0, CallStaticLongMethod)  // the game seed: 0, not -1
BC_JNI_FAMILY(Int, int, Chars<'I'>, -1, CallStaticIntMethod)
BC_JNI_FAMILY(Boolean, jboolean, Chars<'Z'>, JNI_FALSE, CallStaticBooleanMethod)
BC_JNI_FAMILY(Float, float, Chars<'F'>, -1.0f, CallStaticFloatMethod)
BC_JNI_FAMILY(String, std::string, StringCode, {}, CallStaticObjectMethod)
BC_JNI_FAMILY(Void, void, Chars<'V'>, void(), CallStaticVoidMethod)
#undef BC_JNI_FAMILY

}  // namespace family

template <class Family, class... Args>
constexpr const char* signatureOf() {
  return Join<Chars<'('>, typename JavaArg<Args>::Code..., Chars<')'>,
              typename Family::Code>::type::value;
}

// The per-call sequence: lookup; Java strings for the text arguments; the call; the exception
// check; the class reference and then the strings deleted; the result converted; the exception
// held at the lookup raised again. Every reference is owned by a holder declared so that it goes
// at its step, and on every other path (a failed lookup, an exception of our own) as well.
//
// Gives the Java result; the family's default when the lookup fails; and, when a Java string
// could not be made (the call is then skipped and the VM's error handed over like a thrown
// one), the value of a thrown call. `called`, when given, is set when the Java method was called.
template <class Family, class... Args>
typename Family::Native callStatic(const HostClass& host, bool* called, const char* method,
                                   const Args&... args) {
  using Native = typename Family::Native;
  StaticMethodRef ref;
  if (!findStaticMethod(host, ref, method, signatureOf<Family, Args...>()))
    return Family::fallback();
  JNIEnv* env = ref.env;

  using JavaResult = decltype(Family::call(env, ref.classRef.get(), ref.methodId));
  [[maybe_unused]] std::conditional_t<std::is_void_v<JavaResult>, int, JavaResult> result{};
  {
    // Braces: the arguments are converted left to right.
    bool failed = false;
    std::tuple<decltype(JavaArg<Args>::toJava(env, args, failed))...> javaArgs{
        JavaArg<Args>::toJava(env, args, failed)...};
    // Declared after the strings, so that it is deleted before them.
    const LocalRef<jclass> classRef = std::move(ref.classRef);
    if (!failed) {
      std::apply(
          [&](const auto&... a) {
            if constexpr (std::is_void_v<Native>)
              Family::call(env, classRef.get(), ref.methodId, raw(a)...);
            else
              result = Family::call(env, classRef.get(), ref.methodId, raw(a)...);
          },
          javaArgs);
      if (called) *called = true;
    }
    checkJavaException(host, env);
  }
  if constexpr (std::is_same_v<Native, std::string>) {
    const LocalRef<jstring> text(env, static_cast<jstring>(result));
    return utf8FromJava(env, text.get());
  } else if constexpr (!std::is_void_v<Native>) {
    return result;
  }
}

}  // namespace bc::jni
