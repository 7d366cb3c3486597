// The script host's handle on the Java side: its address as a Java long. On a 32-bit target the
// address is sign-extended into the 64 bits, and only the low 32 bits are read back.
#pragma once

#include <jni.h>

#include <cstdint>

inline jlong handleFromAddress(const void* address) {
  return static_cast<jlong>(reinterpret_cast<std::intptr_t>(address));
}

inline void* addressFromHandle(jlong handle) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
}
