// Everything in this file runs in signal context.
#include "crash/maps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

constexpr uint32_t kElfMagic = 0x464C457F;
constexpr uint32_t kShtSymtab = 2;
constexpr uint32_t kShtDynsym = 11;
constexpr size_t kElfHeaderSize = 52;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSymbolSize = 16;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* skipSpace(const char* p) {
  while (isSpace(*p)) ++p;
  return p;
}

// One scanf number conversion: white space, an optional sign, digits of `base` (16 allows a
// 0x prefix). Null when no digit follows.
const char* scanNumber(const char* p, int base, uint64_t* value) {
  p = skipSpace(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0) p += 2;
  uint64_t result = 0;
  const char* digits = p;
  for (int d; (d = hexValue(*p)) >= 0 && d < base; ++p)
    result = result * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  if (p == digits) return nullptr;
  *value = negative ? 0 - result : result;
  return p;
}

uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// True when [offset, offset + length) lies inside an image of `size` bytes.
bool inImage(uint64_t offset, uint64_t length, size_t size) {
  return offset <= size && length <= size - offset;
}

// One symbol section with its string table, every range checked against the image.
struct SymbolSection {
  const uint8_t* entries = nullptr;
  size_t count = 0;
  const uint8_t* strings = nullptr;
  size_t stringsSize = 0;
  bool dynamic = false;
};

bool openSection(const uint8_t* image, size_t size, uint64_t shoff, uint32_t shnum, uint32_t index,
                 bool dynamic, SymbolSection* out) {
  const uint8_t* header = image + shoff + index * kSectionHeaderSize;
  uint32_t offset = read32(header + 16);
  uint32_t bytes = read32(header + 20);
  uint32_t link = read32(header + 24);
  uint32_t entsize = read32(header + 36);
  if (entsize == 0 || link >= shnum) return false;
  uint64_t count = bytes / entsize;
  if (!inImage(offset, count * kSymbolSize, size)) return false;
  const uint8_t* strings = image + shoff + link * kSectionHeaderSize;
  uint32_t stringsOffset = read32(strings + 16);
  uint32_t stringsSize = read32(strings + 20);
  if (!inImage(stringsOffset, stringsSize, size)) return false;
  out->entries = image + offset;
  out->count = static_cast<size_t>(count);
  out->strings = image + stringsOffset;
  out->stringsSize = stringsSize;
  out->dynamic = dynamic;
  return true;
}

// The name of entry i when it is kept, else null. A name outside the string table, or one not
// terminated inside it, drops the entry.
const char* keptName(const SymbolSection& section, size_t i, size_t* length) {
  const uint8_t* entry = section.entries + i * kSymbolSize;
  uint32_t nameIndex = read32(entry);
  uint32_t value = read32(entry + 4);
  uint32_t symbolSize = read32(entry + 8);
  uint16_t shndx = read16(entry + 14);
  if (shndx == 0) return nullptr;
  if (nameIndex >= section.stringsSize) return nullptr;
  const char* name = reinterpret_cast<const char*>(section.strings + nameIndex);
  const void* end = memchr(name, '\0', section.stringsSize - nameIndex);
  if (end == nullptr) return nullptr;
  *length = static_cast<size_t>(static_cast<const char*>(end) - name);
  if (!section.dynamic && (*length == 0 || value == 0 || symbolSize == 0)) return nullptr;
  return name;
}

int compare_symbol_start(const void* a, const void* b) {
  uint32_t left = static_cast<const elf_symbol*>(a)->start;
  uint32_t right = static_cast<const elf_symbol*>(b)->start;
  return left > right ? 1 : left < right ? -1 : 0;
}

int compare_symbol_range(const void* key, const void* element) {
  uintptr_t address = *static_cast<const uintptr_t*>(key);
  const elf_symbol* symbol = static_cast<const elf_symbol*>(element);
  if (address < symbol->start) return -1;
  if (address >= symbol->end) return 1;
  return 0;
}

