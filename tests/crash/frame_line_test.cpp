#include <cxxabi.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "crash/maps.h"
#include "deep_names.h"
#include "support.h"

namespace {

using crashtest::nestedPairsText;
using crashtest::nestedPairsType;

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

std::string repeat(const std::string& text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i) result += text;
  return result;
}

// Our text for `name` is what a frame line keeps of the one __cxa_demangle gives (its first 360
// characters), and null where it gives none.
void expectTheToolchainText(const char* name, const char* ours) {
  int status = 0;
  char* reference = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (reference == nullptr) {
    EXPECT_EQ(ours, nullptr);
  } else if (ours == nullptr) {
    ADD_FAILURE() << "not demangled";
  } else {
    EXPECT_EQ(ours, std::string(reference).substr(0, crash::kFrameLineFieldWidth));
  }
  free(reference);
}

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
    expectTheToolchainText(name, demangle_symbol_name(name));
  }
  EXPECT_EQ(demangle_symbol_name(nullptr), nullptr);
  // Longer than the 1,024 characters the toolchain's demangler accepts.
  std::string tooLong = "_Z1024" + std::string(1024, 'x') + "v";
  EXPECT_EQ(demangle_symbol_name(tooLong.c_str()), nullptr);
}

// "_Z<n><n letters>v", a function without arguments whose name makes the whole `length` long.
std::string functionOfLength(size_t length) {
  for (size_t n = 1;; ++n) {
    std::string name = "_Z" + std::to_string(n) + std::string(n, 'x') + "v";
    if (name.size() >= length) return name;
  }
}

