// The library's dynamic symbol table against its interface (exports.txt, and the generated
// script natives named from their binding tables): nothing internal is exported, nothing named
// is missing, and no object has the unique binding that keeps the library loaded for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Bindings/BramblecoveBindingsTests_jsbindings/autogen_bramblecovebindingstests_jsbindings.h"
#include "Bindings/BramblecoveBindings_jsbindings/autogen_bramblecovebindings_jsbindings.h"

namespace {

// A defined dynamic symbol as `nm -D -C --defined-only` lists it.
struct Symbol {
  char type;         // nm's letter: 'T' code, 'D' data, 'W' weak, 'u' unique object, ...
  std::string name;  // demangled, without parameters or ABI tags
};

// "vantorel::fetchString[abi:cxx11](char const*)" -> "vantorel::fetchString".
std::string bareName(std::string name) {
  for (size_t tag; (tag = name.find("[abi:")) != std::string::npos;) {
    name.erase(tag, name.find(']', tag) + 1 - tag);
  }
  return name.substr(0, name.find('('));
}

std::vector<Symbol> librarySymbols() {
  std::ifstream in(BC_LIBRARY_SYMBOLS);
  EXPECT_TRUE(in) << BC_LIBRARY_SYMBOLS;
  std::vector<Symbol> symbols;
  std::string address, line;
  char type;
  while (in >> address >> type && std::getline(in, line)) {
    symbols.push_back({type, bareName(line.substr(line.find_first_not_of(' ')))});
  }
  return symbols;
}

struct Interface {
  std::set<std::string> names;
  std::vector<std::string> classes;
};

Interface expectedInterface() {
  Interface expected;
#define BRIDGE_NATIVE(name, ...) \
  expected.names.insert("js_bramblecovebindings_BramblecoveBindingsC_" #name);
  BC_BRIDGE_FUNCTIONS(BRIDGE_NATIVE, BRIDGE_NATIVE)
#undef BRIDGE_NATIVE
#define UNIT_TEST_NATIVE(name) \
  expected.names.insert("js_bramblecovebindingstests_BramblecoveBindingsCUnitTests_" #name);
  BC_UNIT_TEST_FUNCTIONS(UNIT_TEST_NATIVE)
#undef UNIT_TEST_NATIVE

  std::ifstream in(BC_EXPORTS_FILE);
  EXPECT_TRUE(in) << BC_EXPORTS_FILE;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "class") {
      expected.classes.push_back(second);
    } else if (first == "arm") {
#if defined(__arm__)
      expected.names.insert(second);
#endif
    } else {
      expected.names.insert(first);
    }
  }
  return expected;
}

// The class whose member, type information or virtual table `name` is; "" for none.
std::string classOf(const std::string& name, const std::vector<std::string>& classes) {
  for (const std::string& cls : classes) {
    if (name.compare(0, cls.size() + 2, cls + "::") == 0 || name == "typeinfo for " + cls ||
        name == "typeinfo name for " + cls || name == "vtable for " + cls) {
      return cls;
    }
  }
  return "";
}

class LibraryExports : public ::testing::Test {
 protected:
  const std::vector<Symbol> m_symbols = librarySymbols();
  const Interface m_expected = expectedInterface();
};

TEST_F(LibraryExports, OnlyTheInterface) {
  ASSERT_FALSE(m_symbols.empty());
  std::vector<std::string> unnamed;
  for (const Symbol& symbol : m_symbols) {
    if (m_expected.names.count(symbol.name) == 0 &&
        classOf(symbol.name, m_expected.classes).empty()) {
      unnamed.push_back(symbol.name);
    }
  }
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " exported names outside the interface:\n"
                               << ::testing::PrintToString(unnamed);
}

TEST_F(LibraryExports, AllOfTheInterface) {
  std::set<std::string> exported;
  for (const Symbol& symbol : m_symbols) {
    exported.insert(symbol.name);
    exported.insert(classOf(symbol.name, m_expected.classes));
  }
  std::vector<std::string> missing;
  std::set_difference(m_expected.names.begin(), m_expected.names.end(), exported.begin(),
                      exported.end(), std::back_inserter(missing));
  for (const std::string& cls : m_expected.classes) {
    if (exported.count(cls) == 0) missing.push_back("class " + cls);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " names of the interface not exported:\n"
                               << ::testing::PrintToString(missing);
}

TEST_F(LibraryExports, NoUniqueObjects) {
  std::vector<std::string> unique;
  for (const Symbol& symbol : m_symbols) {
    if (symbol.type == 'u') unique.push_back(symbol.name);
  }
  EXPECT_TRUE(unique.empty()) << ::testing::PrintToString(unique);
}

}  // namespace
