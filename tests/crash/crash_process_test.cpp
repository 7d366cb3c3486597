#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "crash/reporter.h"
#include "crash_child.h"
#include "crash_report.h"
#include "deep_names.h"
#include "deep_names_fixture.h"

namespace {

using namespace crashtest;

// ---- Ways to crash ----

volatile int g_zero = 0;
int* volatile g_null = nullptr;
const char* volatile g_badText = reinterpret_cast<const char*>(8);

__attribute__((noinline)) void writeNull() { *g_null = 1; }
__attribute__((noinline)) void hashBadText() {
  g_zero = static_cast<int>(q71strHashCat(0, g_badText));
}
volatile int g_one = 1;
// Not at the function's first instruction: a Thumb pc there lies below the symbol's start
// (which carries the Thumb bit) and would name the function before it.
__attribute__((noinline)) void trap() {
  g_one = 1;
  __builtin_trap();
}
__attribute__((noinline)) void divideByZero() { g_zero = g_one / g_zero; }
__attribute__((noinline)) void busError() {
  char path[] = "/tmp/bc_crash_bus_XXXXXX";
  int fd = mkstemp(path);
  unlink(path);
  if (ftruncate(fd, 4096) != 0) return;
  volatile char* map =
      static_cast<volatile char*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (ftruncate(fd, 0) != 0) return;
  map[100] = 1;  // beyond the end of the file
}
__attribute__((noinline)) void brokenPipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  close(ends[0]);
  char byte = 0;
  if (write(ends[1], &byte, 1) < 0) g_zero = 0;
}
__attribute__((noinline)) void callNull() {
  void (*volatile function)() = nullptr;
  function();
  g_zero = 0;  // not a tail call: lr points back into this function
}

struct CrashCase {
  const char* what;
  void (*crash)();
  int signal;
  std::string signalLine;  // what the line begins with
};

class WholeCrash : public ::testing::Test {
 protected:
  // Runs a crash with an SA_SIGINFO previous handler and checks everything the file says.
  Report crashOnce(void (*crash)(), const ChildOptions& options = {}) {
    ChildResult result = runChild(crash, options);
    EXPECT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
    EXPECT_NE(result.log.find("allocations during report: 0\n"), std::string::npos)
        << describe(result);
    std::vector<Report> reports = parseReports(result.report);
    EXPECT_EQ(reports.size(), 1u) << describe(result);
    if (reports.empty()) return {};
    const Report& report = reports.front();
    EXPECT_EQ(report.thread, threadLine(result.pid, result.pid, "crasher"));
    checkFrames(report);
    m_result = result;
    return report;
  }
  // The first frame of the one report of a child that ended in its SA_SIGINFO previous handler,
  // with no allocation during the report.
  Frame firstFrameOfTheReport(const ChildResult& result) {
    EXPECT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
    EXPECT_NE(result.log.find("allocations during report: 0\n"), std::string::npos)
        << describe(result);
    std::vector<Report> reports = parseReports(result.report);
    EXPECT_EQ(reports.size(), 1u);
    if (reports.empty() || reports[0].frames.empty()) {
      ADD_FAILURE() << "no frame\n" << describe(result);
      return {};
    }
    return reports[0].frames[0];
  }
  ChildResult m_result;
};

TEST_F(WholeCrash, EachHandledSignal) {
  const CrashCase cases[] = {
      {"null write", writeNull, SIGSEGV,
       "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0\n"},
      {"inside the library", hashBadText, SIGSEGV,
       "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0x8\n"},
      {"undefined instruction", trap, SIGILL, "signal 4 (SIGILL), code "},
      {"abort", abort, SIGABRT, "signal 6 (SIGABRT), code -6 (?), fault addr --------\n"},
      {"past the end of a mapped file", busError, SIGBUS,
       "signal 7 (SIGBUS), code 2 (BUS_ADRERR), fault addr 0x"},
      // The division helper raises SIGFPE (tgkill: the address field holds the sender's pid).
      {"integer division by zero", divideByZero, SIGFPE,
       "signal 8 (SIGFPE), code -6 (?), fault addr 0x"},
      {"broken pipe", brokenPipe, SIGPIPE,
       "signal 13 (SIGPIPE), code 0 (?), fault addr --------\n"},
      {"raised SIGSTKFLT", [] { raise(SIGSTKFLT); }, SIGSTKFLT,
       "signal 16 (SIGSTKFLT), code -6 (?), fault addr --------\n"},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.what);
    Report report = crashOnce(c.crash);
    EXPECT_EQ((report.signal + "\n").compare(0, c.signalLine.size(), c.signalLine), 0)
        << report.signal;
    EXPECT_NE(m_result.log.find("previous siginfo handler: " + std::to_string(c.signal) + " " +
                                std::to_string(c.signal) + " 1\n"),
              std::string::npos)
        << m_result.log;
    EXPECT_EQ(report.fingerprint, "unknown");
    ASSERT_FALSE(report.frames.empty());
    EXPECT_EQ(report.count, report.frames.size());
  }
}

