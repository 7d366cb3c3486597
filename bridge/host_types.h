// The vocabulary of the host-operation rows (host_operations.h): how each parameter kind and
// each family looks in the JNI layer and in the facade.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/jni_call.h"
#include "bridge/table_macros.h"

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
