// The vocabulary of the rows of the host-call layers (the bridge's host operations, the
// self-test's helper operations): how each parameter kind and each family looks in a JNI layer
// and in the facade above it.
#pragma once

#include <jni.h>

#include <string>

#include "jnikit/families.h"
#include "jnikit/table_macros.h"

namespace bc::host {

// Parameter kinds.
struct Int;
struct Long;
struct Flag;
struct Text;

template <class Kind>
struct Param;
template <>
struct Param<Int> {
  using Jni = int;
  using Operation = int;
};
template <>
struct Param<Long> {
  using Jni = long long;
  using Operation = long long;
};
template <>
struct Param<Flag> {
  using Jni = jboolean;  // 0 or 1, as the VM takes it
  using Operation = bool;
};
template <>
struct Param<Text> {
  using Jni = const std::string&;
  using Operation = std::string;  // by value: the facade works on its own copy
};

// Families: the JNI layer returns what the VM gives, the facade normalises booleans.
template <class Family>
struct Result {
  using Jni = typename Family::Native;
  using Operation = typename Family::Native;
};
template <>
struct Result<jni::family::Boolean> {
  using Jni = jboolean;
  using Operation = bool;
};

}  // namespace bc::host

#define BC_JNI_PARAM(kind) ::bc::host::Param<::bc::host::kind>::Jni
#define BC_OPERATION_PARAM(kind) ::bc::host::Param<::bc::host::kind>::Operation
#define BC_JNI_RESULT(F) ::bc::host::Result<::bc::jni::family::F>::Jni
#define BC_OPERATION_RESULT(F) ::bc::host::Result<::bc::jni::family::F>::Operation
