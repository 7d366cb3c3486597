/*
 * Compares what the report writers add to the crash dump with what they send to the Android log.
 * The two differ on purpose in these tests: addresses are formatted differently, some signal lines
 * go only to the dump, and a long dump is cut in the log. A test marks the dump's current size,
 * calls a writer and looks only at the text after the mark. The last test follows the dump through
 * HandleCrash into the report file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crash/reporter.h"
#include "support.h"
#include "tests/support/android_log_capture.h"

namespace {

// Captures the log lines of one test.
class ReportTest : public crashtest::StorageTest {
 protected:
  // The dump keeps growing from one writer call to the next, so its size now marks where this
  // test's text will begin.
  void SetUp() override { m_dumpStart = crash::crashDumpSize(); }
  std::string dumpAdded() const { return std::string(crash::crashDumpText() + m_dumpStart); }

  bctest::AndroidLogCapture m_log;
  // Offset into the dump text, not a copy of it; a test that makes several calls moves it forward
  // before the next one.
  size_t m_dumpStart = 0;
};

TEST_F(ReportTest, ThreadLineNamesThreadAndProcess) {
  // Process id and thread id are equal for the main thread, so /proc/self/comm holds the expected
  // thread name.
  dumpThreadInfo("PBCNative", getpid(), getpid());
  std::string comm = crashtest::readFile("/proc/self/comm");
  // The kernel ends comm with a newline, which the report line must not contain.
  comm.pop_back();
  std::string cmdline = crashtest::readFile("/proc/self/cmdline");
  // The arguments in cmdline are separated by null bytes; going through a C string keeps just the
  // first, the program's name.
  cmdline = cmdline.c_str();
  std::string expected = "pid: " + std::to_string(getpid()) + ", tid: " + std::to_string(getpid()) +
                         ", name: " + comm + " >>> " + cmdline + " <<<";
  EXPECT_EQ(dumpAdded(), expected + "\n");
  EXPECT_EQ(m_log.lines(), std::vector<std::string>{"E/PBCNative: " + expected});
}

// No such thread or process: both texts are "UNKNOWN", in the log and in the dump.
TEST_F(ReportTest, MissingProcFilesGiveUnknown) {
  // Two different ids show the argument order: the first is printed as pid, the second as tid.
  dumpThreadInfo("PBCNative", 0x7ffffff0, 0x7ffffff1);
  std::string expected = "pid: 2147483632, tid: 2147483633, name: UNKNOWN >>> UNKNOWN <<<";
  EXPECT_EQ(dumpAdded(), expected + "\n");
  EXPECT_EQ(m_log.lines(), std::vector<std::string>{"E/PBCNative: " + expected});
}

TEST_F(ReportTest, SignalLines) {
  struct Case {
    int signal;
    int code;
    // Printed for the four fault signals only. The SIGABRT row sets 0x1234 and still expects
    // dashes, because for a sent signal Linux keeps other data in the bytes of si_addr.
    uintptr_t address;
    // The dump writes the address with 0x and no padding, and zero as a bare 0; the log pads it to
    // eight digits without a prefix.
    const char* dump;
    const char* log;  // null: no log line
  } cases[] = {
      {SIGSEGV, 1, 0, "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0\n",
       "E/PBCNative: signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 00000000"},
      {SIGBUS, 2, 0xdeadbee0, "signal 7 (SIGBUS), code 2 (BUS_ADRERR), fault addr 0xdeadbee0\n",
       "E/PBCNative: signal 7 (SIGBUS), code 2 (BUS_ADRERR), fault addr deadbee0"},
      {SIGILL, 1, 0x10, "signal 4 (SIGILL), code 1 (ILL_ILLOPC), fault addr 0x10\n",
       "E/PBCNative: signal 4 (SIGILL), code 1 (ILL_ILLOPC), fault addr 00000010"},
      {SIGFPE, -6, 0x8000, "signal 8 (SIGFPE), code -6 (?), fault addr 0x8000\n",
       "E/PBCNative: signal 8 (SIGFPE), code -6 (?), fault addr 00008000"},
      {SIGABRT, -6, 0x1234, "signal 6 (SIGABRT), code -6 (?), fault addr --------\n", nullptr},
      {SIGPIPE, 0, 0, "signal 13 (SIGPIPE), code 0 (?), fault addr --------\n", nullptr},
      {SIGSTKFLT, -6, 0, "signal 16 (SIGSTKFLT), code -6 (?), fault addr --------\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dump);
    // Both outputs are restarted for each row, or the lines of earlier rows would be compared
    // again.
    m_log.clear();
    m_dumpStart = crash::crashDumpSize();
    siginfo_t info{};
    info.si_signo = c.signal;
    info.si_code = c.code;
    info.si_addr = reinterpret_cast<void*>(c.address);
    crash::writeSignalLine("PBCNative", c.signal, &info);
    EXPECT_EQ(dumpAdded(), c.dump);
    EXPECT_EQ(m_log.lines(),
              c.log != nullptr ? std::vector<std::string>{c.log} : std::vector<std::string>{});
  }
}

// The hash covers the lines that name the library, without their leading space.
TEST_F(ReportTest, BacktraceLinesAndHash) {
  unwound_frame frames[] = {{0x1000, 0, 0}, {0x2000, 0, 0}};
  // No frames still gives the heading in the dump, and a hash of 0.
  EXPECT_EQ(printBacktrace(nullptr, "PBCNative", "libbramblecove.so", frames, 0), 0u);
  EXPECT_EQ(dumpAdded(), "BACKTRACE:\n");
  m_dumpStart = crash::crashDumpSize();
  m_log.clear();
  // The lines are printed in full, yet the hash stays 0 because neither contains the library name.
  EXPECT_EQ(printBacktrace(nullptr, "PBCNative", "libbramblecove.so", frames, 2), 0u);
  EXPECT_EQ(dumpAdded(), "BACKTRACE:\n #00 pc 00001000 <unknown>\n #01 pc 00002000 <unknown>\n");
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{
                               "E/PBCNative: backtrace:", "E/PBCNative:  #00 pc 00001000 <unknown>",
                               "E/PBCNative:  #01 pc 00002000 <unknown>"}));
  // "<unknown>" names the library: every line counts, in frame order.
  unsigned expected =
      q71strHashCat(q71strHashCat(0, "#00 pc 00001000 <unknown>"), "#01 pc 00002000 <unknown>");
  // Chaining adds no separator, so this equals the hash of the two lines joined directly, without
  // newline or space.
  EXPECT_EQ(printBacktrace(nullptr, "PBCNative", "unknown", frames, 2), expected);
}

TEST_F(ReportTest, HandleCrashEndsTheDumpAndRewritesTheFile) {
  std::string directory = crashtest::tempPath("dir");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  std::string file = directory + "/crash.report";
  // Old contents that were not cut off would leave a tail of x after a shorter dump and fail the
  // comparison below.
  crashtest::writeFile(file, std::string(200000, 'x'));
  crash::setCrashDirectory(directory.c_str());
  crash::appendToDump("report text\n");
  // The largest 32-bit value shows that the hash is printed as unsigned; a signed format would
  // give -1.
  HandleCrash(4294967295u);
  std::string whole = crash::crashDumpText();
  EXPECT_EQ(dumpAdded(), "report text\n | 4294967295");
  EXPECT_EQ(crashtest::readFile(file), whole);
  // The log carries at most the first 4068 characters of the dump, while the file must hold all of
  // it.
  EXPECT_EQ(
      m_log.lines(),
      (std::vector<std::string>{
          "I/PBCNative: In HandleCrash.", "I/PBCNative: CrashHash is 4294967295.",
          "I/PBCNative: CrashDump is ", "I/PBCNative: " + whole.substr(0, 4068),
          "I/PBCNative: filePath is ", "I/PBCNative: " + file, "I/PBCNative: crashfile written."}));
  // A directory that cannot be written to: nothing is written, and the log says the same.
  crash::setCrashDirectory("/nonexistent/directory");
  m_log.clear();
  HandleCrash(0);
  EXPECT_EQ(m_log.lines().back(), "I/PBCNative: crashfile written.");
  // Takes the unusable path out again so that it does not stay set for later tests.
  crash::setCrashDirectory(nullptr);
  // The file goes first, since rmdir removes only an empty directory.
  unlink(file.c_str());
  rmdir(directory.c_str());
}

}  // namespace