TEST_F(WholeCrash, FramesInTheLibraryFeedTheHash) {
  Report report = crashOnce(hashBadText, {Previous::SigInfo, "bramble/test/build:1/key"});
  EXPECT_EQ(report.fingerprint, "bramble/test/build:1/key");
  ASSERT_GE(report.frames.size(), 2u);
  EXPECT_EQ(report.frames[0].symbol, "q71strHashCat");
  EXPECT_NE(report.hash, 0u);
  EXPECT_EQ(report.frames[1].symbol, "(anonymous namespace)::hashBadText()");
  // The log has the same lines as the dump.
  EXPECT_NE(m_result.log.find("E/PBCNative:  " + report.frames[0].line + "\n"), std::string::npos);
  EXPECT_NE(m_result.log.find("I/PBCNative: CrashHash is " + std::to_string(report.hash) + ".\n"),
            std::string::npos);
  // No frame in the library: hash 0.
  Report outside = crashOnce(writeNull);
  EXPECT_EQ(outside.hash, 0u);
}

TEST_F(WholeCrash, LogLinesInOrder) {
  crashOnce(writeNull);
  std::vector<std::string> expected = {
      "I/PBCNative: Setting up crash reporter.",
      "I/PBCNative: Crash reporter setup complete.",
      "E/PBCNative: android_sigaction 11 0x",
      "D/PBCNative: unwind_backtrace_signal_arch returned ",
      std::string("E/PBCNative: ") + kStars,
      "E/PBCNative: Build fingerprint: 'unknown'",
      "E/PBCNative: pid: ",
      "E/PBCNative: signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 00000000",
      "E/PBCNative: backtrace:",
  };
  std::vector<std::string> log = crashtest::lines(m_result.log);
  size_t at = 0;
  for (const std::string& prefix : expected) {
    while (at < log.size() && log[at].rfind(prefix, 0) != 0) ++at;
    EXPECT_LT(at, log.size()) << "missing or out of order: " << prefix << "\n" << m_result.log;
  }
  std::vector<std::string> tail = {
      "I/PBCNative: Returned from AndroidPrintSignalStack.",
      "I/PBCNative: In HandleCrash.",
      "I/PBCNative: CrashHash is 0.",
      "I/PBCNative: CrashDump is ",
  };
  for (const std::string& text : tail) {
    while (at < log.size() && log[at] != text) ++at;
    EXPECT_LT(at, log.size()) << "missing or out of order: " << text << "\n" << m_result.log;
  }
  std::string ending = "I/PBCNative: filePath is \nI/PBCNative: " + m_result.directory +
                       "/crash.report\nI/PBCNative: crashfile written.\n"
                       "I/PBCNative: Crash - Invoking original signal handler!\n"
                       "allocations during report: 0\n";
  EXPECT_NE(m_result.log.find(ending), std::string::npos) << m_result.log;
}

TEST_F(WholeCrash, SecondThread) {
  ChildResult result = runChild([] {
    std::thread worker([] {
      pthread_setname_np(pthread_self(), "worker");
      writeNull();
    });
    worker.join();
  });
  ASSERT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].thread.find("name: worker >>> "), reports[0].thread.find("name: "));
  EXPECT_EQ(reports[0].thread.find("tid: " + std::to_string(result.pid) + ","), std::string::npos);
  checkFrames(reports[0]);
  ASSERT_FALSE(reports[0].frames.empty());
  EXPECT_EQ(reports[0].frames[0].symbol, "(anonymous namespace)::writeNull()");
}

// A pointer type nested 990 levels deep gives deeplyTyped a mangled name of 1,022 characters,
// just under the 1,024 the demangler accepts, whose demangling needs about 190 KiB of stack.
template <typename T, int N>
struct Pointers {
  using type = typename Pointers<typename Pointers<T, N / 2>::type, N - N / 2>::type;
};
template <typename T>
struct Pointers<T, 1> {
  using type = T*;
};
__attribute__((noinline, noclone)) void deeplyTyped(Pointers<int, 990>::type) { *g_null = 1; }

