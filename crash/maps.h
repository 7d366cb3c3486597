// Process maps, ELF32 symbol tables and frame lines: turns the unwound frames' absolute
// addresses into mapping-relative addresses, mapping paths and symbol names. Everything here
// runs in signal context: records live in the crash storage (crash/storage.h), files are read
// with open/read and mmap, and nothing takes a lock. The free functions only detach and clear
// records; their memory goes back to the storage when the enclosing StorageScope ends (a context
// gives back everything allocated since it was made).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "crash/unwind.h"

// ---- The ELF32 symbol reader (crash/elf.cpp) ----

extern "C" {

struct elf_symbol {
  uint32_t start;  // st_value, relative to the module's load base (Thumb bit kept)
  uint32_t end;    // start + st_size, exclusive
  char* name;
};

struct symbol_table {
  elf_symbol* symbols;  // sorted by start
  size_t num_symbols;
};

BC_EXPORT symbol_table* load_symbol_table(const char* path);
BC_EXPORT void free_symbol_table(symbol_table* table);
BC_EXPORT const elf_symbol* find_symbol(const symbol_table* table, uintptr_t relativeAddress);

}  // extern "C"

namespace crash {

// The first word of an ELF file (0x7F 'E' 'L' 'F'), read little-endian.
constexpr uint32_t kElfMagic = 0x464C457F;

// The symbol table of an ELF32 little-endian image of `size` bytes, checked against that size;
// null when the image is not such a file, has no symbol section, or a section lies outside it.
symbol_table* loadSymbolTableFromImage(const uint8_t* image, size_t size);

}  // namespace crash

// ---- The maps reader (crash/maps.cpp) ----

extern "C" {

struct region_unwind_data {
  symbol_table* symbols;  // null when loading failed or the region has no name
};

struct map_region {
  map_region* next;
  uintptr_t start;
  uintptr_t end;  // exclusive
  bool readable;
  bool executable;
  region_unwind_data* data;  // only readable, executable regions that begin with ELF magic
  char name[];               // the path, possibly empty
};

struct ptrace_context {
  map_region* map_info_list;
};

BC_EXPORT map_region* load_map_info_list(pid_t pid);
BC_EXPORT void free_map_info_list(map_region* list);
BC_EXPORT ptrace_context* load_ptrace_context(pid_t pid);
BC_EXPORT void free_ptrace_context(ptrace_context* context);
BC_EXPORT const map_region* find_map_info(const map_region* list, uintptr_t address);

}  // extern "C"

namespace crash {

// The fields of one maps line, parsed as "%lx-%lx %4s %*x %*x:%*x %*d%n" parses it.
struct MapsLine {
  uintptr_t start;
  uintptr_t end;
  char permissions[5];
  const char* name;   // into the line: after the inode and any white space; "" without inode
  size_t nameLength;  // without one trailing newline
};
// False when the line does not yield start, end and permissions.
bool parseMapsLine(const char* line, MapsLine* out);

}  // namespace crash

// ---- Symbol lookup, demangling and frame lines (crash/frame_line.cpp) ----

extern "C" {

struct frame_symbol {
  uintptr_t relative_pc;
  uintptr_t symbol_start;
  char* map_name;
  char* symbol_name;
  char* demangled_name;
};

BC_EXPORT void find_symbol_ptrace(const ptrace_context* context, uintptr_t address,
                                  const map_region** outRegion, const elf_symbol** outSymbol);
BC_EXPORT void get_backtrace_symbol(const ptrace_context* context, uintptr_t pc, frame_symbol* out);
BC_EXPORT void get_backtrace_symbols_ptrace(const ptrace_context* context,
                                            const unwound_frame* frames, size_t count,
                                            frame_symbol* out);
BC_EXPORT void free_backtrace_symbols(frame_symbol* symbols, size_t count);
BC_EXPORT int format_backtrace_line(unsigned frameNumber, const frame_symbol* symbol, char* buffer,
                                    size_t bufferSize);
// The text __cxa_demangle gives for `name`, in the storage, cut to the kFrameLineFieldWidth
// characters a report's frame line keeps of it: the demangler stops there, so a name costs no
// more than that part of its text, however long the whole would be (and a text the demangler
// would give up on only further on is kept). Null when it gives no text, when the storage
// cannot hold the text or the demangler's stack, and for a name whose pack expansions the
// demangler might search far longer than it prints (frame_line.cpp).
BC_EXPORT char* demangle_symbol_name(const char* name);

}  // extern "C"

namespace crash {

// How much of the map and symbol texts a frame line of `bufferSize` bytes keeps.
constexpr size_t frameLineFieldWidth(size_t bufferSize) {
  return bufferSize >= 80 ? (bufferSize - 80) / 2 : 0;
}
// The report's frame lines, and the 360 characters of each text they keep.
constexpr size_t kFrameLineSize = 800;
constexpr size_t kFrameLineFieldWidth = frameLineFieldWidth(kFrameLineSize);

}  // namespace crash
