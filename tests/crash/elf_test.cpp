#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crash/maps.h"
#include "support.h"

namespace {

using Symbol = std::tuple<uint32_t, uint32_t, std::string>;  // start, end, name

std::string fixturePath() {
  const char* path = std::getenv("BC_ELF_FIXTURE");
  return path != nullptr ? path : "";
}

// The symbols that should be kept, from the cross toolchain's readelf: defined dynamic
// symbols, and defined static symbols with a name, a value and a size.
std::vector<Symbol> expectedSymbols() {
  std::ifstream in(fixturePath() + ".symbols");
  std::vector<Symbol> kept;
  // Set by the heading of each table in the listing, since the filter further down is stricter for
  // static symbols than for dynamic ones.
  bool dynamic = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Symbol table '", 0) == 0) {
      dynamic = line.find("'.dynsym'") != std::string::npos;
      continue;
    }
    std::istringstream fields(line);
    std::string number, value, size, type, bind, visibility, index, name;
    if (!(fields >> number >> value >> size >> type >> bind >> visibility >> index)) continue;
    // The column heading also has enough fields, and its "Num:" ends in a colon too, so the first
    // character must be a digit as well.
    if (number.empty() || number.back() != ':' || !isdigit(static_cast<unsigned char>(number[0]))) {
      continue;
    }
    std::getline(fields >> std::ws, name);
    // Dynamic names can carry a version: "puts@LIBC" becomes "puts". Without an "@" find gives
    // npos and the whole name stays.
    name = name.substr(0, name.find('@'));
    if (type == "SECTION") name.clear();  // readelf shows the section's name; the entry has none
    uint32_t start = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    // readelf prints large sizes in hex with a 0x prefix and others in decimal; base 0 accepts
    // both.
    uint32_t bytes = static_cast<uint32_t>(std::stoul(size, nullptr, 0));
    if (index == "UND") continue;
    // Dynamic symbols skip this filter, so one of size 0 is kept with start equal to end.
    if (!dynamic && (name.empty() || start == 0 || bytes == 0)) continue;
    kept.emplace_back(start, start + bytes, name);
  }
  return kept;
}

// Copies the names into strings, so the result compares by content and stays usable after the
// table is freed.
std::vector<Symbol> symbolsOf(const symbol_table* table) {
  std::vector<Symbol> symbols;
  for (size_t i = 0; i < table->num_symbols; ++i) {
    const elf_symbol& s = table->symbols[i];
    symbols.emplace_back(s.start, s.end, s.name);
  }
  return symbols;
}

size_t countNamed(const std::vector<Symbol>& symbols, const std::string& name) {
  return static_cast<size_t>(std::count_if(
      symbols.begin(), symbols.end(), [&](const Symbol& s) { return std::get<2>(s) == name; }));
}

class SymbolTable : public crashtest::StorageTest {};