// The long name is demangled, without the allocator, on a thread whose 128 KiB stack has room
// for the handler but not for the demangler's work.
TEST_F(WholeCrash, LongNameOnASmallStack) {
  ChildResult result = runChild([] {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    auto crash = [](void*) -> void* {
      deeplyTyped(nullptr);
      return nullptr;
    };
    if (pthread_create(&thread, &attributes, crash, nullptr) == 0) pthread_join(thread, nullptr);
  });
  Frame frame = firstFrameOfTheReport(result);
  EXPECT_EQ(frame.map, programPath());
  std::vector<std::string> names = namesAt(programSymbols(), frame.relativePc);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("(anonymous namespace)::deeplyTyped(int***", 0), 0u) << names[0];
  // An 800-byte frame line keeps the first 360 characters of a name.
  EXPECT_EQ(frame.symbol, names[0].substr(0, 360));
}

// Names whose text doubles with every level of nesting (the 225 characters of the 30-level one
// stand for 18 GB of text): the report keeps the first 360 characters of each and finishes like
// any other. Before, the handler stopped after "BACKTRACE:" and left no file. Where the
// demangler would first search a pattern that large for its pack, the raw name is printed.
TEST_F(WholeCrash, NamesThatStandForHugeTexts) {
  auto kept = [](int depth) {
    return ("crash(" + nestedPairsText(depth, 400) + "*)").substr(0, 360);
  };
  Dl_info pack{};
  ASSERT_NE(dladdr(bcPackExpansionFunction(), &pack), 0);
  ASSERT_NE(pack.dli_sname, nullptr);
  const struct {
    const char* what;
    void (*crash)();
    std::string symbol;
  } cases[] = {
      {"30 levels", [] { bcCrashWithNestedPairs(30); }, kept(30)},
      {"60 levels", [] { bcCrashWithNestedPairs(60); }, kept(60)},
      {"130 levels", [] { bcCrashWithNestedPairs(130); }, kept(130)},
      {"an expansion of 30 levels", bcCrashInPackExpansion, pack.dli_sname},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame frame = firstFrameOfTheReport(runChild(c.crash));
    EXPECT_EQ(frame.map, pack.dli_fname);
    EXPECT_EQ(frame.symbol, c.symbol);
  }
}

// pc 0: the first frame is in no mapping, the next is the caller, found through lr.
TEST_F(WholeCrash, CallThroughNullPointer) {
  Report report = crashOnce(callNull);
  ASSERT_GE(report.frames.size(), 2u);
  EXPECT_EQ(report.frames[0].line, "#00 pc 00000000 <unknown>");
  EXPECT_EQ(report.frames[1].symbol, "(anonymous namespace)::callNull()");
}

volatile bool g_keepGoing = true;
__attribute__((noinline)) int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (!g_keepGoing) return frame[0];
  return recurse(depth + 1) + frame[0];
}

// The set-up thread has an alternate signal stack: its overflow is reported.
TEST_F(WholeCrash, StackOverflow) {
  Report report = crashOnce([] { g_zero = recurse(0); });
  EXPECT_EQ(report.signal.rfind("signal 11 (SIGSEGV), code ", 0), 0u) << report.signal;
  ASSERT_FALSE(report.frames.empty());
  EXPECT_EQ(report.frames[0].symbol, "(anonymous namespace)::recurse(int)");
}

// The allocator reports heap corruption and aborts while it holds its arena lock; a handler
// that allocated would deadlock (and the alarm would end the child).
TEST_F(WholeCrash, AllocatorLockHeld) {
  Report report = crashOnce([] {
    std::thread([] {}).join();  // from now on the allocator locks its arenas
    // A block this large (below the mmap threshold) is cut from the top chunk, which then
    // follows it: its size field lies right after the block's usable bytes. Make that size
    // larger than the heap; the next such request finds it corrupt.
    char* block = static_cast<char*>(malloc(120000));
    volatile uintptr_t topSize = reinterpret_cast<uintptr_t>(block) + malloc_usable_size(block);
    *reinterpret_cast<volatile size_t*>(topSize) = 0xFFFFFFF1u;
    g_null = static_cast<int*>(malloc(120000));
  });
  EXPECT_EQ(report.signal, "signal 6 (SIGABRT), code -6 (?), fault addr --------");
  EXPECT_NE(m_result.log.find("malloc(): corrupted top size"), std::string::npos) << m_result.log;
}

