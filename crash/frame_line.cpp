// Symbol lookup, demangling and frame lines. Everything in this file runs in signal context.
#include <climits>
#include <cstring>

#include "crash/maps.h"
#include "crash/storage.h"
#include "crash/text.h"

// The toolchain demangler's callback entry, linked from libsupc++: it demangles exactly as
// __cxa_demangle does (and refuses the same names, those over 1,024 characters among them), but
// builds on the stack and hands out the text in pieces instead of allocating it.
extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*callback)(const char*, size_t, void*),
                                             void* opaque);

namespace crash {
namespace {

char* copyName(const char* name) { return copyToStorage(name, strlen(name)); }

// The demangler's stack: its work arrays grow with the name and it recurses once per level of
// nesting. Measured over names of up to 1,024 characters, the longest it accepts: at most 344
// bytes a character on x86_64 and 188 on 32-bit ARM. This gives twice that, and room for its fixed
// frames; the stack is address space until touched.
constexpr size_t kDemanglerStackPerCharacter = 96 * sizeof(void*);
constexpr size_t kDemanglerStackBase = 64 * 1024;

// One run of the demangler: the text is measured when `out` is null, else written to it.
struct DemanglerRun {
  const char* name;
  char* out;
  size_t capacity;
  size_t length;
  int status;
};

void collectDemangled(const char* piece, size_t length, void* opaque) {
  DemanglerRun* text = static_cast<DemanglerRun*>(opaque);
  if (text->out != nullptr && text->length <= text->capacity &&
      length <= text->capacity - text->length) {
    memcpy(text->out + text->length, piece, length);
  }
  text->length += length;
}

void demangle(void* opaque) {
  DemanglerRun* run = static_cast<DemanglerRun*>(opaque);
  run->status = __gcclibcxx_demangle_callback(run->name, collectDemangled, run);
}

// The demangler runs on a stack of its own from the storage, so that a report on a thread with
// little stack left, or on the alternate signal stack, has room for any name.
bool demangleOnItsStack(DemanglerRun* run, size_t stackBytes) {
  return runOnStorageStack(stackBytes, demangle, run) && run->status == 0;
}

}  // namespace
}  // namespace crash

using namespace crash;

extern "C" void find_symbol_ptrace(const ptrace_context* context, uintptr_t address,
                                   const map_region** outRegion, const elf_symbol** outSymbol) {
  const map_region* region =
      context != nullptr ? find_map_info(context->map_info_list, address) : nullptr;
  const elf_symbol* symbol = nullptr;
  if (region != nullptr && region->data != nullptr && region->data->symbols != nullptr) {
    symbol = find_symbol(region->data->symbols, address - region->start);
  }
  *outRegion = region;
  *outSymbol = symbol;
}

extern "C" void get_backtrace_symbol(const ptrace_context* context, uintptr_t pc,
                                     frame_symbol* out) {
  *out = {pc, 0, nullptr, nullptr, nullptr};
  const map_region* region;
  const elf_symbol* symbol;
  find_symbol_ptrace(context, pc, &region, &symbol);
  if (region != nullptr) {
    out->relative_pc = pc - region->start;
    if (region->name[0] != '\0') out->map_name = copyName(region->name);
  }
  if (symbol != nullptr) {
    out->symbol_start = symbol->start;
    out->symbol_name = copyName(symbol->name);
    out->demangled_name = demangle_symbol_name(out->symbol_name);
  }
}

extern "C" void get_backtrace_symbols_ptrace(const ptrace_context* context,
                                             const unwound_frame* frames, size_t count,
                                             frame_symbol* out) {
  for (size_t i = 0; i < count; ++i) get_backtrace_symbol(context, frames[i].absolute_pc, &out[i]);
}

extern "C" void free_backtrace_symbols(frame_symbol* symbols, size_t count) {
  for (size_t i = 0; i < count; ++i) symbols[i] = {};
}

extern "C" int format_backtrace_line(unsigned frameNumber, const frame_symbol* symbol, char* buffer,
                                     size_t bufferSize) {
  const char* map = symbol->map_name != nullptr ? symbol->map_name : "<unknown>";
  const char* name =
      symbol->demangled_name != nullptr ? symbol->demangled_name : symbol->symbol_name;
  size_t width = bufferSize >= 80 ? (bufferSize - 80) / 2 : 0;
  TextWriter line(buffer, bufferSize);
  line.character('#');
  if (frameNumber <= INT_MAX) {
    line.unsignedDecimal(frameNumber, 2);
  } else {
    line.signedDecimal(static_cast<int>(frameNumber));  // as "%02d" prints it
  }
  uint32_t pc = static_cast<uint32_t>(symbol->relative_pc);
  line.text(" pc ").hex(pc, 8).character(' ').textCut(map, width);
  if (name != nullptr) {
    line.text(" (").textCut(name, width);
    if (symbol->relative_pc != symbol->symbol_start) {
      line.character('+').unsignedDecimal(static_cast<uint32_t>(pc - symbol->symbol_start));
    }
    line.character(')');
  }
  return line.length() > INT_MAX ? INT_MAX : static_cast<int>(line.length());
}

extern "C" char* demangle_symbol_name(const char* name) {
  if (name == nullptr) return nullptr;
  size_t length = strlen(name);
  if (length > (SIZE_MAX - kDemanglerStackBase) / kDemanglerStackPerCharacter) return nullptr;
  size_t stackBytes = kDemanglerStackBase + length * kDemanglerStackPerCharacter;
  DemanglerRun measure{name, nullptr, 0, 0, -1};
  if (!demangleOnItsStack(&measure, stackBytes) || measure.length == SIZE_MAX) return nullptr;
  char* out = static_cast<char*>(allocateStorage(measure.length + 1));
  if (out == nullptr) return nullptr;
  DemanglerRun text{name, out, measure.length, 0, -1};
  if (!demangleOnItsStack(&text, stackBytes) || text.length != measure.length) {
    releaseStorageFrom(out);
    return nullptr;
  }
  return out;
}