// In place and without allocation (qsort may allocate its work area).
void sortSymbols(elf_symbol* symbols, size_t count) {
  auto siftDown = [symbols](size_t root, size_t end) {
    for (size_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && compare_symbol_start(&symbols[child], &symbols[child + 1]) < 0)
        ++child;
      if (compare_symbol_start(&symbols[root], &symbols[child]) >= 0) return;
      elf_symbol swap = symbols[root];
      symbols[root] = symbols[child];
      symbols[child] = swap;
    }
  };
  for (size_t i = count / 2; i-- > 0;) siftDown(i, count);
  for (size_t end = count; end > 1; --end) {
    elf_symbol swap = symbols[0];
    symbols[0] = symbols[end - 1];
    symbols[end - 1] = swap;
    siftDown(0, end - 1);
  }
}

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

bool parseMapsLine(const char* line, MapsLine* out) {
  uint64_t start;
  uint64_t end;
  const char* p = scanNumber(line, 16, &start);
  if (p == nullptr || *p++ != '-') return false;
  p = scanNumber(p, 16, &end);
  if (p == nullptr) return false;
  p = skipSpace(p);
  size_t permissions = 0;
  while (permissions < 4 && *p != '\0' && !isSpace(*p)) out->permissions[permissions++] = *p++;
  if (permissions == 0) return false;
  out->permissions[permissions] = '\0';
  out->start = static_cast<uintptr_t>(start);
  out->end = static_cast<uintptr_t>(end);

  // Offset, device and inode: a line that stops before the inode has no name.
  uint64_t skipped;
  const char* name = nullptr;
  if ((p = scanNumber(p, 16, &skipped)) != nullptr &&
      (p = scanNumber(p, 16, &skipped)) != nullptr && *p++ == ':' &&
      (p = scanNumber(p, 16, &skipped)) != nullptr &&
      (p = scanNumber(p, 10, &skipped)) != nullptr) {
    name = skipSpace(p);
  }
  if (name == nullptr) name = line + strlen(line);
  size_t length = strlen(name);
  if (length > 0 && name[length - 1] == '\n') --length;
  out->name = name;
  out->nameLength = length;
  return true;
}

symbol_table* loadSymbolTableFromImage(const uint8_t* image, size_t size) {
  if (size < kElfHeaderSize || read32(image) != kElfMagic) return nullptr;
  if (image[4] != 1 || image[5] != 1) return nullptr;  // ELFCLASS32, ELFDATA2LSB
  uint32_t shoff = read32(image + 32);
  uint32_t shnum = read16(image + 48);
  if (!inImage(shoff, uint64_t{shnum} * kSectionHeaderSize, size)) return nullptr;

  int64_t dynamicIndex = -1;
  int64_t staticIndex = -1;
  for (uint32_t i = 0; i < shnum; ++i) {
    uint32_t type = read32(image + shoff + i * kSectionHeaderSize + 4);
    if (type == kShtDynsym) dynamicIndex = i;
    if (type == kShtSymtab) staticIndex = i;
  }
  if (dynamicIndex < 0 && staticIndex < 0) return nullptr;

  SymbolSection sections[2];
  size_t sectionCount = 0;
  if (dynamicIndex >= 0) {
    if (!openSection(image, size, shoff, shnum, static_cast<uint32_t>(dynamicIndex), true,
                     &sections[sectionCount++])) {
      return nullptr;
    }
  }
  if (staticIndex >= 0) {
    if (!openSection(image, size, shoff, shnum, static_cast<uint32_t>(staticIndex), false,
                     &sections[sectionCount++])) {
      return nullptr;
    }
  }

  size_t kept = 0;
  size_t length;
  for (size_t s = 0; s < sectionCount; ++s) {
    for (size_t i = 0; i < sections[s].count; ++i) {
      if (keptName(sections[s], i, &length) != nullptr) ++kept;
    }
  }

  symbol_table* table = static_cast<symbol_table*>(allocateStorage(sizeof(symbol_table)));
  if (table == nullptr) return nullptr;
  table->symbols = kept > SIZE_MAX / sizeof(elf_symbol)
                       ? nullptr
                       : static_cast<elf_symbol*>(allocateStorage(kept * sizeof(elf_symbol)));
  if (table->symbols == nullptr && kept > 0) {
    releaseStorageFrom(table);
    return nullptr;
  }
  for (size_t s = 0; s < sectionCount; ++s) {
    for (size_t i = 0; i < sections[s].count; ++i) {
      const char* name = keptName(sections[s], i, &length);
      if (name == nullptr) continue;
      const uint8_t* entry = sections[s].entries + i * kSymbolSize;
      elf_symbol& symbol = table->symbols[table->num_symbols++];
      symbol.start = read32(entry + 4);
      symbol.end = symbol.start + read32(entry + 8);
      symbol.name = copyToStorage(name, length);
      if (symbol.name == nullptr) {
        releaseStorageFrom(table);
        return nullptr;
      }
    }
  }
  sortSymbols(table->symbols, table->num_symbols);
  return table;
}

}  // namespace crash