TEST_F(WholeCrash, TwoSignalsInOneProcess) {
  ChildResult result = runChild([] {
    // The first report hands over to a plain handler that returns; the second ends the child.
    struct sigaction returning {};
    returning.sa_handler = [](int) {};
    previousSignalActions[SIGSTKFLT] = returning;
    raise(SIGSTKFLT);
    writeNull();
  });
  ASSERT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 2u) << result.report;
  EXPECT_EQ(reports[0].signal, "signal 16 (SIGSTKFLT), code -6 (?), fault addr --------");
  EXPECT_EQ(reports[1].signal, "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0");
  // The second report continues the first hash's line.
  std::string joined =
      " | " + std::to_string(reports[0].hash) + "unwind_backtrace_signal_arch returned ";
  EXPECT_NE(result.report.find(joined), std::string::npos) << result.report;
  EXPECT_EQ(result.report.find(kPreamble, 1), std::string::npos);
  for (const Report& report : reports) checkFrames(report);
}

// A child in which two threads crash at the same moment, one running `first`, the other
// `second`. The previous action of SIGSEGV and SIGILL parks a thread once its report is done;
// the second thread to get there ends the child with kExitSigInfo.
std::atomic<int> g_handedOver{0};
ChildResult crashTwoThreadsAtOnce(void (*first)(), void (*second)()) {
  return runChild([first, second] {
    struct sigaction waiting {};
    waiting.sa_flags = SA_SIGINFO;
    waiting.sa_sigaction = [](int, siginfo_t*, void*) {
      if (++g_handedOver == 2) _exit(crashtest::kExitSigInfo);
      for (;;) pause();
    };
    g_handedOver = 0;
    previousSignalActions[SIGSEGV] = waiting;
    previousSignalActions[SIGILL] = waiting;
    pthread_barrier_t barrier;
    pthread_barrier_init(&barrier, nullptr, 2);
    std::thread one([&] {
      pthread_barrier_wait(&barrier);
      first();
    });
    std::thread two([&] {
      pthread_barrier_wait(&barrier);
      second();
    });
    one.join();
    two.join();
  });
}

// Two threads crash with different signals at the same moment: the reports do not interleave.
TEST_F(WholeCrash, TwoThreadsAtOnce) {
  ChildResult result = crashTwoThreadsAtOnce(writeNull, trap);
  ASSERT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 2u) << result.report;
  EXPECT_NE(reports[0].signal.substr(0, 10), reports[1].signal.substr(0, 10));
  // The second handler starts its log lines only once the first has written the file.
  size_t first = result.log.find("E/PBCNative: android_sigaction ");
  size_t written = result.log.find("I/PBCNative: crashfile written.", first);
  size_t second = result.log.find("E/PBCNative: android_sigaction ", first + 1);
  ASSERT_NE(second, std::string::npos) << result.log;
  EXPECT_LT(written, second) << result.log;
  for (const Report& report : reports) {
    checkFrames(report);
    ASSERT_FALSE(report.frames.empty());
    EXPECT_TRUE(report.frames[0].symbol == "(anonymous namespace)::writeNull()" ||
                report.frames[0].symbol == "(anonymous namespace)::trap()")
        << report.frames[0].line;
  }
}

// Two threads crash with the same signal at the same moment: the second does not die of a
// default action left in force by the first one's entry, and both reports reach the file.
TEST_F(WholeCrash, TwoThreadsAtOnceWithTheSameSignal) {
  ChildResult result = crashTwoThreadsAtOnce(writeNull, writeNull);
  ASSERT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 2u) << result.report;
  EXPECT_EQ(reports[0].signal.substr(0, 20), reports[1].signal.substr(0, 20));
  EXPECT_NE(reports[0].thread, reports[1].thread);
}

