// Names whose demangled text doubles with every level of nesting: the pair template P<A, B>
// nested `depth` deep, both arguments the level below, from P<int, int> up. The compiler
// mangles each level after the first as a substitution, so a level costs seven characters of
// the name and doubles its text.
#pragma once

#include <cstddef>
#include <string>

namespace crashtest {

// The mangled type: "1PI" (P, a substitution candidate), then the levels from the outside in,
// then each level's second argument, which repeats the level below (the candidate after P is
// P<int, int>). `firstCandidate` is the number of candidates the name has made before.
inline std::string nestedPairsType(int depth, int firstCandidate = 0) {
  auto reference = [](int candidate) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string id;
    if (candidate > 0) {
      for (int n = candidate - 1; id.empty() || n > 0; n /= 36) {
        id.insert(id.begin(), kDigits[n % 36]);
      }
    }
    return "S" + id + "_";
  };
  std::string type = "1PI";
  for (int level = 0; level < depth; ++level) type += reference(firstCandidate) + "I";
  type += "iiE";
  for (int level = 0; level < depth; ++level) type += reference(firstCandidate + 1 + level) + "E";
  return type;
}

// The beginning of the demangled type, at least `atLeast` characters of it (all of it when it
// is shorter), as the toolchain prints it ("> >" between closing brackets).
inline void appendNestedPairsText(int depth, size_t atLeast, std::string* text) {
  if (text->size() >= atLeast) return;
  if (depth == 0) {
    *text += "P<int, int>";
    return;
  }
  *text += "P<";
  appendNestedPairsText(depth - 1, atLeast, text);
  *text += ", ";
  appendNestedPairsText(depth - 1, atLeast, text);
  *text += text->back() == '>' ? " >" : ">";
}

inline std::string nestedPairsText(int depth, size_t atLeast) {
  std::string text;
  appendNestedPairsText(depth, atLeast, &text);
  return text;
}

}  // namespace crashtest