// Calls `body` on a thread with a 64 KiB stack: less than the demangler needs for the deepest
// names it accepts (about 350 KiB on x86_64, 190 KiB on 32-bit ARM).
void onSmallStack(const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
  pthread_t thread;
  auto run = [](void* function) -> void* {
    (*static_cast<const std::function<void()>*>(function))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Names up to the longest the toolchain's demangler accepts, past it, and nested as deep as it
// goes, each needing far more stack than the caller has: the same answer as __cxa_demangle.
TEST_F(Demangling, LongAndDeeplyNestedNamesMatchTheToolchainDemangler) {
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"1,024 characters", functionOfLength(1024)},
      {"1,025 characters", functionOfLength(1025)},
      {"6 KiB", functionOfLength(6 * 1024)},
      {"1,019 pointer levels", "_Z1f" + std::string(1019, 'P') + "i"},
      {"1,020 pointer levels", "_Z1f" + std::string(1020, 'P') + "i"},
      {"1,020 parameters", "_Z1f" + std::string(1020, 'i')},
      {"templates 253 deep", "_Z1fI" + repeat("1AI", 253) + "i" + std::string(254, 'E') + "vT_"},
      {"templates 1,000 deep",
       "_Z1fI" + repeat("1AI", 1000) + "i" + std::string(1001, 'E') + "vT_"},
      {"names 505 deep", "_ZN" + repeat("1a", 505) + "1fEv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char* ours = nullptr;
    onSmallStack([&] { ours = demangle_symbol_name(c.name.c_str()); });
    expectTheToolchainText(c.name.c_str(), ours);
  }
}

// Names whose text doubles with every level of nesting (30 levels: the 225 characters of the
// name stand for 18 GB of text) give the first 360 characters, and the demangler stops there:
// the whole text is never made, nor measured. Before, a report with such a name never finished.
TEST_F(Demangling, NamesThatStandForHugeTextsGiveTheKeptBeginning) {
  const struct {
    const char* what;
    int depth;
  } cases[] = {{"3 levels, shorter than the cut", 3},
               {"6 levels, just over it", 6},
               {"30 levels", 30},
               {"60 levels", 60},
               {"130 levels (a name of 1,000 characters)", 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = "_Z5crashP" + nestedPairsType(c.depth);
    ASSERT_LE(name.size(), 1024u);
    std::string text = "crash(" + nestedPairsText(c.depth, 400) + "*)";
    const char* ours = nullptr;
    onSmallStack([&] { ours = demangle_symbol_name(name.c_str()); });
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours, text.substr(0, crash::kFrameLineFieldWidth));
    if (c.depth <= 6) expectTheToolchainText(name.c_str(), ours);
  }
}

// A pack expansion makes the demangler search its whole pattern before printing any of it. Where
// that search could be long (a pattern of nested pairs), or cannot be told short, the name stays
// raw; elsewhere, among names as big as real libraries have, the text is the toolchain's.
TEST_F(Demangling, PackExpansionsThatCouldSearchLongStayRaw) {
  const struct {
    const char* what;
    std::string name;
    bool demangled;
  } cases[] = {
      // A pattern without a pack: the search walks all of it.
      {"an expansion of 3 levels", "_Z5crashDp" + nestedPairsType(3), true},
      {"an expansion of 30 levels", "_Z5crashDp" + nestedPairsType(30), false},
      {"an expansion of 60 levels", "_Z5crashDp" + nestedPairsType(60), false},
      // decltype(g2((sizeof(P<...>*) + x)...)): an expansion in an expression.
      {"an expression expansion of 3 levels",
       "_Z3spyIJiEEDTcl2g2spplstP" + nestedPairsType(3, 1) + "fp_EEDpT_", true},
      {"an expression expansion of 40 levels",
       "_Z3spyIJiEEDTcl2g2spplstP" + nestedPairsType(40, 1) + "fp_EEDpT_", false},
      // A postfix ++ holds its operand twice: a chain of them doubles the search at each link.
      {"an expansion of 3 postfix ++", "_Z3spyIJEEDTclsp" + repeat("pp", 3) + "fp_EEDpT_", true},
      {"an expansion of 40 postfix ++", "_Z3spyIJEEDTclsp" + repeat("pp", 40) + "fp_EEDpT_", false},
      // From the toolchain's own libraries: many substitutions, and "sp" in a name. The one with
      // an empty pack stays raw: the check prints no expansion of an empty pack.
      {"a hash table's emplace",
       "_ZNSt10_HashtableISt4pairIPKN4llvm12DILocalScopeEPKNS1_10DILocationEES0_IKS8_NS1_"
       "12LexicalScopeEESaISB_ENSt8__detail10_Select1stESt8equal_toIS8_ENS1_9pair_hashIS4_S7_"
       "EENSD_18_Mod_range_hashingENSD_20_Default_ranged_hashENSD_20_Prime_rehash_policyENSD_"
       "17_Hashtable_traitsILb1ELb0ELb1EEEE10_M_emplaceIJRKSt21piecewise_construct_tSt5tupleIJ"
       "RS8_EEST_IJRPSA_RS4_RS7_ObEEEEES0_INSD_14_Node_iteratorISB_Lb0ELb1EEEbESt17integral_"
       "constantIbLb1EEDpOT_",
       true},
      {"an empty pack",
       "_ZN4llvm26parseAnalysisUtilityPassesIN5polly31OwningInnerAnalysisManagerProxyINS_"
       "15AnalysisManagerINS1_4ScopEJRNS1_27ScopStandardAnalysisResultsEEEENS_8FunctionEJEEES8_"
       "NS3_IS8_JEEEJEEEbNS_9StringRefESB_RNS_11PassManagerIT0_T1_JDpT2_EEE",
       false},
      {"make_unique",
       "_ZSt11make_uniqueIN5clang23PrintPreprocessedActionEJEENSt8__detail9_"
       "MakeUniqIT_E15__single_objectEDpOT0_",
       true},
      {"operator+= of a class named ...Cycles", "_ZN4llvm3mca14ResourceCyclespLERKS1_", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* ours = nullptr;
    onSmallStack([&] { ours = demangle_symbol_name(c.name.c_str()); });
    if (c.demangled) {
      expectTheToolchainText(c.name.c_str(), ours);
    } else {
      EXPECT_EQ(ours, nullptr) << ours;
    }
  }
}

// The demangler gives up on this name only after its first 360 characters (__cxa_demangle gives
// nothing): the frame line keeps those, since finding out would mean printing the rest.
TEST_F(Demangling, ATextThatFailsOnlyAfterTheKeptPartIsKept) {
  const char* name = "_Z3spyIJEEDTclspst1PIS0_IS_IS0_IioiiES1_ES2_ES3_Efp_EET_";
  int status = 0;
  EXPECT_EQ(abi::__cxa_demangle(name, nullptr, nullptr, &status), nullptr);
  const char* ours = demangle_symbol_name(name);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(strlen(ours), crash::kFrameLineFieldWidth);
  EXPECT_EQ(
      std::string(ours).rfind("decltype (((sizeof (P<P<spy<P<int, unsigned __int128, int, int>", 0),
      0u)
      << ours;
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
