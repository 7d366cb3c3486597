// Symbol names through the demangler into a frame line. libFuzzer's time limit per input is what
// this target is about: a report must not wait on a name, so an input that takes longer than
// any other is a fault, however valid the name. Short names are also checked against the
// toolchain's __cxa_demangle, whose cost follows the whole text.
#include <cxxabi.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crash/maps.h"
#include "crash/storage.h"

namespace {

// Names this short stand for at most some hundred kilobytes of text.
constexpr size_t kComparedLength = 96;

void compareWithTheToolchain(const std::string& name, const char* ours) {
  int status = 0;
  char* reference = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (reference == nullptr) {
    if (ours != nullptr) __builtin_trap();
    return;
  }
  if (ours == nullptr) {
    // Only a name with pack expansions may stay raw.
    if (name.find("Dp") == std::string::npos && name.find("sp") == std::string::npos) {
      __builtin_trap();
    }
  } else if (std::string(reference).substr(0, crash::kFrameLineFieldWidth) != ours) {
    __builtin_trap();
  }
  free(reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool reserved = crash::reserveStorage(256u << 20);
  if (!reserved) return 0;
  crash::StorageScope scope;
  std::string name(reinterpret_cast<const char*>(data), size);
  name = name.c_str();
  frame_symbol symbol{0x1234, 0x1200, nullptr, &name[0], demangle_symbol_name(name.c_str())};
  if (symbol.demangled_name != nullptr &&
      strlen(symbol.demangled_name) > crash::kFrameLineFieldWidth) {
    __builtin_trap();
  }
  char line[crash::kFrameLineSize];
  int length = format_backtrace_line(1, &symbol, line, sizeof line);
  if (length < 0 || strlen(line) >= sizeof line) __builtin_trap();
  if (name.size() <= kComparedLength) compareWithTheToolchain(name, symbol.demangled_name);
  return 0;
}
