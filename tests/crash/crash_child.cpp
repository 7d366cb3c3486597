/*
 * Runs a test body in a forked child that has the crash reporter set up, and gives the parent the
 * child's status, log and crash file. The child first sends stderr to the log file, then installs
 * the previous actions, and only then sets the reporter up, so that it finds those actions in
 * force; the body comes last. Allocator functions defined here count calls while a flag is on. The
 * log sink turns that flag on and off as the handler's messages pass, and the previous handlers
 * print the count before they end the child.
 */
#include "crash_child.h"

#include <android/log_sink.h>
#include <android/system_properties_stub.h>
#include <fcntl.h>
#include <jni.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "crash/reporter.h"
#include "fake_jni.h"

// The allocator, counted while a report runs: the reporter's handler must never call it. The
// program's own definitions take the place of the C library's for the whole process.
extern "C" {
// The C library's own entry points: the definitions below forward to these, since a call to malloc
// from inside malloc would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace crashtest {
// Initialised at compile time, so malloc can read it before any constructor has run.
std::atomic<bool> g_countAllocations{false};
// Never reset, so a child that reports twice prints the sum of both reports.
std::atomic<int> g_allocations{0};
}  // namespace crashtest

namespace {
// Runs inside the allocator, so it must neither allocate nor log.
void noteAllocation() {
  if (crashtest::g_countAllocations.load(std::memory_order_relaxed)) ++crashtest::g_allocations;
}
}  // namespace

extern "C" void* malloc(size_t size) noexcept {
  noteAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) noexcept {
  noteAllocation();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) noexcept {
  noteAllocation();
  return __libc_realloc(pointer, size);
}
extern "C" void* memalign(size_t alignment, size_t size) noexcept {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  noteAllocation();
  void* memory = __libc_memalign(alignment, size);
  // posix_memalign returns its error instead of setting errno, and *out keeps its old value on
  // failure.
  if (memory == nullptr) return ENOMEM;
  *out = memory;
  return 0;
}
extern "C" void free(void* pointer) noexcept { __libc_free(pointer); }

namespace crashtest {
namespace {

// Called from signal handlers, hence write() and no stdio stream, whose lock the crashed thread
// might hold.
void writeText(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

// The report runs between these two log lines of the handler.
void watchLog(int, const char*, const char* message, void*) {
  // 18 is the length of the prefix; the signal number and an address follow it, so only the start
  // is compared.
  if (strncmp(message, "android_sigaction ", 18) == 0) g_countAllocations = true;
  if (strcmp(message, "Crash - Invoking original signal handler!") == 0) {
    g_countAllocations = false;
  }
}

// By the time a previous handler calls this, watchLog has stopped the count, so the formatting
// here adds nothing to it.
void reportAllocations() {
  char line[64];
  snprintf(line, sizeof line, "allocations during report: %d\n", g_allocations.load());
  writeText(line);
}

// Prints what it was handed so that the parent can check it: a SIGSEGV passed on in full gives "11
// 11 1", and a missing info gives -1 in second place.
void previousSigInfo(int signal, siginfo_t* info, void* context) {
  reportAllocations();
  char line[96];
  snprintf(line, sizeof line, "previous siginfo handler: %d %d %d\n", signal,
           info != nullptr ? info->si_signo : -1, context != nullptr);
  writeText(line);
  // Returning from a fault would run the faulting instruction again, so the handler ends the
  // process here.
  _exit(kExitSigInfo);
}

void previousPlain(int signal) {
  reportAllocations();
  char line[64];
  snprintf(line, sizeof line, "previous plain handler: %d\n", signal);
  writeText(line);
  _exit(kExitPlain);
}

void installPrevious(Previous previous) {
  // The flags start at zero, which makes sa_handler the member in effect; only the SigInfo case
  // sets SA_SIGINFO and fills sa_sigaction instead.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  switch (previous) {
    case Previous::SigInfo:
      action.sa_sigaction = previousSigInfo;
      action.sa_flags = SA_SIGINFO;
      break;
    case Previous::Plain:
      action.sa_handler = previousPlain;
      break;
    case Previous::Default:
      action.sa_handler = SIG_DFL;
      break;
    case Previous::Ignore:
      action.sa_handler = SIG_IGN;
      break;
  }
  for (int signal : {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGPIPE, SIGSTKFLT}) {
    sigaction(signal, &action, nullptr);
  }
}

void setUp(const std::string& directory, const ChildOptions& options) {
  for (int i = 0; i < options.setups; ++i) {
    setUpWithFakeJni(options.nullDirectory ? nullptr : directory.c_str());
  }
  // Each set-up must release the string it obtained, so two set-ups need two releases. Exit code 3
  // is none of the kExit codes, so the test fails and its message shows this line.
  if (!options.nullDirectory && releasedStrings() != options.setups) {
    writeText("set-up did not release the directory text\n");
    _exit(3);
  }
}

// A missing file reads as "", just like an empty one; only exists tells them apart.
std::string readAll(const std::string& path, bool* exists = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The body runs in the child's copy of memory, so the parent sees nothing it changes there except
// through the status and the two files. Without a temporary directory the default result comes
// back, whose status reads as exit 0 and so matches no kExit code.
ChildResult runChild(const std::function<void()>& body, const ChildOptions& options) {
  ChildResult result;
  // mkdtemp writes the final name over the Xs, so this must be a writable array.
  char pattern[] = "/tmp/bc_crash_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return result;
  result.directory = made;
  std::string logPath = result.directory + "/log";
  if (options.existingReport != nullptr) {
    std::ofstream(result.directory + "/crash.report", std::ios::binary) << options.existingReport;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, STDERR_FILENO);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    alarm(15);  // a handler that deadlocks ends the child by SIGALRM
    prctl(PR_SET_NAME, "crasher");
    if (options.fingerprint != nullptr) {
      android_stub::setSystemProperty("ro.build.fingerprint", options.fingerprint);
    }
    android_stub::setLogSink(watchLog, nullptr);
    installPrevious(options.previous);
    setUp(result.directory, options);
    body();
    // _exit keeps the child from returning into the parent's test run or running its exit
    // handlers.
    _exit(kExitDone);
  }
  result.pid = pid;
  // The files are read only after the child has ended, when nothing more can be written to them.
  waitpid(pid, &result.status, 0);
  result.report = readAll(result.directory + "/crash.report", &result.reportExists);
  result.log = readAll(logPath);
  unlink((result.directory + "/crash.report").c_str());
  unlink(logPath.c_str());
  // rmdir removes only an empty directory, so both files go first; unlinking a report that was
  // never written does no harm.
  rmdir(result.directory.c_str());
  return result;
}

// The exit code has meaning only after a normal exit, so a child killed by a signal matches no
// code.
bool exitedWith(const ChildResult& result, int code) {
  return WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

// A child stopped by its alarm, for example, shows as "signal 14".
std::string describe(const ChildResult& result) {
  std::string how = WIFEXITED(result.status) ? "exit " + std::to_string(WEXITSTATUS(result.status))
                    : WIFSIGNALED(result.status)
                        ? "signal " + std::to_string(WTERMSIG(result.status))
                        : "?";
  return how + "\n--- log:\n" + result.log + "\n--- crash file:\n" + result.report;
}

// A final newline adds no empty entry, but blank lines inside the text are kept: "a\n\nb\n" gives
// three entries.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace crashtest
