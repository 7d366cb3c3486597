// Every generated member of the host-call layer, callable with sample arguments, with the call
// that the Java recorder (and the fake JNI) prints for it.
#pragma once

#include <jni.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/BCBindingsJNI.h"

namespace bctest {

// Sample argument i of each native parameter type, and how Java's recorder prints it.
template <class T>
struct Sample;
// The value carries the argument's position, 10 for the first and 12 for the third, so swapped int
// arguments print differently.
template <>
struct Sample<int> {
  static int value(int i) { return 10 + i; }
  static std::string java(int i) { return std::to_string(value(i)); }
};
// The values lie above 32 bits, so an argument narrowed to int on its way prints something other
// than 5000000001 for position 1.
template <>
struct Sample<long long> {
  static long long value(int i) { return 5000000000LL + i; }
  static std::string java(int i) { return std::to_string(value(i)); }
};
// Even positions are true and odd ones false: neighbours differ, but positions 0 and 2 look alike.
template <>
struct Sample<jboolean> {
  static jboolean value(int i) { return i % 2 ? JNI_FALSE : JNI_TRUE; }
  static std::string java(int i) { return value(i) ? "true" : "false"; }
};
template <>
struct Sample<std::string> {
  static std::string value(int i) { return "t" + std::to_string(i); }
  static std::string java(int i) { return "\"" + value(i) + "\""; }
};

// A native result as text, so that expectations of every family fit one column.
inline std::string text(long long v) { return std::to_string(v); }
inline std::string text(int v) { return std::to_string(v); }
// A boolean result reads as a number, 1 for JNI_TRUE, whereas a boolean argument is rendered as
// the word true.
inline std::string text(jboolean v) { return std::to_string(static_cast<int>(v)); }
inline std::string text(float v) {
  char out[32];
  snprintf(out, sizeof out, "%g", static_cast<double>(v));
  return out;
}
inline std::string text(const std::string& v) { return v; }

// Takes a lambda's result and parameter types from its call operator. The specialisation matches a
// const operator only, so a mutable or generic lambda does not fit. Decay turns a const
// std::string& parameter into std::string, the type for which Sample is defined.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<std::decay_t<A>...>;
};

struct Member {
  const char* name;
  const char* family;
  const char* javaMethod;
  std::function<std::string()> call;  // the native result as text
  std::string expectedJavaCall;
};

template <class Call, size_t... I>
Member makeMember(const char* name, const char* family, const char* java, Call call,
                  std::index_sequence<I...>) {
  using Args = typename Signature<Call>::Args;
  Member m{name, family, java, nullptr, java};
  // The lambda holds its own copy of call, because the Member outlives this function's parameters.
  m.call = [call] {
    // A void result cannot be passed to text(), so such a member reports an empty string.
    if constexpr (std::is_void_v<typename Signature<Call>::Result>) {
      call(Sample<std::tuple_element_t<I, Args>>::value(I)...);
      return std::string();
    } else {
      return text(call(Sample<std::tuple_element_t<I, Args>>::value(I)...));
    }
  };
  std::vector<std::string> rendered{Sample<std::tuple_element_t<I, Args>>::java(I)...};
  m.expectedJavaCall += "(";
  for (size_t k = 0; k < rendered.size(); ++k) m.expectedJavaCall += (k ? "," : "") + rendered[k];
  m.expectedJavaCall += ")";
  return m;
}

template <class Call>
Member makeMember(const char* name, const char* family, const char* java, Call call) {
  constexpr size_t n = std::tuple_size_v<typename Signature<Call>::Args>;
  return makeMember(name, family, java, call, std::make_index_sequence<n>());
}

// The lambda's parameter list is what Signature reads. The expansion appends to a variable called
// members, so the function that uses it must have one by that name.
#define BC_MEMBER_Generated(F, operation, member, ...)                                             \
  members.push_back(makeMember(#member, #F, #operation, [](BC_PARAMS(BC_JNI_PARAM, __VA_ARGS__)) { \
    return BCBindingsJNI::member(BC_ARGS(__VA_ARGS__));                                            \
  }));
#define BC_MEMBER_HandWritten(...)
// The definition column picks the macro by token pasting: Generated adds a member, HandWritten
// expands to nothing. __VA_OPT__ leaves out the comma when an operation has no parameters.
#define BC_MEMBER(F, operation, member, definition, ...) \
  BC_CAT(BC_MEMBER_, definition)(F, operation, member __VA_OPT__(, ) __VA_ARGS__)

inline std::vector<Member> generatedMembers() {
  std::vector<Member> members;
  BC_HOST_OPERATIONS(BC_MEMBER)
  return members;
}

}  // namespace bctest