// A handler that returns from a signal that does not recur (one that is no fault, or a fault
// signal that was sent) stays in force: the next such signal goes to it again instead of ending
// the process by the default action.
TEST_F(WholeCrash, ReturningPreviousHandlerOfASignalThatDoesNotRecurStaysInForce) {
  const struct {
    const char* what;
    int signal;
  } cases[] = {{"SIGPIPE", SIGPIPE},
               {"SIGSTKFLT", SIGSTKFLT},
               {"SIGABRT", SIGABRT},
               {"sent SIGSEGV", SIGSEGV},
               {"sent SIGFPE", SIGFPE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int signal = c.signal;
    ChildResult result = runChild([signal] {
      struct sigaction returning {};
      returning.sa_handler = [](int) {
        static const char kLine[] = "previous handler returned\n";
        write(STDERR_FILENO, kLine, sizeof kLine - 1);
      };
      sigemptyset(&returning.sa_mask);
      previousSignalActions[signal] = returning;
      raise(signal);
      raise(signal);
    });
    EXPECT_TRUE(exitedWith(result, crashtest::kExitDone)) << describe(result);
    size_t first = result.log.find("previous handler returned\n");
    ASSERT_NE(first, std::string::npos) << result.log;
    EXPECT_NE(result.log.find("previous handler returned\n", first + 1), std::string::npos)
        << result.log;
    EXPECT_EQ(parseReports(result.report).size(), 1u);
  }
}

TEST_F(WholeCrash, PreviousActionOfEachKind) {
  // Plain: called with the signal number alone.
  ChildResult plain = runChild(writeNull, {Previous::Plain});
  EXPECT_TRUE(exitedWith(plain, crashtest::kExitPlain)) << describe(plain);
  EXPECT_NE(plain.log.find("previous plain handler: 11\n"), std::string::npos);
  EXPECT_NE(plain.log.find("allocations during report: 0\n"), std::string::npos);
  EXPECT_EQ(parseReports(plain.report).size(), 1u);

  // Default: the fault recurs and ends the process by the default action.
  ChildResult fault = runChild(writeNull, {Previous::Default});
  EXPECT_TRUE(WIFSIGNALED(fault.status) && WTERMSIG(fault.status) == SIGSEGV) << describe(fault);
  EXPECT_EQ(parseReports(fault.report).size(), 1u);
  ChildResult aborted = runChild([] { abort(); }, {Previous::Default});
  EXPECT_TRUE(WIFSIGNALED(aborted.status) && WTERMSIG(aborted.status) == SIGABRT)
      << describe(aborted);
  EXPECT_EQ(parseReports(aborted.report).size(), 1u);

  // Ignore: the signal stays ignored after the report, so the next one does not end the process.
  ChildResult ignored = runChild(
      [] {
        brokenPipe();
        brokenPipe();
        raise(SIGPIPE);
      },
      {Previous::Ignore});
  EXPECT_TRUE(exitedWith(ignored, crashtest::kExitDone)) << describe(ignored);
  std::vector<Report> reports = parseReports(ignored.report);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].signal, "signal 13 (SIGPIPE), code 0 (?), fault addr --------");
}

// After the report and the hand-over the signal has the effect the previous action would have
// had without the reporter. With the default action in force, a fault ends the process when it
// recurs; a signal that was sent, and so never recurs, ends it because the reporter sends it
// again. Each way to crash is compiled as ARM and as Thumb code (called through a lambda: GCC
// gives functions with a target attribute a type of their own).
#define BC_ARM_AND_THUMB(name, ...)                               \
  __attribute__((noinline, target("arm"))) void name##Arm() {     \
    __VA_ARGS__;                                                  \
    g_zero = 0;                                                   \
  }                                                               \
  __attribute__((noinline, target("thumb"))) void name##Thumb() { \
    __VA_ARGS__;                                                  \
    g_zero = 0;                                                   \
  }
BC_ARM_AND_THUMB(divide, g_zero = g_one / g_zero)
BC_ARM_AND_THUMB(raiseStackFault, raise(SIGSTKFLT))
BC_ARM_AND_THUMB(killWithSegv, kill(getpid(), SIGSEGV))
BC_ARM_AND_THUMB(writeToClosedPipe, brokenPipe())
BC_ARM_AND_THUMB(nullWrite, *g_null = 1)
#undef BC_ARM_AND_THUMB

struct EndCase {
  const char* what;
  void (*crash)();
  const char* function;  // a frame the report must show; null: none (the walk ends in the
                         // division helper, which has no unwind entry for its caller)
  Previous previous;
  int deathSignal;  // 0: the child must exit with `exitCode` instead
  int exitCode;
};