using namespace crash;

extern "C" map_region* load_map_info_list(pid_t pid) {
  char path[64];
  TextWriter(path, sizeof path).text("/proc/").signedDecimal(pid).text("/maps");
  LineReader reader(path);
  if (!reader.isOpen()) return nullptr;
  map_region* list = nullptr;
  char line[1024];
  while (reader.readLine(line, sizeof line)) {
    MapsLine fields;
    if (!parseMapsLine(line, &fields)) continue;
    map_region* region =
        static_cast<map_region*>(allocateStorage(sizeof(map_region) + fields.nameLength + 1));
    if (region == nullptr) continue;
    region->start = fields.start;
    region->end = fields.end;
    bool full = strlen(fields.permissions) == 4;
    region->readable = full && fields.permissions[0] == 'r';
    region->executable = full && fields.permissions[2] == 'x';
    memcpy(region->name, fields.name, fields.nameLength);
    region->name[fields.nameLength] = '\0';
    region->next = list;
    list = region;
  }
  return list;
}

extern "C" void free_map_info_list(map_region* list) {
  while (list != nullptr) {
    map_region* next = list->next;
    list->next = nullptr;
    list = next;
  }
}

extern "C" ptrace_context* load_ptrace_context(pid_t pid) {
  ptrace_context* context = static_cast<ptrace_context*>(allocateStorage(sizeof(ptrace_context)));
  if (context == nullptr) return nullptr;
  context->map_info_list = load_map_info_list(pid);
  for (map_region* region = context->map_info_list; region != nullptr; region = region->next) {
    uint32_t magic;
    if (!region->readable || !region->executable || !peek_word(region->start, &magic) ||
        magic != kElfMagic) {
      continue;
    }
    region->data = static_cast<region_unwind_data*>(allocateStorage(sizeof(region_unwind_data)));
    if (region->data != nullptr && region->name[0] != '\0') {
      region->data->symbols = load_symbol_table(region->name);
    }
  }
  return context;
}

extern "C" void free_ptrace_context(ptrace_context* context) {
  if (context == nullptr) return;
  for (map_region* region = context->map_info_list; region != nullptr; region = region->next) {
    if (region->data == nullptr) continue;
    free_symbol_table(region->data->symbols);
    region->data = nullptr;
  }
  free_map_info_list(context->map_info_list);
  context->map_info_list = nullptr;
  releaseStorageFrom(context);
}

extern "C" const map_region* find_map_info(const map_region* list, uintptr_t address) {
  for (; list != nullptr; list = list->next) {
    if (list->start <= address && address < list->end) return list;
  }
  return nullptr;
}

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

extern "C" symbol_table* load_symbol_table(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || status.st_size <= 0 ||
      static_cast<unsigned long long>(status.st_size) > SIZE_MAX) {
    close(fd);
    return nullptr;
  }
  size_t size = static_cast<size_t>(status.st_size);
  void* image = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (image == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  symbol_table* table = loadSymbolTableFromImage(static_cast<const uint8_t*>(image), size);
  munmap(image, size);
  close(fd);
  return table;
}

extern "C" void free_symbol_table(symbol_table* table) {
  if (table == nullptr) return;
  table->symbols = nullptr;
  table->num_symbols = 0;
}

extern "C" const elf_symbol* find_symbol(const symbol_table* table, uintptr_t relativeAddress) {
  if (table == nullptr || table->num_symbols == 0) return nullptr;
  return static_cast<const elf_symbol*>(bsearch(&relativeAddress, table->symbols,
                                                table->num_symbols, sizeof(elf_symbol),
                                                compare_symbol_range));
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
