#include "crash/maps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

TEST(MapsLine, ParsesAsTheScanPatternDoes) {
  struct Case {
    const char* line;
    // False when the range or the permission field cannot be read; the expected values after it
    // are then not compared.
    bool ok;
    uintptr_t start;
    uintptr_t end;
    const char* permissions;
    // Empty for an anonymous mapping and also when reading stops early. For "rwxpq", four
    // characters fill the permissions and the leftover q stands where the hexadecimal offset
    // should be, so "/a" is never reached.
    const char* name;
  } cases[] = {
      {"00008000-0000a000 r-xp 00000000 1f:01 123        /system/bin/app_process\n", true, 0x8000,
       0xa000, "r-xp", "/system/bin/app_process"},
      {"b6f00000-b6f21000 rw-p 00000000 00:00 0 \n", true, 0xb6f00000, 0xb6f21000, "rw-p", ""},
      {"b6f00000-b6f21000 rw-p 00000000 00:00 0", true, 0xb6f00000, 0xb6f21000, "rw-p", ""},
      {"1000-2000 r--s 0 08:02 77 /path with spaces.so\n", true, 0x1000, 0x2000, "r--s",
       "/path with spaces.so"},
      {"1000-2000 r-xp 0 08:02 77 [vdso]", true, 0x1000, 0x2000, "r-xp", "[vdso]"},
      // Only one trailing newline is removed.
      {"1000-2000 r-xp 0 08:02 77 /a\n\n", true, 0x1000, 0x2000, "r-xp", "/a\n"},
      // A permission field is read up to four characters.
      {"1000-2000 rwxpq 0 08:02 77 /a", true, 0x1000, 0x2000, "rwxp", ""},
      {"1000-2000 rx 0 08:02 77 /short", true, 0x1000, 0x2000, "rx", "/short"},
      // Stops before the inode: the three fields are there, the name is not.
      {"1000-2000 r-xp 0 08:02", true, 0x1000, 0x2000, "r-xp", ""},
      {"1000-2000 r-xp", true, 0x1000, 0x2000, "r-xp", ""},
      {"1000-2000", false, 0, 0, "", ""},
      {"1000 2000 r-xp 0 0:0 0 /a", false, 0, 0, "", ""},
      {"zz-2000 r-xp 0 0:0 0 /a", false, 0, 0, "", ""},
      {"", false, 0, 0, "", ""},
      {"\n", false, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    crash::MapsLine fields{};
    ASSERT_EQ(crash::parseMapsLine(c.line, &fields), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(fields.start, c.start);
    EXPECT_EQ(fields.end, c.end);
    EXPECT_STREQ(fields.permissions, c.permissions);
    // The name is taken by its length, so the check needs no terminator after it: in the first row
    // it must stop just before the newline.
    EXPECT_EQ(std::string(fields.name, fields.nameLength), c.name);
  }
}

class ProcessMaps : public crashtest::StorageTest {};

// The maps file runs in ascending address order; the list runs the other way, and it begins
// with the file's last line.
TEST_F(ProcessMaps, ListIsTheMapsFileInReverseOrder) {
  map_region* list = load_map_info_list(getpid());
  ASSERT_NE(list, nullptr);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string lastLine;
  while (std::getline(maps, line)) lastLine = line;
  crash::MapsLine last{};
  ASSERT_TRUE(crash::parseMapsLine(lastLine.c_str(), &last));
  EXPECT_EQ(list->start, last.start);
  EXPECT_EQ(list->end, last.end);
  EXPECT_EQ(std::string(last.name, last.nameLength), list->name);
  for (const map_region* region = list; region->next != nullptr; region = region->next) {
    EXPECT_GT(region->start, region->next->start);
  }

  auto self = reinterpret_cast<uintptr_t>(&load_map_info_list);
  const map_region* code = find_map_info(list, self);
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->readable);
  EXPECT_TRUE(code->executable);
  // The reporter's code is linked into this program.
  char program[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", program, sizeof program - 1), 0);
  EXPECT_STREQ(code->name, program);
  EXPECT_EQ(find_map_info(list, 0), nullptr);
  free_map_info_list(list);
}

// Linux process ids stay far below this number, so there is no maps file to open.
TEST_F(ProcessMaps, MissingProcessGivesNoList) {
  EXPECT_EQ(load_map_info_list(0x7ffffff0), nullptr);
}

// Only readable, executable mappings that begin with the ELF magic get a symbol table; a
// writable copy of the same ELF file gets none.
TEST_F(ProcessMaps, OnlyExecutableElfRegionsGetSymbols) {
  const char* fixture = std::getenv("BC_ELF_FIXTURE");
  ASSERT_NE(fixture, nullptr);
  int fd = open(fixture, O_RDONLY);
  ASSERT_GE(fd, 0);
  // Both mappings cover the file's first page and so begin with the same ELF magic; only the
  // permissions can explain a different result. They stay valid after the descriptor is closed.
  void* code = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
  void* data = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(code, MAP_FAILED);
  ASSERT_NE(data, MAP_FAILED);

  // Loaded after the two mmap calls, since the context has to list both new regions.
  ptrace_context* context = load_ptrace_context(getpid());
  ASSERT_NE(context, nullptr);
  const map_region* codeRegion =
      find_map_info(context->map_info_list, reinterpret_cast<uintptr_t>(code));
  const map_region* dataRegion =
      find_map_info(context->map_info_list, reinterpret_cast<uintptr_t>(data));
  ASSERT_NE(codeRegion, nullptr);
  ASSERT_NE(dataRegion, nullptr);
  EXPECT_FALSE(dataRegion->executable);
  EXPECT_EQ(dataRegion->data, nullptr);
  ASSERT_NE(codeRegion->data, nullptr);
  ASSERT_NE(codeRegion->data->symbols, nullptr);
  EXPECT_GT(codeRegion->data->symbols->num_symbols, 0u);
  // Checked in one direction only: a region with data must be readable and executable, but an
  // executable region may have none.
  for (const map_region* region = context->map_info_list; region != nullptr;
       region = region->next) {
    if (region->data != nullptr) {
      EXPECT_TRUE(region->readable && region->executable) << region->name;
    }
  }
  free_ptrace_context(context);
  munmap(code, 4096);
  munmap(data, 4096);
}

// A made-up process: a library with one symbol at its last bytes, a gap, an executable mapping
// without a name (JIT code, a trampoline) and a data mapping. The list runs from high addresses
// down, as the maps reader builds it.
class MadeUpMaps : public crashtest::StorageTest {
 protected:
  void SetUp() override {
    add(0x1000, 0x2000, true, "/system/lib/liba.so");
    add(0x3000, 0x4000, true, "");
    add(0x4000, 0x5000, false, "/system/lib/libb.so");
    m_region[0]->data =
        static_cast<region_unwind_data*>(crash::allocateStorage(sizeof(region_unwind_data)));
    m_symbols[0] = {0xff0, 0x1000, m_lastName};
    m_table = {m_symbols, 1};
    m_region[0]->data->symbols = &m_table;
    m_context.map_info_list = m_list;
  }

  void add(uintptr_t start, uintptr_t end, bool executable, const char* name) {
    size_t length = strlen(name);
    auto* region =
        static_cast<map_region*>(crash::allocateStorage(sizeof(map_region) + length + 1));
    ASSERT_NE(region, nullptr);
    region->start = start;
    region->end = end;
    region->readable = true;
    region->executable = executable;
    memcpy(region->name, name, length + 1);
    region->next = m_list;
    m_list = region;
    m_region[m_count++] = region;
  }

  map_region* m_list = nullptr;
  map_region* m_region[3] = {};
  size_t m_count = 0;
  char m_lastName[5] = "last";
  elf_symbol m_symbols[1] = {};
  symbol_table m_table{};
  ptrace_context m_context{};
};

TEST_F(MadeUpMaps, EndsAreExclusiveAndUnnamedCodeIsUnknown) {
  struct Case {
    uintptr_t pc;
    int region;  // index into m_region, -1 for none
    const char* line;
  } cases[] = {
      {0x0fff, -1, "#00 pc 00000fff <unknown>"},
      {0x1000, 0, "#00 pc 00000000 /system/lib/liba.so"},
      {0x1ff4, 0, "#00 pc 00000ff4 /system/lib/liba.so (last+4)"},
      {0x1fff, 0, "#00 pc 00000fff /system/lib/liba.so (last+15)"},
      // Just past the library's end, with a gap after it: in no mapping.
      {0x2000, -1, "#00 pc 00002000 <unknown>"},
      {0x2fff, -1, "#00 pc 00002fff <unknown>"},
      // Code without a name: its place in the mapping, and the text of an unknown mapping.
      {0x3000, 1, "#00 pc 00000000 <unknown>"},
      {0x3ffe, 1, "#00 pc 00000ffe <unknown>"},
      // Two mappings that touch: the end of one is the start of the next.
      {0x4000, 2, "#00 pc 00000000 /system/lib/libb.so"},
      {0x5000, -1, "#00 pc 00005000 <unknown>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(find_map_info(m_list, c.pc), c.region < 0 ? nullptr : m_region[c.region]);
    frame_symbol symbol;
    get_backtrace_symbol(&m_context, c.pc, &symbol);
    char line[800];
    format_backtrace_line(0, &symbol, line, sizeof line);
    EXPECT_STREQ(line, c.line);
    free_backtrace_symbols(&symbol, 1);
  }
}

}  // namespace
