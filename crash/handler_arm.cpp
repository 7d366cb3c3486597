// Set-up, the signal handler and the hand-over to the previous action (32-bit ARM).
#include <android/log.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/system_properties.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "crash/reporter.h"
#include "crash/storage.h"
#include "crash/text.h"

struct sigaction previousSignalActions[32];

namespace crash {
namespace {

constexpr int kHandledSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGPIPE, SIGSTKFLT};

// Room for the maps list and every mapped ELF file's symbols (a process with SpiderMonkey, the
// JVM and libstdc++ needs a few MiB); address space only until a report touches it.
constexpr size_t kStorageBytes = 64u << 20;
// Ample for the handler's chain: the demangler, whose need grows with the name, runs on a stack
// of its own from the storage.
constexpr size_t kAltStackBytes = 256u << 10;

// The thread that is reporting, or 0. A second crashing thread waits for the first to finish.
// A fault inside the reporter itself never comes back here: the thread holds every signal off
// while it reports, and the kernel ends the process by the default action of a fault that is
// held off.
std::atomic<pid_t> g_reportingThread{0};

pid_t currentThread() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Runs in signal context.
void enterReport(pid_t self) {
  for (;;) {
    pid_t expected = 0;
    if (g_reportingThread.compare_exchange_strong(expected, self)) return;
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// Runs in signal context.
void leaveReport() { g_reportingThread.store(0); }

// The kernel's signal set: signals 1 to 64, one bit each. 32-bit Android's sigset_t holds only
// the first 32 (its 64-bit set comes with API 28), and the real-time signals above them have
// handlers too (the platform's own debugging signals among them), so the mask is set with the
// system call itself. The kernel leaves SIGKILL and SIGSTOP out of any mask.
using KernelSignalSet = uint64_t;
constexpr KernelSignalSet kEverySignal = ~KernelSignalSet{0};

// Runs in signal context. Sets the calling thread's signal mask; returns the one it replaces.
KernelSignalSet setSignalMask(KernelSignalSet mask) {
  KernelSignalSet previous = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, &previous, sizeof mask);
  return previous;
}

// Threads inside the handler that have not finished their report yet.
std::atomic<int> g_pendingReports{0};

// Runs in signal context. The default action for the signal, put in force once the report is
// done: for the hand-over, for a fault that recurs after it and for a signal sent again. The
// action is installed without SA_RESETHAND and this does its work afterwards, because
// SA_RESETHAND resets the action for the whole process on entry: another thread taking the same
// signal during the report would die of it at once, and take the report with it.
void restoreTheDefault(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
}

// Runs in signal context. Before a thread returns (and a recurring fault ends the process), the
// other threads' reports are let finish; bounded, so that a stuck report cannot hold it for ever.
void waitForOtherReports() {
  for (int waited = 0; g_pendingReports.load() > 0 && waited < 10000; ++waited) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

bool isOurs(const struct sigaction& action) noexcept {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == crashSignalHandler;
}

// The set-up thread gets an alternate stack (unless it has one), so that a stack overflow on it
// is reported. Other threads report on their own stack.
void provideAlternateStack() noexcept {
  stack_t current;
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* memory = mmap(nullptr, kAltStackBytes + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return;
  mprotect(memory, page, PROT_NONE);  // guard below the stack
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = kAltStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) munmap(memory, kAltStackBytes + page);
}

// Runs in signal context. Whether the signal comes again by itself once the handler returns: a
// fault that an instruction caused recurs when the instruction runs again. A signal that was
// sent (si_code at or below 0: kill, raise, tgkill, the division helper's SIGFPE, a broken
// pipe's SIGPIPE) or that no instruction causes (SIGABRT, SIGPIPE, SIGSTKFLT) does not.
bool recurs(int signal, const siginfo_t* info) {
  return info != nullptr && info->si_code > 0 && isFaultSignal(signal);
}

// Runs in signal context, with the default action in force and the thread's mask as the kernel
// set it for the handler (the signal itself held off). The signal has the effect the saved
// action would have had without the reporter:
// - the default action: a fault meets it when it recurs; any other signal is sent again to this
//   thread and arrives, held off until then, as soon as the handler returns;
// - "ignore" is put back, so that the next such signal (a SIGPIPE, typically) is ignored as before;
// - a handler is called, and put back once it returns from a signal that does not recur (unless
//   it asked to be reset on entry), so that the next such signal reaches it too. After a fault
//   the default stays in force, so that a fault that recurs ends the process.
void handOver(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = previousSignalActions[signal];
  const bool recurring = recurs(signal, info);
  if (previous.sa_handler == SIG_DFL) {
    if (!recurring) tgkill(getpid(), currentThread(), signal);
    return;
  }
  if (previous.sa_handler == SIG_IGN) {
    sigaction(signal, &previous, nullptr);
    return;
  }
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal, info, context);
  } else {
    previous.sa_handler(signal);
  }
  if (!recurring && (previous.sa_flags & SA_RESETHAND) == 0) {
    sigaction(signal, &previous, nullptr);
  }
}

}  // namespace
}  // namespace crash

