// Symbol lookup, demangling and frame lines. Everything in this file runs in signal context.
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "crash/maps.h"
#include "crash/storage.h"
#include "crash/text.h"

// The toolchain demangler's callback entry, linked from libsupc++: it demangles exactly as
// __cxa_demangle does (and refuses the same names, those over 1,024 characters among them), but
// builds on the stack and hands out the text in pieces, as it prints, instead of allocating it.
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

// One run of the demangler, which keeps at most `capacity` characters of the text (all of them
// in `out`, or only their count when `out` is null). The demangler parses the whole name first,
// then prints: the text grows with what the name's substitutions stand for, which can double
// with every few characters of the name. So once `capacity` characters are in, the callback
// jumps back out of the demangler and no run prints more than it keeps. Nothing is lost by the
// jump: the demangler's state is all on its own stack, which is given back right after.
struct DemanglerRun {
  const char* name;
  char* out;
  size_t capacity;
  size_t length;
  bool filled;  // `capacity` characters came before the demangler's end
  int status;   // the demangler's result: 0 for a whole text
  sigjmp_buf stop;
};

void collectDemangled(const char* piece, size_t length, void* opaque) {
  DemanglerRun* run = static_cast<DemanglerRun*>(opaque);
  size_t room = run->capacity - run->length;
  size_t taken = length < room ? length : room;
  if (run->out != nullptr) memcpy(run->out + run->length, piece, taken);
  run->length += taken;
  if (run->length == run->capacity) {
    run->filled = true;
    siglongjmp(run->stop, 1);
  }
}

void demangle(void* opaque) {
  DemanglerRun* run = static_cast<DemanglerRun*>(opaque);
  if (sigsetjmp(run->stop, 0) == 0) {
    run->status = __gcclibcxx_demangle_callback(run->name, collectDemangled, run);
  }
}

// Runs the demangler on a stack of its own from the storage, so that a report on a thread with
// little stack left, or on the alternate signal stack, has room for any name. True when it gave
// a text: the whole of it, or its first `capacity` characters.
bool demangleOnItsStack(DemanglerRun* run) {
  size_t length = strlen(run->name);
  if (length > (SIZE_MAX - kDemanglerStackBase) / kDemanglerStackPerCharacter) return false;
  size_t stackBytes = kDemanglerStackBase + length * kDemanglerStackPerCharacter;
  return runOnStorageStack(stackBytes, demangle, run) && (run->filled || run->status == 0);
}

// A pack expansion ("Dp" in a type, "sp" in an expression) makes the demangler search its
// pattern for the pack before printing any of it, and that search follows every component the
// pattern shares, each time it is shared: a pattern of a few hundred characters can stand for
// billions of components, and the search prints nothing that could stop it. Components are
// shared by substitution references ("S<id>_"), and a postfix ++ or -- ("pp", "mm") holds its
// operand twice. A name with pack expansions is demangled only when that search is known to be
// small. Each "pp" or "mm" at most doubles it; beyond those:
// - Either the references cannot stand for much. A reference repeats at most a candidate, and a
//   candidate holds only references to earlier ones, so the components the search can meet
//   number at most 2 x length x (1 + uses) over all candidates.
// - Or the same name with each expansion made an array of unknown bound ("A_" for "Dp") or a
//   negation ("ng" for "sp") prints completely within kPackCheckText characters (less as many
//   times as the doublings allow). It has the same components and candidates, and printing
//   shows every component the search could meet but the second operands of ++ and --. An
//   expansion of an empty pack does not print that way, and such a name stays raw.
// The scan reads the bare text and may take letters of an identifier for a reference, a
// doubling or an expansion; a replacement keeps every identifier's length. Of the 262,709
// names that libstdc++, SpiderMonkey and LLVM export (6,719 with expansions), all but 5 (one
// name with an expansion of an empty pack, in five versions) come out as the toolchain gives
// them.
constexpr size_t kPackSearchBudget = size_t{1} << 16;
constexpr size_t kPackCheckText = 32 * 1024;

