// The ELF32 symbol reader. Everything in this file runs in signal context.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "crash/maps.h"
#include "crash/storage.h"

namespace crash {
namespace {

// Turns an ELF32 image into a table of named address ranges, sorted so that an address can be
// found by binary search. load_symbol_table maps a file and passes its bytes to
// loadSymbolTableFromImage, which locates the dynamic and static symbol sections, checks them
// through openSection and runs keptName over the entries twice, first to count and then to fill.
// The table and its names are copies in the crash storage, so the mapping is dropped before the
// table is returned. find_symbol relies on the order sortSymbols leaves.
constexpr uint32_t kShtSymtab = 2;
constexpr uint32_t kShtDynsym = 11;
constexpr size_t kElfHeaderSize = 52;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSymbolSize = 16;

// Assembled byte by byte, so the field may sit at any alignment and the host's byte order does not
// matter. Each byte is widened before its shift, since an int shifted by 24 could reach the sign
// bit.
uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// True when [offset, offset + length) lies inside an image of `size` bytes.
bool inImage(uint64_t offset, uint64_t length, size_t size) {
  // The first test keeps the subtraction from wrapping. With size 100, offset 90 and length 20
  // fail because only 10 bytes remain, while offset 100 with length 0 passes.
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
  // The caller has checked the whole section header table, so any index below shnum can be read
  // here.
  const uint8_t* header = image + shoff + index * kSectionHeaderSize;
  uint32_t offset = read32(header + 16);
  uint32_t bytes = read32(header + 20);
  uint32_t link = read32(header + 24);
  uint32_t entsize = read32(header + 36);
  // A zero entry size would divide by zero below, and a link past the table would put the string
  // section's header out of bounds.
  if (entsize == 0 || link >= shnum) return false;
  uint64_t count = bytes / entsize;
  // Checked at the 16-byte stride that keptName walks, whatever entsize says: 320 bytes with
  // entsize 16 give 20 entries, which span 320 bytes.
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
  // Section index 0 marks an undefined symbol, one this module only refers to.
  if (shndx == 0) return nullptr;
  if (nameIndex >= section.stringsSize) return nullptr;
  const char* name = reinterpret_cast<const char*>(section.strings + nameIndex);
  const void* end = memchr(name, '\0', section.stringsSize - nameIndex);
  if (end == nullptr) return nullptr;
  *length = static_cast<size_t>(static_cast<const char*>(end) - name);
  // Only static entries face this filter. A dynamic entry of size 0 is kept, but its start equals
  // its end, so compare_symbol_range never matches it.
  if (!section.dynamic && (*length == 0 || value == 0 || symbolSize == 0)) return nullptr;
  return name;
}

// Compares instead of subtracting, because an unsigned 32-bit difference need not fit an int.
int compare_symbol_start(const void* a, const void* b) {
  uint32_t left = static_cast<const elf_symbol*>(a)->start;
  uint32_t right = static_cast<const elf_symbol*>(b)->start;
  return left > right ? 1 : left < right ? -1 : 0;
}

// bsearch passes the key first, so the two arguments differ in type. For a symbol from 0x1000 to
// 0x1040, address 0x103F gives 0, while 0x1040 gives 1 and sends the search to later symbols.
int compare_symbol_range(const void* key, const void* element) {
  uintptr_t address = *static_cast<const uintptr_t*>(key);
  const elf_symbol* symbol = static_cast<const elf_symbol*>(element);
  if (address < symbol->start) return -1;
  if (address >= symbol->end) return 1;
  return 0;
}

// In place and without allocation (qsort may allocate its work area).
void sortSymbols(elf_symbol* symbols, size_t count) {
  // The heapsort step: sinks the entry at root until no child starts later. Both subtrees must
  // already be heaps.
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
  // Entries from count / 2 on have no children, so with 5 entries the build starts at index 1.
  for (size_t i = count / 2; i-- > 0;) siftDown(i, count);
  // The root has the highest start left, so it takes the last open slot and the heap shrinks by
  // one.
  for (size_t end = count; end > 1; --end) {
    elf_symbol swap = symbols[0];
    symbols[0] = symbols[end - 1];
    symbols[end - 1] = swap;
    siftDown(0, end - 1);
  }
}

}  // namespace

symbol_table* loadSymbolTableFromImage(const uint8_t* image, size_t size) {
  if (size < kElfHeaderSize || read32(image) != kElfMagic) return nullptr;
  if (image[4] != 1 || image[5] != 1) return nullptr;  // ELFCLASS32, ELFDATA2LSB
  uint32_t shoff = read32(image + 32);
  uint32_t shnum = read16(image + 48);
  if (!inImage(shoff, uint64_t{shnum} * kSectionHeaderSize, size)) return nullptr;

  // Signed and wider than the section number, so -1 can mean "none". If a type occurs more than
  // once, the last section wins.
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

  // Counting first lets the array be allocated once at its exact size. Both passes must use the
  // same keptName test, or the fill would not match the allocation.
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
  // With nothing kept, a null array is no failure and the table is returned empty.
  if (table->symbols == nullptr && kept > 0) {
    releaseStorageFrom(table);
    return nullptr;
  }
  for (size_t s = 0; s < sectionCount; ++s) {
    for (size_t i = 0; i < sections[s].count; ++i) {
      const char* name = keptName(sections[s], i, &length);
      if (name == nullptr) continue;
      const uint8_t* entry = sections[s].entries + i * kSymbolSize;
      // The count is not set before this increment, so the fill depends on allocateStorage
      // returning zeroed memory.
      elf_symbol& symbol = table->symbols[table->num_symbols++];
      symbol.start = read32(entry + 4);
      symbol.end = symbol.start + read32(entry + 8);
      // Copied because load_symbol_table unmaps the image that holds the original text.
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

// Leaves an empty table behind, on which find_symbol returns null.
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