using namespace crash;

extern "C" void setupCrashReporting(JNIEnv* env, jobject /*object*/,
                                    jstring crashDirectory) noexcept {
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "Setting up crash reporter.");
  const char* directory =
      crashDirectory != nullptr ? env->GetStringUTFChars(crashDirectory, nullptr) : nullptr;
  setCrashDirectory(directory);
  if (directory != nullptr) env->ReleaseStringUTFChars(crashDirectory, directory);

  reserveStorage(kStorageBytes);
  prepareMemoryReads();
  provideAlternateStack();

  struct sigaction action {};
  action.sa_sigaction = crashSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;  // the default comes back after the report
  for (int signal : kHandledSignals) {
    struct sigaction old {};
    if (sigaction(signal, &action, &old) != 0) continue;
    // A second set-up must not make the reporter its own previous action.
    if (!isOurs(old)) previousSignalActions[signal] = old;
  }

  // A second set-up keeps the one preamble.
  static bool preambleWritten = false;
  if (!preambleWritten) {
    appendToDump("Setup Complete... CrashDump begins below...\n");
    appendToDump("===========================================\n");
    preambleWritten = true;
  }
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "Crash reporter setup complete.");
}

extern "C" JNIEXPORT void JNICALL
Java_com_tovik_pellmora_app_PBCApplication_setupNativeCrashDetection(
    JNIEnv* env, jobject object, jstring crashDirectory) noexcept {
  setupCrashReporting(env, object, crashDirectory);
}

// Runs in signal context. Every signal is held off while the report is written: a handler that
// ran meanwhile could damage it. One that asks for the alternate stack would even be put on top
// of the report's frames there, because the kernel takes the alternate stack to be free whenever
// the stack pointer lies outside it, as it does while the demangler runs on its own stack. The
// mask the handler was entered with comes back before the hand-over, so that the saved action
// runs as it would have run without the reporter.
extern "C" void crashSignalHandler(int signal, siginfo_t* info, void* context) {
  const KernelSignalSet entryMask = setSignalMask(kEverySignal);
  int savedErrno = errno;
  const bool handled = signal > 0 && signal < 32;
  ++g_pendingReports;
  enterReport(currentThread());
  __android_log_print(ANDROID_LOG_ERROR, kLogTag, "android_sigaction %d %p %p", signal,
                      static_cast<void*>(info), context);
  unsigned hash = AndroidPrintSignalStack(kLogTag, kLibraryFileName, signal, info, context);
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "Returned from AndroidPrintSignalStack.");
  HandleCrash(hash);
  leaveReport();
  --g_pendingReports;
  if (handled) restoreTheDefault(signal);
  setSignalMask(entryMask);
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "Crash - Invoking original signal handler!");
  if (handled) handOver(signal, info, context);
  __android_log_print(ANDROID_LOG_INFO, kLogTag, "Crash - Original signal handler complete!");
  waitForOtherReports();
  errno = savedErrno;
}

// Runs in signal context.
extern "C" unsigned AndroidPrintSignalStack(const char* tag, const char* libraryName, int signal,
                                            siginfo_t* info, void* context) {
  unwound_frame frames[kMaxFrames];
  size_t count = unwind_backtrace_signal_arch(context, frames, 0, kMaxFrames);
  __android_log_print(ANDROID_LOG_DEBUG, tag, "unwind_backtrace_signal_arch returned %u",
                      static_cast<unsigned>(count));
  char line[64];
  TextWriter(line, sizeof line)
      .text("unwind_backtrace_signal_arch returned ")
      .unsignedDecimal(count)
      .character('\n');
  appendToDump(line);

  int pid = getpid();
  int tid = static_cast<int>(currentThread());
  static const char kStars[] = "*** *** *** *** *** *** *** *** *** *** *** *** *** *** *** ***";
  __android_log_print(ANDROID_LOG_ERROR, tag, "%s", kStars);
  appendToDump(kStars);
  appendToDump("\n");

  char fingerprint[PROP_VALUE_MAX];
  if (__system_property_get("ro.build.fingerprint", fingerprint) < 1) {
    strcpy(fingerprint, "unknown");
  }
  __android_log_print(ANDROID_LOG_ERROR, tag, "Build fingerprint: '%s'", fingerprint);
  appendToDump("Build fingerprint: '");
  appendToDump(fingerprint);
  appendToDump("'\n");

  dumpThreadInfo(tag, pid, tid);
  if (info != nullptr) writeSignalLine(tag, signal, info);

  StorageScope scope;
  ptrace_context* processContext = load_ptrace_context(getpid());
  unsigned hash = printBacktrace(processContext, tag, libraryName, frames, count);
  free_ptrace_context(processContext);
  return hash;
}
