// How each native argument type of a static Java call reaches Java. A kind gives
//   Code        its code in the call's signature;
//   Java        what the JNI call takes;
//   kRefs       how many local references its conversion may make, which the call's LocalFrame
//               keeps;
//   kMadeFirst  whether it is made before the other arguments (they go in parameter order);
//   toJava      the conversion: (env, value, frame, failed).
// `failed` is set once the VM cannot make a reference (out of memory, with the error pending):
// from then on no conversion makes anything, and the call is skipped.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>

#include "jnikit/signature.h"
#include "jnikit/text.h"

namespace bc::jni {

// A text argument that passes null, not a Java string, when it is empty (the length decides, so
// a text whose first byte is NUL still passes an empty Java string).
struct NullIfEmpty {
  const std::string& text;
};
// The constant Java boolean false.
struct JavaFalse {};

template <class T>
struct JavaArg;

template <class JavaType, char CodeChar>
struct ValueArg {
  using Code = Chars<CodeChar>;
  using Java = JavaType;
  static constexpr std::size_t kRefs = 0;
  static constexpr bool kMadeFirst = false;
  template <class Frame>
  static Java toJava(JNIEnv*, Java value, Frame&, bool&) {
    return value;
  }
};
template <>
struct JavaArg<int> : ValueArg<jint, 'I'> {};
template <>
struct JavaArg<long long> : ValueArg<jlong, 'J'> {};
template <>
struct JavaArg<jboolean> : ValueArg<jboolean, 'Z'> {};
template <>
struct JavaArg<JavaFalse> : ValueArg<jboolean, 'Z'> {
  template <class Frame>
  static jboolean toJava(JNIEnv*, JavaFalse, Frame&, bool&) {
    return JNI_FALSE;
  }
};

template <>
struct JavaArg<std::string> {
  using Code = StringCode;
  using Java = jstring;
  static constexpr std::size_t kRefs = 1;
  static constexpr bool kMadeFirst = false;
  template <class Frame>
  static jstring toJava(JNIEnv* env, const std::string& text, Frame& frame, bool& failed) {
    if (failed) return nullptr;
    const jstring made = frame.keep(newJavaString(env, text));
    failed = !made;
    return made;
  }
};
template <>
struct JavaArg<NullIfEmpty> : JavaArg<std::string> {
  template <class Frame>
  static jstring toJava(JNIEnv* env, const NullIfEmpty& arg, Frame& frame, bool& failed) {
    if (arg.text.empty()) return nullptr;
    return JavaArg<std::string>::toJava(env, arg.text, frame, failed);
  }
};

}  // namespace bc::jni