TEST_F(WholeCrash, EndsAsThePreviousActionWould) {
  const EndCase cases[] = {
      // The default action: the signal is sent again, or the fault recurs.
      {"division by zero, ARM", [] { divideArm(); }, nullptr, Previous::Default, SIGFPE, 0},
      {"division by zero, Thumb", [] { divideThumb(); }, nullptr, Previous::Default, SIGFPE, 0},
      {"raised SIGSTKFLT, ARM", [] { raiseStackFaultArm(); },
       "(anonymous namespace)::raiseStackFaultArm()", Previous::Default, SIGSTKFLT, 0},
      {"raised SIGSTKFLT, Thumb", [] { raiseStackFaultThumb(); },
       "(anonymous namespace)::raiseStackFaultThumb()", Previous::Default, SIGSTKFLT, 0},
      {"kill of SIGSEGV, ARM", [] { killWithSegvArm(); },
       "(anonymous namespace)::killWithSegvArm()", Previous::Default, SIGSEGV, 0},
      {"kill of SIGSEGV, Thumb", [] { killWithSegvThumb(); },
       "(anonymous namespace)::killWithSegvThumb()", Previous::Default, SIGSEGV, 0},
      {"SIGPIPE, ARM", [] { writeToClosedPipeArm(); }, "(anonymous namespace)::brokenPipe()",
       Previous::Default, SIGPIPE, 0},
      {"SIGPIPE, Thumb", [] { writeToClosedPipeThumb(); }, "(anonymous namespace)::brokenPipe()",
       Previous::Default, SIGPIPE, 0},
      {"null write, ARM", [] { nullWriteArm(); }, "(anonymous namespace)::nullWriteArm()",
       Previous::Default, SIGSEGV, 0},
      {"null write, Thumb", [] { nullWriteThumb(); }, "(anonymous namespace)::nullWriteThumb()",
       Previous::Default, SIGSEGV, 0},
      // "Ignore": a sent signal is ignored and the child goes on; a fault that recurs while
      // ignored ends the process all the same.
      {"ignored division by zero, ARM", [] { divideArm(); }, nullptr, Previous::Ignore, 0,
       kExitDone},
      {"ignored division by zero, Thumb", [] { divideThumb(); }, nullptr, Previous::Ignore, 0,
       kExitDone},
      {"ignored SIGSTKFLT", [] { raiseStackFaultThumb(); },
       "(anonymous namespace)::raiseStackFaultThumb()", Previous::Ignore, 0, kExitDone},
      {"ignored kill of SIGSEGV", [] { killWithSegvArm(); },
       "(anonymous namespace)::killWithSegvArm()", Previous::Ignore, 0, kExitDone},
      {"ignored null write", [] { nullWriteThumb(); }, "(anonymous namespace)::nullWriteThumb()",
       Previous::Ignore, SIGSEGV, 0},
      // A previous handler is called (and ends the child).
      {"handled division by zero, ARM", [] { divideArm(); }, nullptr, Previous::SigInfo, 0,
       kExitSigInfo},
      {"handled kill of SIGSEGV, Thumb", [] { killWithSegvThumb(); },
       "(anonymous namespace)::killWithSegvThumb()", Previous::Plain, 0, kExitPlain},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult result = runChild(c.crash, {c.previous});
    if (c.deathSignal != 0) {
      EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == c.deathSignal)
          << describe(result);
    } else {
      EXPECT_TRUE(exitedWith(result, c.exitCode)) << describe(result);
    }
    std::vector<Report> reports = parseReports(result.report);
    EXPECT_EQ(reports.size(), 1u) << describe(result);
    if (reports.size() != 1) continue;
    checkFrames(reports[0]);
    if (c.function == nullptr) continue;
    bool found = false;
    for (const Frame& frame : reports[0].frames) found = found || frame.symbol == c.function;
    EXPECT_TRUE(found) << result.report;
  }
}

// A handler that asked to be reset on entry is called once: the second signal has the default
// action, as it would have had without the reporter.
TEST_F(WholeCrash, PreviousHandlerThatResetsItself) {
  ChildResult result = runChild([] {
    struct sigaction once {};
    once.sa_handler = [](int) {
      static const char kLine[] = "previous handler returned\n";
      write(STDERR_FILENO, kLine, sizeof kLine - 1);
    };
    once.sa_flags = SA_RESETHAND;
    sigemptyset(&once.sa_mask);
    previousSignalActions[SIGSTKFLT] = once;
    raise(SIGSTKFLT);
    raise(SIGSTKFLT);
  });
  EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSTKFLT)
      << describe(result);
  size_t first = result.log.find("previous handler returned\n");
  ASSERT_NE(first, std::string::npos) << result.log;
  EXPECT_EQ(result.log.find("previous handler returned\n", first + 1), std::string::npos);
  EXPECT_EQ(parseReports(result.report).size(), 1u);
}

// A second signal of the same kind after an ignored one is ignored without a report.
TEST_F(WholeCrash, AnIgnoredSignalStaysIgnored) {
  ChildResult result = runChild(
      [] {
        raiseStackFaultArm();
        raiseStackFaultThumb();
        killWithSegvThumb();
        killWithSegvArm();
        divideThumb();
        divideArm();
      },
      {Previous::Ignore});
  EXPECT_TRUE(exitedWith(result, kExitDone)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 3u) << result.report;
  EXPECT_EQ(reports[0].signal, "signal 16 (SIGSTKFLT), code -6 (?), fault addr --------");
  EXPECT_EQ(reports[1].signal.rfind("signal 11 (SIGSEGV), code 0 (?), fault addr ", 0), 0u)
      << reports[1].signal;
  EXPECT_EQ(reports[2].signal.rfind("signal 8 (SIGFPE), code -6 (?), fault addr ", 0), 0u)
      << reports[2].signal;
}

