#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crash/maps.h"
#include "support.h"

namespace {

// The line as the formatter's pattern prints it with snprintf.
std::string referenceLine(unsigned n, const frame_symbol& s, size_t size) {
  const char* map = s.map_name != nullptr ? s.map_name : "<unknown>";
  const char* name = s.demangled_name != nullptr ? s.demangled_name : s.symbol_name;
  int width = static_cast<int>((size - 80) / 2);
  std::string line(size, '\0');
  unsigned pc = static_cast<unsigned>(s.relative_pc);
  if (name == nullptr) {
    snprintf(&line[0], size, "#%02d pc %08x %.*s", n, pc, width, map);
  } else if (s.relative_pc == s.symbol_start) {
    snprintf(&line[0], size, "#%02d pc %08x %.*s (%.*s)", n, pc, width, map, width, name);
  } else {
    snprintf(&line[0], size, "#%02d pc %08x %.*s (%.*s+%u)", n, pc, width, map, width, name,
             pc - static_cast<unsigned>(s.symbol_start));
  }
  return line.c_str();
}

TEST(FrameLine, PrintsTheThreeForms) {
  char mapName[] = "/system/lib/libexample.so";
  char raw[] = "_Z3fooi";
  char demangled[] = "foo(int)";
  char thumb[] = "thumb_function";
  struct Case {
    unsigned n;
    frame_symbol symbol;
    const char* expected;
  } cases[] = {
      {1,
       {0x7b0, 0x7a0, mapName, raw, demangled},
       "#01 pc 000007b0 /system/lib/libexample.so (foo(int)+16)"},
      {0,
       {0x7a0, 0x7a0, mapName, raw, demangled},
       "#00 pc 000007a0 /system/lib/libexample.so (foo(int))"},
      {2,
       {0x7a4, 0x7a0, mapName, raw, nullptr},
       "#02 pc 000007a4 /system/lib/libexample.so (_Z3fooi+4)"},
      {3, {0xdeadbeef, 0, nullptr, nullptr, nullptr}, "#03 pc deadbeef <unknown>"},
      {12, {0x100, 0, mapName, nullptr, nullptr}, "#12 pc 00000100 /system/lib/libexample.so"},
      // A Thumb return address and a Thumb symbol: bit 0 on both sides, plain difference.
      {4,
       {0x2013, 0x2001, mapName, thumb, nullptr},
       "#04 pc 00002013 /system/lib/libexample.so (thumb_function+18)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char line[800];
    int result = format_backtrace_line(c.n, &c.symbol, line, sizeof line);
    EXPECT_STREQ(line, c.expected);
    EXPECT_EQ(result, static_cast<int>(strlen(c.expected)));
    EXPECT_EQ(line, referenceLine(c.n, c.symbol, sizeof line));
  }
}

TEST(FrameLine, CutsMapAndSymbolTextToTheFieldWidth) {
  std::string longMap = "/" + std::string(399, 'm');
  std::string longName(500, 'n');
  frame_symbol symbol{0x10, 0, &longMap[0], &longName[0], nullptr};
  for (size_t size : {800u, 200u, 100u, 80u}) {
    SCOPED_TRACE(size);
    std::vector<char> line(size);
    int result = format_backtrace_line(7, &symbol, line.data(), size);
    EXPECT_EQ(std::string(line.data()), referenceLine(7, symbol, size));
    size_t width = (size - 80) / 2;
    EXPECT_EQ(static_cast<size_t>(result), 16 + width + 2 + width + 4);  // " (" and "+16)"
  }
  char line[800];
  frame_symbol mapOnly{0x10, 0, &longMap[0], nullptr, nullptr};
  format_backtrace_line(0, &mapOnly, line, sizeof line);
  EXPECT_EQ(std::string(line), "#00 pc 00000010 " + longMap.substr(0, 360));
  // A buffer too small for the line gets its beginning; the result still counts all of it.
  char small[10];
  EXPECT_EQ(format_backtrace_line(0, &mapOnly, small, sizeof small), 16);
  EXPECT_STREQ(small, "#00 pc 00");
}

class Demangling : public crashtest::StorageTest {};

// The same text as the toolchain's __cxa_demangle gives, without allocating.
TEST_F(Demangling, MatchesTheToolchainDemangler) {
  const char* names[] = {
      "_Z3fooi",
      "_ZN3Q714Core27PlatformCallstackGetCurrentEPjj",
      "_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE6appendEPKcj",
      "_ZN2js8frontend6ParserINS0_14FullParseHandlerEDsE13statementListENS0_11YieldHandlingE",
      "_ZZ4mainE5local",
      "_ZN12_GLOBAL__N_14findEv",
      "main",
      "q71strHashCat",
      "i",
      "_Z",
      "_Zinvalid",
      "",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    int status = 0;
    char* reference = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    char* ours = demangle_symbol_name(name);
    if (reference == nullptr) {
      EXPECT_EQ(ours, nullptr);
    } else {
      ASSERT_NE(ours, nullptr);
      EXPECT_STREQ(ours, reference);
    }
    free(reference);
  }
  EXPECT_EQ(demangle_symbol_name(nullptr), nullptr);
  std::string tooLong = "_Z" + std::to_string(crash::kMaxDemangledInput) +
                        std::string(crash::kMaxDemangledInput, 'x') + "v";
  EXPECT_EQ(demangle_symbol_name(tooLong.c_str()), nullptr);
}

// Without a process context every frame prints as an address in no mapping.
TEST_F(Demangling, FrameSymbolsWithoutContext) {
  unwound_frame frames[] = {{0x1234, 0, 0}, {0, 0, 0}};
  frame_symbol symbols[2];
  get_backtrace_symbols_ptrace(nullptr, frames, 2, symbols);
  char line[800];
  format_backtrace_line(0, &symbols[0], line, sizeof line);
  EXPECT_STREQ(line, "#00 pc 00001234 <unknown>");
  format_backtrace_line(1, &symbols[1], line, sizeof line);
  EXPECT_STREQ(line, "#01 pc 00000000 <unknown>");
  free_backtrace_symbols(symbols, 2);
  EXPECT_EQ(symbols[0].relative_pc, 0u);
  EXPECT_EQ(symbols[0].map_name, nullptr);
}

}  // namespace
