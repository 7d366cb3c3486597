// The report's text: names, hash, thread, signal and backtrace lines, and the dump that the
// crash file receives. Everything here runs in signal context.
#include <android/log.h>

#include <cstring>

#include "crash/reporter.h"
#include "crash/storage.h"
#include "crash/text.h"

namespace crash {

// Collects the report as text in one static buffer: dumpThreadInfo, writeSignalLine and
// printBacktrace each append their part and also write to the Android log. printBacktrace folds
// the frame lines that contain the library's name into a hash and returns it. HandleCrash appends
// the hash it is given and hands the whole buffer to writeCrashFile, so the other parts must be
// appended before it runs. Nothing here empties the buffer, so a second report follows the first
// and the file is written with both.
const char* const kLibraryFileName = BC_LIBRARY_FILE_NAME;

namespace {

// Seven reports of ten 800-byte frame lines each fit with room to spare.
constexpr size_t kDumpCapacity = 128 * 1024;
// The extra byte keeps room for the terminator when the dump is full. Static storage starts
// zeroed, so the text is a valid empty string before the first append.
char g_dump[kDumpCapacity + 1];
size_t g_dumpSize = 0;

// names[0] belongs to code 1, because the si_code values of these signals count from 1.
struct CodeNames {
  int signal;
  const char* const* names;
  int count;
};

constexpr const char* kIllNames[] = {"ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP",
                                     "ILL_PRVOPC", "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
constexpr const char* kBusNames[] = {"BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR"};
constexpr const char* kFpeNames[] = {"FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF",
                                     "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
constexpr const char* kSegvNames[] = {"SEGV_MAPERR", "SEGV_ACCERR"};

// N is deduced from the array, so the count cannot drift from the table when a name is added.
template <size_t N>
constexpr CodeNames codes(int signal, const char* const (&names)[N]) {
  return {signal, names, static_cast<int>(N)};
}
constexpr CodeNames kCodeNames[] = {codes(SIGILL, kIllNames), codes(SIGBUS, kBusNames),
                                    codes(SIGFPE, kFpeNames), codes(SIGSEGV, kSegvNames)};

// faultAddress decides whether si_addr is read at all; for the other signals it does not hold an
// address.
struct SignalRow {
  int signal;
  const char* name;
  bool faultAddress;
};
constexpr SignalRow kSignals[] = {
    {SIGILL, "SIGILL", true},        {SIGABRT, "SIGABRT", false}, {SIGBUS, "SIGBUS", true},
    {SIGFPE, "SIGFPE", true},        {SIGSEGV, "SIGSEGV", true},  {SIGPIPE, "SIGPIPE", false},
    {SIGSTKFLT, "SIGSTKFLT", false}, {SIGSTOP, "SIGSTOP", false},
};

const SignalRow* findSignal(int signal) {
  for (const SignalRow& row : kSignals) {
    if (row.signal == signal) return &row;
  }
  return nullptr;
}

// Runs in signal context. The first line of an open file, as fgets reads it; false when the
// file cannot be opened or holds nothing.
bool readFirstLine(const char* path, char* out, size_t size) {
  LineReader reader(path);
  return reader.readLine(out, size);
}

}  // namespace

const char* crashDumpText() { return g_dump; }
size_t crashDumpSize() { return g_dumpSize; }

void appendToDump(const char* text, size_t length) noexcept {
  // g_dumpSize never passes kDumpCapacity, so this cannot wrap. With 131,000 of the 131,072 bytes
  // used, a text of 100 bytes keeps its first 72.
  size_t room = kDumpCapacity - g_dumpSize;
  if (length > room) length = room;
  memcpy(g_dump + g_dumpSize, text, length);
  g_dumpSize += length;
  g_dump[g_dumpSize] = '\0';
}

void appendToDump(const char* text) noexcept { appendToDump(text, strlen(text)); }

void writeSignalLine(const char* tag, int signal, const siginfo_t* info) {
  const char* name = signalName(signal);
  // info must not be null: it is read for every signal, including one that has no row.
  const char* codeName = signalCodeName(signal, info->si_code);
  const SignalRow* row = findSignal(signal);
  char line[256];
  TextWriter text(line, sizeof line);
  text.text("signal ").signedDecimal(signal).text(" (").text(name).text("), code ");
  text.signedDecimal(info->si_code).text(" (").text(codeName).text("), fault addr ");
  // Only signals with a fault address get a log line here; the dump gets its line either way. An
  // abort raised by the process itself reads "signal 6 (SIGABRT), code -6 (?), fault addr
  // --------".
  if (row != nullptr && row->faultAddress) {
    uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    __android_log_print(ANDROID_LOG_ERROR, tag, "signal %d (%s), code %d (%s), fault addr %08x",
                        signal, name, info->si_code, codeName, static_cast<unsigned>(address));
    // As a text stream prints a pointer.
    if (address == 0) {
      text.character('0');
    } else {
      text.text("0x").hex(address);
    }
  } else {
    text.text("--------");
  }
  text.character('\n');
  appendToDump(line);
}

bool isFaultSignal(int signal) {
  const SignalRow* row = findSignal(signal);
  return row != nullptr && row->faultAddress;
}

}  // namespace crash

using namespace crash;

extern "C" const char* signalName(int signal) {
  const SignalRow* row = findSignal(signal);
  return row != nullptr ? row->name : "?";
}

extern "C" const char* signalCodeName(int signal, int code) {
  for (const CodeNames& row : kCodeNames) {
    // SIGSEGV with code 2 gives names[1], "SEGV_ACCERR". Codes of zero or below, which a signal
    // sent by kill or tgkill carries, give "?".
    if (row.signal == signal) return code >= 1 && code <= row.count ? row.names[code - 1] : "?";
  }
  return "?";
}

// Continues from the hash passed in, so hashing two texts in turn equals hashing them joined.
// Arithmetic wraps at 32 bits, and bytes are read unsigned so that the result does not depend on
// the sign of char. From 0, "ab" gives 97 * 65599 + 98 = 6363201.
extern "C" unsigned q71strHashCat(unsigned hash, const char* text) {
  if (text == nullptr) return hash;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    hash = hash * 65599u + *p;
  }
  return hash;
}

extern "C" void dumpThreadInfo(const char* tag, int pid, int tid) {
  char path[64];
  char name[1024];
  char commandLine[1024];
  TextWriter(path, sizeof path).text("/proc/").signedDecimal(tid).text("/comm");
  bool haveName = readFirstLine(path, name, sizeof name);
  if (haveName) {
    size_t length = strlen(name);
    // The kernel ends comm with a newline, which would otherwise split the pid line in two.
    if (length > 0 && name[length - 1] == '\n') name[length - 1] = '\0';
  }
  TextWriter(path, sizeof path).text("/proc/").signedDecimal(pid).text("/cmdline");
  // The text before the first NUL byte is the process name.
  bool haveCommandLine = readFirstLine(path, commandLine, sizeof commandLine);
  const char* nameText = haveName ? name : "UNKNOWN";
  const char* commandText = haveCommandLine ? commandLine : "UNKNOWN";
  __android_log_print(ANDROID_LOG_ERROR, tag, "pid: %d, tid: %d, name: %s >>> %s <<<", pid, tid,
                      nameText, commandText);
  // Two texts of up to 1023 characters, two numbers of up to 11 and 30 fixed characters come to
  // 2098, so nothing is cut.
  char line[2200];
  TextWriter text(line, sizeof line);
  text.text("pid: ").signedDecimal(pid).text(", tid: ").signedDecimal(tid).text(", name: ");
  text.text(nameText).text(" >>> ").text(commandText).text(" <<<\n");
  appendToDump(line);
}

extern "C" unsigned printBacktrace(const ptrace_context* context, const char* tag,
                                   const char* libraryName, const unwound_frame* frames,
                                   size_t count) {
  __android_log_print(ANDROID_LOG_ERROR, tag, "backtrace:");
  appendToDump("BACKTRACE:\n");
  frame_symbol symbols[kMaxFrames];
  // Has to come before the lookup, which fills one entry of symbols for each frame counted.
  if (count > kMaxFrames) count = kMaxFrames;
  get_backtrace_symbols_ptrace(context, frames, count, symbols);
  unsigned hash = 0;
  char line[kFrameLineSize];
  for (size_t i = 0; i < count; ++i) {
    format_backtrace_line(static_cast<unsigned>(i), &symbols[i], line, sizeof line);
    // Frames outside the library leave the hash alone, so it stays 0 when no line matches. The
    // order of the matching lines counts.
    if (strstr(line, libraryName) != nullptr) hash = q71strHashCat(hash, line);
    __android_log_print(ANDROID_LOG_ERROR, tag, " %s", line);
    appendToDump(" ");
    appendToDump(line);
    appendToDump("\n");
  }
  free_backtrace_symbols(symbols, count);
  return hash;
}

extern "C" void HandleCrash(unsigned crashHash) {
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "In HandleCrash.");
  // A 32-bit value has at most ten decimal digits, so it fits with its terminator.
  char hashText[16];
  TextWriter(hashText, sizeof hashText).unsignedDecimal(crashHash);
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "CrashHash is %u.", crashHash);
  appendToDump(" | ");
  appendToDump(hashText);
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "CrashDump is ");
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "%s", g_dump);
  const char* path = crashFilePath();
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "filePath is ");
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "%s", path != nullptr ? path : "");
  writeCrashFile(g_dump, g_dumpSize);
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "crashfile written.");
}
