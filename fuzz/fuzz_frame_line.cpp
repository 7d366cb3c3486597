// Symbol names through the demangler into a frame line. libFuzzer's time limit per input is what
// this target is about: a report must not wait on a name, so an input that takes longer than
// any other is a fault, however valid the name. Short names are also checked against the whole
// text of the toolchain's demangler, whose cost follows that text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "crash/maps.h"
#include "crash/storage.h"

extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*callback)(const char*, size_t, void*),
                                             void* opaque);

namespace {

// Names this short stand for at most some hundred kilobytes of text.
constexpr size_t kComparedLength = 96;

void compareWithTheToolchain(const std::string& name, const char* ours) {
  std::string text;
  auto append = [](const char* piece, size_t length, void* out) {
    static_cast<std::string*>(out)->append(piece, length);
  };
  bool whole = __gcclibcxx_demangle_callback(name.c_str(), append, &text) == 0;
  std::string kept = text.substr(0, crash::kFrameLineFieldWidth);
  if (ours == nullptr) {
    // Only a name with pack expansions may stay raw.
    if (whole && name.find("Dp") == std::string::npos && name.find("sp") == std::string::npos) {
      __builtin_trap();
    }
  } else if (kept != ours || (!whole && kept.size() < crash::kFrameLineFieldWidth)) {
    // A text that fails only after the part a frame line keeps is printed as far as it goes.
    __builtin_trap();
  }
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