TEST_F(SymbolTable, KeepsWhatBothTablesDefineSortedByStart) {
  symbol_table* table = load_symbol_table(fixturePath().c_str());
  ASSERT_NE(table, nullptr);
  std::vector<Symbol> symbols = symbolsOf(table);
  // The order is checked before the sort below, which would hide a mistake. Equal starts are
  // allowed, because a symbol defined in both tables appears twice.
  for (size_t i = 1; i < symbols.size(); ++i) {
    EXPECT_LE(std::get<0>(symbols[i - 1]), std::get<0>(symbols[i]));
  }
  std::vector<Symbol> expected = expectedSymbols();
  ASSERT_FALSE(expected.empty());
  // Sorting whole tuples on both sides removes differences in order among equal starts, while
  // duplicates still have to match in number.
  std::sort(symbols.begin(), symbols.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(symbols, expected);

  // A count of 2 shows that the entries from the two tables are not merged.
  struct Case {
    const char* name;
    size_t count;
  } cases[] = {
      {"fixture_exported", 2},  // both tables, same range
      {"fixture_arm_state", 2},
      {"fixture_data", 2},
      {"fixture_local", 1},  // static table only
      {"fixture_hidden", 1},
      {"puts", 0},  // an import: undefined
      {"$t", 0},    // mapping symbols have no size
      {"$d", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countNamed(symbols, c.name), c.count);
  }
  for (const Symbol& s : symbols) {
    // Thumb functions keep bit 0; the ARM-state one has it clear.
    if (std::get<2>(s) == "fixture_exported") {
      EXPECT_EQ(std::get<0>(s) & 1, 1u);
    }
    if (std::get<2>(s) == "fixture_arm_state") {
      EXPECT_EQ(std::get<0>(s) & 1, 0u);
    }
  }
  free_symbol_table(table);
  // Freeing a null table must be accepted.
  free_symbol_table(nullptr);
}

TEST(FindSymbol, MatchesHalfOpenRangesAndKeepsTheThumbBit) {
  char f[] = "f";
  char t[] = "t";
  char empty[] = "empty";
  // Sorted by start, as the loader's tables are. The empty entry sits exactly where f ends, so
  // 0x1040 must match neither of them. The start of t has the Thumb bit set, so 0x2000 misses it
  // and 0x2001 is its first address.
  elf_symbol symbols[] = {{0x1000, 0x1040, f}, {0x1040, 0x1040, empty}, {0x2001, 0x2011, t}};
  symbol_table table{symbols, 3};
  struct Case {
    uintptr_t address;
    const char* name;
  } cases[] = {
      {0x0fff, nullptr}, {0x1000, "f"},          {0x103f, "f"}, {0x1040, nullptr},
      {0x2000, nullptr}, {0x2001, "t"},          {0x2010, "t"}, {0x2011, nullptr},
      {0, nullptr},      {UINTPTR_MAX, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const elf_symbol* found = find_symbol(&table, c.address);
    if (c.name == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences the result.
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->name, c.name);
    }
  }
  EXPECT_EQ(find_symbol(nullptr, 0x1000), nullptr);
  symbol_table none{nullptr, 0};
  EXPECT_EQ(find_symbol(&none, 0x1000), nullptr);
}

// memcpy allows unaligned offsets. The value is taken in host byte order, so the host must be
// little-endian like the fixture, and the caller must keep offset + 4 within the string.
uint32_t get32(const std::string& bytes, size_t offset) {
  uint32_t value;
  memcpy(&value, bytes.data() + offset, 4);
  return value;
}
void put32(std::string& bytes, size_t offset, uint32_t value) { memcpy(&bytes[offset], &value, 4); }

// Truncated and hostile files fail to load (or lose the bad entry), never read outside the file.
TEST_F(SymbolTable, RejectsTruncatedAndCorruptFiles) {
  const std::string good = crashtest::readFile(fixturePath());
  ASSERT_GT(good.size(), 1000u);
  // In the 32-bit ELF header, the section table's offset is at 32 and its entry count at 48.
  const uint32_t shoff = get32(good, 32);
  uint16_t shnum;
  memcpy(&shnum, good.data() + 48, 2);
  size_t symtab = 0;
  size_t dynsym = 0;
  // Section headers are 40 bytes, with the type at +4: 2 is the static symbol table, 11 the
  // dynamic one. The variables hold the file offset of the header, not of the symbols, so 0 can
  // mean "not found".
  for (size_t i = 0; i < shnum; ++i) {
    uint32_t type = get32(good, shoff + i * 40 + 4);
    if (type == 2) symtab = shoff + i * 40;
    if (type == 11) dynsym = shoff + i * 40;
  }
  ASSERT_NE(symtab, 0u);
  ASSERT_NE(dynsym, 0u);
  // The field at +24 links to the string table by section index; index 5, for instance, gives the
  // header at shoff + 200.
  const size_t symtabStrings = shoff + get32(good, symtab + 24) * 40;

  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  // Works on a fresh copy of the fixture, so one case cannot affect another.
  auto patched = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    put32(bytes, offset, value);
    return bytes;
  };
  auto byte = [&](size_t offset, char value) {
    std::string bytes = good;
    bytes[offset] = value;
    return bytes;
  };
  // Type 1 is plain program data, so the file keeps its layout but no longer has a symbol table of
  // either kind.
  auto noSymbolSections = [&] {
    std::string bytes = good;
    put32(bytes, symtab + 4, 1);
    put32(bytes, dynsym + 4, 1);
    return bytes;
  };
  // In a section header +16 is the offset, +20 the size and +36 the entry size. Values near the
  // 32-bit limit catch range checks that overflow: 0xFFFFFFF0 + 0x20 wraps to 0x10, which looks
  // like a position inside the file. The case with a dynamic entry size of zero shows that one bad
  // table rejects the file even when the other is intact.
  std::vector<Case> cases = {
      {"empty", "", false},
      {"text", "just some text, not an ELF file at all, long enough for a header.........", false},
      {"header only", good.substr(0, 52), false},
      {"cut inside header", good.substr(0, 40), false},
      {"cut in half", good.substr(0, good.size() / 2), false},
      {"last byte missing", good.substr(0, good.size() - 1), false},
      {"bad magic", byte(1, 'X'), false},
      {"64-bit class", byte(4, 2), false},
      {"big endian", byte(5, 2), false},
      {"section table beyond the end", patched(32, 0xFFFFFFF0), false},
      {"section table wraps", patched(32, static_cast<uint32_t>(good.size() - 8)), false},
      {"no symbol sections", noSymbolSections(), false},
      {"symbols beyond the end", patched(symtab + 16, 0xFFFFFF00), false},
      {"symbol size huge", patched(symtab + 20, 0xFFFFFFF0), false},
      {"entry size zero", patched(symtab + 36, 0), false},
      {"string table index out of range", patched(symtab + 24, 0xFFFF), false},
      {"strings beyond the end", patched(symtabStrings + 16, 0xFFFFFFF0), false},
      {"strings too long", patched(symtabStrings + 20, 0x7FFFFFFF), false},
      {"dynamic entry size zero", patched(dynsym + 36, 0), false},
      // A string table that ends without its final NUL loses only the entries it cuts off.
      {"strings one short", patched(symtabStrings + 20, get32(good, symtabStrings + 20) - 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    symbol_table* table = crash::loadSymbolTableFromImage(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(table != nullptr, c.loads);
    // The same bytes also go through a real file, so loading by path must give the same verdict as
    // loading from memory.
    std::string path = crashtest::tempPath("elf");
    crashtest::writeFile(path, c.bytes);
    table = load_symbol_table(path.c_str());
    EXPECT_EQ(table != nullptr, c.loads);
    unlink(path.c_str());
  }
  EXPECT_EQ(load_symbol_table("/nonexistent/libnothing.so"), nullptr);
}

// Names whose index lies outside the string table are dropped, the rest stay.
TEST_F(SymbolTable, DropsEntriesWithBadNames) {
  std::string bytes = crashtest::readFile(fixturePath());
  symbol_table* table =
      crash::loadSymbolTableFromImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_NE(table, nullptr);
  // The count for the untouched fixture is the baseline; the bytes are patched in place
  // afterwards.
  size_t all = table->num_symbols;
  const uint32_t shoff = get32(bytes, 32);
  uint16_t shnum;
  memcpy(&shnum, bytes.data() + 48, 2);
  for (size_t i = 0; i < shnum; ++i) {
    if (get32(bytes, shoff + i * 40 + 4) != 11) continue;
    // File offset of the dynamic symbols, which are 16 bytes apiece. The search below stops at the
    // first defined one, so the fixture must export at least one symbol.
    uint32_t entries = get32(bytes, shoff + i * 40 + 16);
    // Entry 0 is the null symbol; entry 1 onwards are real. Break one defined entry's name.
    for (uint32_t entry = entries + 16;; entry += 16) {
      uint16_t shndx;
      memcpy(&shndx, bytes.data() + entry + 14, 2);
      // Section index 0 marks an undefined symbol. The loader leaves those out anyway, so breaking
      // one would not change the count.
      if (shndx == 0) continue;
      // The first word of an entry is its name's offset in the string table, and this value lies
      // far outside it.
      put32(bytes, entry, 0xFFFFFFF0);
      break;
    }
  }
  table =
      crash::loadSymbolTableFromImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_NE(table, nullptr);
  // Exactly one entry goes: the same symbol in the static table has its own entry and name, and
  // stays.
  EXPECT_EQ(table->num_symbols, all - 1);
}

// A small ELF32 file made here, laid out so that each range check is met exactly: the header,
// the three section headers that e_shnum counts (null, symbols, strings) and a fourth, uncounted
// one that describes the strings as well, then the strings, then the symbols, which end where
// the file ends. Right after the file, in the same buffer, lie bytes that read as one more
// symbol: a check that lets a section run one entry past the end takes it in.
struct CraftedElf {
  static constexpr size_t kHeaders = 52;
  static constexpr size_t kSymbolsHeader = kHeaders + 40;
  static constexpr size_t kStringsHeader = kHeaders + 80;
  static constexpr size_t kStrings = kHeaders + 4 * 40;
  static constexpr char kNames[] = "\0alpha\0beta\0gamma";  // with its final NUL: 18 bytes
  static constexpr size_t kSymbols = kStrings + 20;
  static constexpr size_t kSize = kSymbols + 4 * 16;  // the null symbol and three

  CraftedElf() : bytes(kSize + 16, '\0') {
    const char identification[] = {0x7f, 'E', 'L', 'F', 1, 1, 1};  // ELF32, little-endian
    memcpy(&bytes[0], identification, sizeof identification);
    put32(bytes, 32, kHeaders);                           // e_shoff
    put16(46, 40);                                        // e_shentsize
    put16(48, 3);                                         // e_shnum
    section(kSymbolsHeader, 2, kSymbols, 4 * 16, 2, 16);  // SHT_SYMTAB
    section(kStringsHeader, 3, kStrings, sizeof kNames, 0, 0);
    section(kStringsHeader + 40, 3, kStrings, sizeof kNames, 0, 0);
    memcpy(&bytes[kStrings], kNames, sizeof kNames);
    symbol(kSymbols + 16, 1, 0x100, 0x10);  // alpha
    symbol(kSymbols + 32, 7, 0x200, 0x40);  // beta
    symbol(kSymbols + 48, 12, 0x300, 4);    // gamma
    symbol(kSize, 1, 0x400, 4);             // past the end: "alpha" again
  }

  void put16(size_t offset, uint16_t value) { memcpy(&bytes[offset], &value, 2); }
  void section(size_t at, uint32_t type, uint32_t offset, uint32_t size, uint32_t link,
               uint32_t entsize) {
    put32(bytes, at + 4, type);
    put32(bytes, at + 16, offset);
    put32(bytes, at + 20, size);
    put32(bytes, at + 24, link);
    put32(bytes, at + 36, entsize);
  }
  void symbol(size_t at, uint32_t name, uint32_t value, uint32_t size) {
    put32(bytes, at, name);
    put32(bytes, at + 4, value);
    put32(bytes, at + 8, size);
    put16(at + 14, 1);  // st_shndx: defined
  }

  std::string bytes;
  size_t size = kSize;  // of the file; the buffer holds the one symbol more
};

TEST_F(SymbolTable, CraftedFileAtTheEdgesOfItsRanges) {
  using Elf = CraftedElf;
  struct Case {
    const char* what;
    std::function<void(Elf&)> change;
    std::vector<Symbol> expected;  // sorted by start; empty: the file does not load
  };
  const std::vector<Symbol> all = {
      {0x100, 0x110, "alpha"}, {0x200, 0x240, "beta"}, {0x300, 0x304, "gamma"}};
  const Case cases[] = {
      {"as made", [](Elf&) {}, all},
      {"dynamic symbols", [](Elf& e) { put32(e.bytes, Elf::kSymbolsHeader + 4, 11); }, all},
      // sh_link names a section by index: the last counted one is the strings, one more is
      // past the table, however much its bytes look like a section header.
      {"string table link equal to the section count",
       [](Elf& e) { put32(e.bytes, Elf::kSymbolsHeader + 24, 3); },
       {}},
      {"string table link past the section count",
       [](Elf& e) { put32(e.bytes, Elf::kSymbolsHeader + 24, 4); },
       {}},
      {"the counted headers include the fourth",
       [](Elf& e) {
         e.put16(48, 4);
         put32(e.bytes, Elf::kSymbolsHeader + 24, 3);
       },
       all},
      {"symbols one entry past the end of the file",
       [](Elf& e) { put32(e.bytes, Elf::kSymbolsHeader + 20, 5 * 16); },
       {}},
      {"the last symbol cut by a byte", [](Elf& e) { e.size -= 1; }, {}},
      {"a size that is no whole number of entries",
       [](Elf& e) { put32(e.bytes, Elf::kSymbolsHeader + 20, 4 * 16 + 15); }, all},
      {"three of the four entries",
       [](Elf& e) { put32(e.bytes, Elf::kSymbolsHeader + 20, 3 * 16); },
       {{0x100, 0x110, "alpha"}, {0x200, 0x240, "beta"}}},
      {"strings up to the end of the file",
       [](Elf& e) {
         put32(e.bytes, Elf::kStringsHeader + 20, static_cast<uint32_t>(e.size - Elf::kStrings));
       },
       all},
      {"strings one byte past the end of the file",
       [](Elf& e) {
         put32(e.bytes, Elf::kStringsHeader + 20,
               static_cast<uint32_t>(e.size - Elf::kStrings + 1));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Elf elf;
    c.change(elf);
    symbol_table* table = crash::loadSymbolTableFromImage(
        reinterpret_cast<const uint8_t*>(elf.bytes.data()), elf.size);
    if (c.expected.empty()) {
      EXPECT_EQ(table, nullptr);
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(symbolsOf(table), c.expected);
  }
}

}  // namespace
