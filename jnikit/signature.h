// JNI signatures made at compile time from the codes of a method's parameters and result, so
// that a call's signature follows from the C++ types that make it.
#pragma once

namespace bc::jni {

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

// "(<parameters>)<result>".
template <class ResultCode, class... ParameterCodes>
constexpr const char* signature() {
  return Join<Chars<'('>, ParameterCodes..., Chars<')'>, ResultCode>::type::value;
}

}  // namespace bc::jni
