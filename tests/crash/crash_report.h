// What a crash child left, read back (32-bit ARM): the crash file split into its reports, and
// the frames checked against what the cross toolchain's nm says of the binaries (files made at
// build time, in $BC_NM_DIR).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crashtest {

// ---- What the cross toolchain's nm says ----

struct NmSymbol {
  uint32_t start;
  uint32_t size;
  std::string name;
};

// The functions nm lists for the library and for this program (demangled).
const std::vector<NmSymbol>& librarySymbols();
const std::vector<NmSymbol>& programSymbols();

// The names nm gives the function holding `address` (Thumb bit cleared, as nm shows values).
std::vector<std::string> namesAt(const std::vector<NmSymbol>& symbols, uint32_t address);

std::string programPath();

// ---- The crash file ----

struct Frame {
  uint32_t relativePc;
  std::string map;
  std::string symbol;  // without the offset; "" when none
  std::string line;
};

struct Report {
  unsigned count = 0;
  std::string fingerprint;
  std::string thread;
  std::string signal;  // "" when absent
  std::vector<Frame> frames;
  unsigned hash = 0;
};

inline constexpr char kPreamble[] =
    "Setup Complete... CrashDump begins below...\n===========================================\n";
inline constexpr char kStars[] = "*** *** *** *** *** *** *** *** *** *** *** *** *** *** *** ***";

// Splits the crash file into its reports, checking every line's form.
std::vector<Report> parseReports(const std::string& file);

// The hash over the frame lines that name the library, and every frame in the library or in
// this program names what nm names for that address.
void checkFrames(const Report& report);

// The thread line of a report made in this program's child.
std::string threadLine(int pid, int tid, const std::string& name);

}  // namespace crashtest
