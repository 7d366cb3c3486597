/*
 * Splits the text of a crash file into reports and checks them against symbol lists that nm
 * produced. parseReports walks the text with one moving offset and hands the frame lines to
 * parseFrame; checkFrames then takes a parsed report, picks a symbol list by the frame's map and
 * recomputes the hash. Format checks report through gtest, so these functions belong inside a
 * running test. The symbol lists are read at first use and kept, so BC_NM_DIR must be set before
 * that.
 */
#include "crash_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "crash/reporter.h"

namespace crashtest {
namespace {

std::vector<NmSymbol> loadNm(const char* file) {
  std::vector<NmSymbol> symbols;
  const char* directory = std::getenv("BC_NM_DIR");
  if (directory == nullptr) return symbols;
  std::ifstream in(std::string(directory) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string start, size, type, name;
    // An undefined symbol has no address or size: "U puts" gives two fields, the third read fails
    // and the line is skipped.
    if (!(fields >> start >> size >> type)) continue;
    if (type != "T" && type != "t" && type != "W" && type != "w") continue;
    // Demangled names contain spaces, as in "f(int, char)", so the name is the rest of the line.
    std::getline(fields >> std::ws, name);
    symbols.push_back({static_cast<uint32_t>(std::stoul(start, nullptr, 16)),
                       static_cast<uint32_t>(std::stoul(size, nullptr, 16)), name});
  }
  return symbols;
}

// For "#01 pc 0001a2b4 /lib/a.so (f+12)" this gives relativePc 0x1a2b4, map "/lib/a.so" and symbol
// "f".
Frame parseFrame(const std::string& line) {
  Frame frame;
  frame.line = line;
  unsigned number;
  char pc[9] = {};
  int used = 0;
  // %n is not counted in the result, so 2 means both values were read. The blank before it skips
  // spaces, which leaves `used` at the first character of the map.
  if (sscanf(line.c_str(), "#%u pc %8[0-9a-f] %n", &number, pc, &used) < 2 || used == 0) {
    ADD_FAILURE() << "frame line: " << line;
    return frame;
  }
  frame.relativePc = static_cast<uint32_t>(std::stoul(pc, nullptr, 16));
  std::string rest = line.substr(static_cast<size_t>(used));
  size_t open = rest.find(" (");
  frame.map = rest.substr(0, open);
  if (open != std::string::npos && rest.back() == ')') {
    // The 3 covers " (" and the closing ")": in "a.so (f+12)" open is 4 and the size 11, so 4
    // characters from index 6 give "f+12".
    std::string symbol = rest.substr(open + 2, rest.size() - open - 3);
    size_t plus = symbol.rfind('+');
    // The last plus is cut when no non-digit follows it: "operator+(A)+8" becomes "operator+(A)",
    // while "operator+(A)" stays whole.
    if (plus != std::string::npos &&
        symbol.find_first_not_of("0123456789", plus + 1) == std::string::npos) {
      symbol.resize(plus);
    }
    frame.symbol = symbol;
  }
  return frame;
}

}  // namespace

const std::vector<NmSymbol>& librarySymbols() {
  static const std::vector<NmSymbol> symbols = loadNm("library.nm");
  return symbols;
}
const std::vector<NmSymbol>& programSymbols() {
  static const std::vector<NmSymbol> symbols = loadNm("program.nm");
  return symbols;
}

// Aliases can share an address, so every match is returned. Ranges are half open: start 0x100 with
// size 0x10 holds 0x10f but not 0x110.
std::vector<std::string> namesAt(const std::vector<NmSymbol>& symbols, uint32_t address) {
  std::vector<std::string> names;
  address &= ~1u;
  for (const NmSymbol& symbol : symbols) {
    if (symbol.start <= address && address < symbol.start + symbol.size) {
      names.push_back(symbol.name);
    }
  }
  return names;
}

std::string programPath() {
  char path[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

std::vector<Report> parseReports(const std::string& file) {
  std::vector<Report> reports;
  if (file.compare(0, strlen(kPreamble), kPreamble) != 0) {
    ADD_FAILURE() << "no preamble:\n" << file;
    return reports;
  }
  size_t at = strlen(kPreamble);
  // Returns the next line without its newline and moves `at` past it. At the end of the text it
  // returns "" and leaves `at` at file.size(), which also ends the main loop.
  auto line = [&]() {
    size_t end = file.find('\n', at);
    std::string text = file.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? file.size() : end + 1;
    return text;
  };
  auto expectPrefix = [](const std::string& text, const std::string& prefix) {
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    return text.size() >= prefix.size() ? text.substr(prefix.size()) : "";
  };
  while (at < file.size()) {
    Report report;
    report.count = static_cast<unsigned>(
        std::stoul(expectPrefix(line(), "unwind_backtrace_signal_arch returned ")));
    EXPECT_EQ(line(), kStars);
    std::string fingerprint = expectPrefix(line(), "Build fingerprint: '");
    report.fingerprint = fingerprint.substr(0, fingerprint.size() - 1);
    report.thread = line();
    std::string next = line();
    // The signal line is optional, so one line is read ahead and replaced only if it was the
    // signal.
    if (next.rfind("signal ", 0) == 0) {
      report.signal = next;
      next = line();
    }
    EXPECT_EQ(next, "BACKTRACE:");
    for (unsigned i = 0; i < report.count; ++i) {
      std::string frame = line();
      EXPECT_EQ(frame.compare(0, 2, " #"), 0) << frame;
      // The leading blank is dropped here, so Frame::line starts at "#"; checkFrames hashes it in
      // that form.
      report.frames.push_back(parseFrame(frame.substr(1)));
    }
    // " | " + hash, then the next report's first line or the end.
    if (file.compare(at, 3, " | ") != 0) {
      ADD_FAILURE() << "no hash at " << file.substr(at);
      break;
    }
    at += 3;
    // No newline follows the hash: the next report starts right after its last digit, so the end
    // of the digits is the new position.
    size_t digits = file.find_first_not_of("0123456789", at);
    report.hash = static_cast<unsigned>(std::stoul(file.substr(at, digits - at)));
    at = digits == std::string::npos ? file.size() : digits;
    reports.push_back(report);
  }
  return reports;
}

void checkFrames(const Report& report) {
  unsigned hash = 0;
  std::string program = programPath();
  for (const Frame& frame : report.frames) {
    SCOPED_TRACE(frame.line);
    if (frame.line.find(BC_LIBRARY_FILE_NAME) != std::string::npos) {
      // Each step feeds the previous hash back in, so the order of the frames matters.
      hash = q71strHashCat(hash, frame.line.c_str());
    }
    const std::vector<NmSymbol>* symbols = nullptr;
    // The size test keeps the subtraction from wrapping when the map is shorter than the library
    // name.
    if (frame.map.size() >= strlen(BC_LIBRARY_FILE_NAME) &&
        frame.map.compare(frame.map.size() - strlen(BC_LIBRARY_FILE_NAME), std::string::npos,
                          BC_LIBRARY_FILE_NAME) == 0) {
      symbols = &librarySymbols();
    } else if (frame.map == program) {
      symbols = &programSymbols();
    }
    if (symbols == nullptr) continue;
    // An empty list means loadNm read nothing. ASSERT leaves the function, so the remaining frames
    // and the hash go unchecked.
    ASSERT_FALSE(symbols->empty());
    std::vector<std::string> names = namesAt(*symbols, frame.relativePc);
    ASSERT_FALSE(names.empty()) << "nm has no function there";
    EXPECT_NE(std::find(names.begin(), names.end(), frame.symbol), names.end())
        << "nm says " << names.front();
  }
  EXPECT_EQ(report.hash, hash);
}

std::string threadLine(int pid, int tid, const std::string& name) {
  std::ifstream in("/proc/self/cmdline");
  std::string commandLine;
  // Arguments in cmdline are separated by NUL, so this reads the first one alone.
  std::getline(in, commandLine, '\0');
  return "pid: " + std::to_string(pid) + ", tid: " + std::to_string(tid) + ", name: " + name +
         " >>> " + commandLine + " <<<";
}

}  // namespace crashtest