bool expandsPacks(const char* name) {
  return strstr(name, "Dp") != nullptr || strstr(name, "sp") != nullptr;
}

// 2 to the number of "pp" and "mm" in the name, or more than `limit`.
size_t doublings(const char* name, size_t length, size_t limit) {
  size_t factor = 1;
  for (size_t i = 0; i + 1 < length && factor <= limit; ++i) {
    if ((name[i] == 'p' && name[i + 1] == 'p') || (name[i] == 'm' && name[i + 1] == 'm')) {
      factor *= 2;
    }
  }
  return factor;
}

// 2 x length x (1 + uses) over the candidates that "S<id>_" names, times `factor`, is at most
// `limit`.
bool referencesWithin(const char* name, size_t length, size_t factor, size_t limit) {
  uint16_t* uses = static_cast<uint16_t*>(allocateStorage((length + 1) * sizeof(uint16_t)));
  if (uses == nullptr) return false;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] != 'S') continue;
    size_t id = 0;
    size_t end = i + 1;
    for (; end < length; ++end) {
      char c = name[end];
      size_t digit = c >= '0' && c <= '9'   ? static_cast<size_t>(c - '0')
                     : c >= 'A' && c <= 'Z' ? static_cast<size_t>(c - 'A' + 10)
                                            : 36;
      if (digit == 36) break;
      id = id > length ? length : id * 36 + digit;
    }
    if (end < length && name[end] == '_') {
      size_t candidate = end == i + 1 ? 0 : (id >= length ? length : id + 1);
      if (uses[candidate] < UINT16_MAX) ++uses[candidate];
    }
  }
  size_t bound = length > limit / 2 ? limit + 1 : 2 * length;
  for (size_t candidate = 0; candidate <= length + 1 && bound <= limit; ++candidate) {
    size_t times = candidate <= length ? size_t{1} + uses[candidate] : factor;
    bound = bound > limit / times ? limit + 1 : bound * times;
  }
  releaseStorageFrom(uses);
  return bound <= limit;
}

// The name with each "Dp" as "A_" and each "sp" as "ng" (see above).
char* packsReplaced(const char* name, size_t length) {
  char* probe = copyToStorage(name, length);
  if (probe == nullptr) return nullptr;
  for (size_t i = 0; i + 1 < length; ++i) {
    if (probe[i] == 'D' && probe[i + 1] == 'p') {
      memcpy(probe + i, "A_", 2);
    } else if (probe[i] == 's' && probe[i + 1] == 'p') {
      memcpy(probe + i, "ng", 2);
    }
  }
  return probe;
}

// Whether the demangler's pack searches for `name` are known to be small (see above).
bool packSearchIsSmall(const char* name) {
  if (!expandsPacks(name)) return true;
  size_t length = strlen(name);
  size_t factor = doublings(name, length, kPackCheckText);
  if (factor > kPackCheckText) return false;
  if (referencesWithin(name, length, factor, kPackSearchBudget)) return true;
  char* probe = packsReplaced(name, length);
  if (probe == nullptr) return false;
  DemanglerRun check{};
  check.name = probe;
  check.capacity = kPackCheckText / factor;
  check.status = -1;
  bool small = demangleOnItsStack(&check) && !check.filled;
  releaseStorageFrom(probe);
  return small;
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
  size_t width = frameLineFieldWidth(bufferSize);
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
  if (name == nullptr || !packSearchIsSmall(name)) return nullptr;
  char* out = static_cast<char*>(allocateStorage(kFrameLineFieldWidth + 1));
  if (out == nullptr) return nullptr;
  DemanglerRun text{};
  text.name = name;
  text.out = out;
  text.capacity = kFrameLineFieldWidth;
  text.status = -1;
  if (!demangleOnItsStack(&text)) {
    releaseStorageFrom(out);
    return nullptr;
  }
  return out;
}
