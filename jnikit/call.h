// The per-call sequence that the host-call layers share: look up one static method of the
// layer's Java class, pass the arguments, make the call, hand a thrown exception over and turn
// the result into a native value. Nothing is cached; every local reference made for a call is
// deleted before the call returns.
//
// The JNI signature of a call is derived from the C++ types of its arguments and its family, so
// a member's parameters and its signature cannot drift apart.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "jnikit/arguments.h"
#include "jnikit/families.h"
#include "jnikit/lookup.h"
#include "jnikit/refs.h"
#include "jnikit/signature.h"
#include "jnikit/text.h"

namespace bc::jni {

template <class Family, class... Args>
constexpr const char* signatureOf() {
  return signature<typename Family::Code, typename JavaArg<Args>::Code...>();
}

namespace detail {

// Converts, in parameter order, the arguments whose kind is made first (`first`) or the others.
template <bool first, class Frame, class Java, class... Args, std::size_t... I>
void makeJavaArgs([[maybe_unused]] JNIEnv* env, [[maybe_unused]] Frame& frame,
                  [[maybe_unused]] bool& failed, [[maybe_unused]] Java& java,
                  std::index_sequence<I...>, const Args&... args) {
  ((JavaArg<Args>::kMadeFirst == first
        ? void(std::get<I>(java) = JavaArg<Args>::toJava(env, args, frame, failed))
        : void()),
   ...);
}

}  // namespace detail

// The per-call sequence: lookup; the Java arguments made; the call; the exception check; the
// class reference and then the arguments' references deleted, the last made first; the result
// converted; the exception held at the lookup raised again. Each holder is declared so that it
// goes at its step, and on every other path (a failed lookup, an exception of our own) as well.
//
// Gives the Java result; the family's default when the lookup fails; and, when a Java argument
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
    LocalFrame<(std::size_t{0} + ... + JavaArg<Args>::kRefs)> made(env);
    std::tuple<typename JavaArg<Args>::Java...> java{};  // plain values: the frame owns them
    bool failed = false;
    detail::makeJavaArgs<true>(env, made, failed, java, std::index_sequence_for<Args...>{},
                               args...);
    detail::makeJavaArgs<false>(env, made, failed, java, std::index_sequence_for<Args...>{},
                                args...);
    // Declared after the frame, so that it is deleted before the arguments.
    const LocalRef<jclass> classRef = std::move(ref.classRef);
    if (!failed) {
      std::apply(
          [&](auto... a) {
            if constexpr (std::is_void_v<Native>)
              Family::call(env, classRef.get(), ref.methodId, a...);
            else
              result = Family::call(env, classRef.get(), ref.methodId, a...);
          },
          java);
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