// A signal that arrives while a report is written waits until the report is done, even when its
// handler runs on the alternate stack (as profilers' and runtimes' handlers do): the report is
// complete and the crash ends as it would without such a signal. The signal comes every 200 us,
// on the set-up thread and on another thread that has an alternate stack of its own (as every
// thread has on the device). Its handler writes every byte of its 24 KiB, so that whatever it
// lands on is damaged for certain.
std::atomic<int> g_handledMeanwhile{0};
void onSignalMeanwhile(int) {
  volatile char block[24 * 1024];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = 1;
  ++g_handledMeanwhile;
}

// Installs the handler for `signal`, sends `signal` to the calling thread every 200 us from now
// on, and crashes once a few have been handled.
void crashUnderSignals(int signal) {
  struct sigaction action {};
  action.sa_handler = onSignalMeanwhile;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  pid_t process = getpid();
  pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
  std::thread([=] {
    for (;;) {
      syscall(SYS_tgkill, process, thread, signal);
      usleep(200);
    }
  }).detach();
  while (g_handledMeanwhile < 20) usleep(1000);
  writeNull();
}

TEST_F(WholeCrash, SignalsDuringTheReport) {
  const struct {
    const char* what;
    void (*body)();
  } cases[] = {
      {"set-up thread", [] { crashUnderSignals(SIGUSR1); }},
      {"another thread",
       [] {
         std::thread([] {
           static char alternate[256 * 1024];
           stack_t stack{};
           stack.ss_sp = alternate;
           stack.ss_size = sizeof alternate;
           sigaltstack(&stack, nullptr);
           crashUnderSignals(SIGUSR1);
         }).join();
       }},
      {"a real-time signal", [] { crashUnderSignals(SIGRTMIN + 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult result = runChild(c.body, {Previous::Default});
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGSEGV)
        << describe(result);
    std::vector<Report> reports = parseReports(result.report);
    EXPECT_EQ(reports.size(), 1u) << describe(result);
    if (reports.size() != 1) continue;
    EXPECT_EQ(reports[0].signal, "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0");
    EXPECT_FALSE(reports[0].frames.empty());
    if (!reports[0].frames.empty()) {
      EXPECT_EQ(reports[0].frames[0].symbol, "(anonymous namespace)::writeNull()");
    }
    checkFrames(reports[0]);
  }
}

// The previous handler runs with the mask the kernel would have given it without the reporter:
// the interrupted code's mask and the signal itself, and nothing more.
TEST_F(WholeCrash, PreviousHandlerRunsWithTheMaskItWouldHaveHad) {
  ChildResult result = runChild([] {
    struct sigaction showMask {};
    showMask.sa_handler = [](int) {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      char line[64];
      snprintf(line, sizeof line, "blocked: SIGSEGV %d SIGUSR1 %d SIGUSR2 %d SIGRTMIN %d\n",
               sigismember(&mask, SIGSEGV), sigismember(&mask, SIGUSR1),
               sigismember(&mask, SIGUSR2), sigismember(&mask, SIGRTMIN));
      write(STDERR_FILENO, line, strlen(line));
      _exit(kExitPlain);
    };
    sigemptyset(&showMask.sa_mask);
    previousSignalActions[SIGSEGV] = showMask;
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    writeNull();
  });
  EXPECT_TRUE(exitedWith(result, kExitPlain)) << describe(result);
  EXPECT_NE(result.log.find("blocked: SIGSEGV 1 SIGUSR1 0 SIGUSR2 1 SIGRTMIN 0\n"),
            std::string::npos)
      << result.log;
}

// Without signal information the report has no signal line. The unwinder starts from a
// context that getcontext made: its pc is the return address into the caller.
__attribute__((noinline)) void reportWithoutInformation() {
  ucontext_t context;
  getcontext(&context);
  HandleCrash(
      AndroidPrintSignalStack("PBCNative", BC_LIBRARY_FILE_NAME, SIGSEGV, nullptr, &context));
  g_zero = 0;
}
TEST_F(WholeCrash, NoSignalInformation) {
  ChildResult result = runChild(reportWithoutInformation);
  ASSERT_TRUE(exitedWith(result, crashtest::kExitDone)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 1u) << result.report;
  EXPECT_EQ(reports[0].signal, "");
  ASSERT_FALSE(reports[0].frames.empty());
  EXPECT_EQ(reports[0].frames[0].symbol, "(anonymous namespace)::reportWithoutInformation()");
  checkFrames(reports[0]);
  EXPECT_EQ(result.log.find("E/PBCNative: signal "), std::string::npos);
}

// A thread name that cannot be read is "UNKNOWN"; the rest of the report is still written. The
// child hides its comm file behind /dev/null in a mount namespace of its own (where it may).
constexpr int kExitCannotHide = 45;
TEST_F(WholeCrash, UnreadableThreadName) {
  ChildResult result = runChild([] {
    std::string comm = "/proc/" + std::to_string(getpid()) + "/comm";
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("/dev/null", comm.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(kExitCannotHide);
    }
    writeNull();
  });
  if (exitedWith(result, kExitCannotHide)) GTEST_SKIP() << "no mount namespace here";
  ASSERT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  ASSERT_EQ(reports.size(), 1u);
  std::string name = "name: UNKNOWN >>> ";
  EXPECT_NE(reports[0].thread.find(name), std::string::npos) << reports[0].thread;
  EXPECT_NE(result.log.find("E/PBCNative: pid: " + std::to_string(result.pid) +
                            ", tid: " + std::to_string(result.pid) + ", " + name),
            std::string::npos)
      << result.log;
  EXPECT_EQ(reports[0].signal, "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0");
  ASSERT_FALSE(reports[0].frames.empty());
  checkFrames(reports[0]);
}

// A second set-up keeps the first previous action, never the reporter's own: the fault is
// reported once and still reaches the child's own handler.
TEST_F(WholeCrash, SecondSetUp) {
  ChildOptions twice;
  twice.setups = 2;
  ChildResult result = runChild(writeNull, twice);
  EXPECT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  std::vector<Report> reports = parseReports(result.report);
  EXPECT_EQ(reports.size(), 1u) << result.report;
}

TEST_F(WholeCrash, NullDirectoryLeavesOnlyTheLog) {
  ChildOptions options;
  options.nullDirectory = true;
  ChildResult result = runChild(writeNull, options);
  EXPECT_TRUE(exitedWith(result, crashtest::kExitSigInfo)) << describe(result);
  EXPECT_FALSE(result.reportExists);
  EXPECT_NE(result.log.find(
                "I/PBCNative: filePath is \nI/PBCNative: \nI/PBCNative: crashfile written.\n"),
            std::string::npos)
      << result.log;
}

// Set-up leaves an existing crash file alone; it is rewritten only by a report.
TEST_F(WholeCrash, SetUpLeavesAnExistingFile) {
  ChildOptions options;
  options.existingReport = "an earlier crash";
  ChildResult result = runChild([] {}, options);
  EXPECT_TRUE(exitedWith(result, crashtest::kExitDone)) << describe(result);
  EXPECT_EQ(result.report, "an earlier crash");
}

// ---- The exported call-stack functions ----

__attribute__((noinline)) int collectBacktrace(unsigned* frames, int skip) {
  int count = backtrace(frames, skip, 8);
  g_zero = 0;
  return count;
}
__attribute__((noinline)) int collectPlatform(unsigned* frames) {
  int count = Q71::Core::PlatformCallstackGetCurrent(frames, 8);
  g_zero = 0;
  return count;
}
__attribute__((noinline)) int outerPlatform(unsigned* frames) {
  int count = collectPlatform(frames);
  g_zero = 0;
  return count;
}

std::string nameOf(unsigned address) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) == 0) return "?";
  uint32_t relative = address - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.dli_fbase));
  bool library = std::string(info.dli_fname).find(BC_LIBRARY_FILE_NAME) != std::string::npos;
  std::vector<std::string> names = namesAt(library ? librarySymbols() : programSymbols(), relative);
  return names.empty() ? "?" : names.front();
}

TEST(CallStack, BacktraceAndPlatformCallstack) {
  unsigned frames[8] = {};
  int count = collectBacktrace(frames, 0);
  ASSERT_GE(count, 3);
  EXPECT_EQ(nameOf(frames[0]), "backtrace");
  EXPECT_EQ(nameOf(frames[1]), "(anonymous namespace)::collectBacktrace(unsigned int*, int)");
  for (int i = 0; i < count; ++i) EXPECT_EQ(frames[i] & 1, 0u);
  unsigned skipped[8] = {};
  EXPECT_EQ(collectBacktrace(skipped, 1), count);  // the walk goes on past the skipped frame
  EXPECT_EQ(nameOf(skipped[0]), nameOf(frames[1]));
  EXPECT_EQ(backtrace(frames, 0, 0), 0);
  EXPECT_EQ(backtrace(frames, 0, 1), 1);

  // backtrace, PlatformCallstackGetCurrent and collectPlatform are skipped.
  count = outerPlatform(frames);
  ASSERT_GE(count, 1);
  EXPECT_EQ(nameOf(frames[0]), "(anonymous namespace)::outerPlatform(unsigned int*)");
}

}  // namespace
