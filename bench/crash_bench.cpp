// Time from a signal to the crash file written. Each run forks a child that sets the reporter
// up and raises SIGSTKFLT; the handler's hand-over reaches a plain previous handler, which
// notes the time (the crash file is written by then) and sends it to the parent. The process
// has SpiderMonkey and libstdc++ mapped (large symbol tables); the argument maps that many more
// ELF files (copies of a small ARM shared object), so the time's growth per file shows. Run it
// under qemu-arm from the armhf build: qemu-arm build/armhf/bench/bench_crash
#include <android/log_sink.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/crash/fake_jni.h"

namespace {

timespec g_raised;
int g_resultPipe = -1;

double secondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}

void handedOver(int) {
  double elapsed = secondsSince(g_raised);
  ssize_t ignored = write(g_resultPipe, &elapsed, sizeof elapsed);
  (void)ignored;
}

std::vector<std::string> g_mapped;

void mapElfFiles(size_t count) {
  static const std::string image = [] {
    std::ifstream in(BC_BENCH_ELF_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  while (g_mapped.size() < count) {
    std::string path = "/tmp/bc_bench_crash_" + std::to_string(getpid()) + "_" +
                       std::to_string(g_mapped.size()) + ".so";
    std::ofstream(path, std::ios::binary) << image;
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) break;
    g_mapped.push_back(path);
  }
}

int countMappedExecutables() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.find(" r-xp ") != std::string::npos && line.find('/') != std::string::npos) ++count;
  }
  return count;
}

// Runs `child` in a child process whose log lines go nowhere (as on the device, somewhere
// else), with g_resultPipe open for the value it sends; returns that value, or `failed`.
template <class T, class Child>
T inChild(Child child, T failed) {
  int ends[2];
  if (pipe(ends) != 0) return failed;
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    g_resultPipe = ends[1];
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    child();
    _exit(0);
  }
  close(ends[1]);
  T value = failed;
  if (read(ends[0], &value, sizeof value) != sizeof value) value = failed;
  close(ends[0]);
  int status;
  waitpid(pid, &status, 0);
  return value;
}

// One report in a child; returns the seconds from raise to the hand-over, or -1.
double reportOnce(const std::string& directory) {
  return inChild(
      [&] {
        struct sigaction previous {};
        previous.sa_handler = handedOver;
        sigaction(SIGSTKFLT, &previous, nullptr);
        crashtest::setUpWithFakeJni(directory.c_str());
        clock_gettime(CLOCK_MONOTONIC, &g_raised);
        raise(SIGSTKFLT);
      },
      -1.0);
}

void BM_SignalToCrashFile(benchmark::State& state) {
  mapElfFiles(static_cast<size_t>(state.range(0)));
  std::string directory = "/tmp";
  for (auto _ : state) {
    double elapsed = reportOnce(directory);
    if (elapsed < 0) {
      state.SkipWithError("the child sent no time");
      break;
    }
    state.SetIterationTime(elapsed);
  }
  state.counters["executable_mappings"] = countMappedExecutables();
  unlink("/tmp/crash.report");
}
BENCHMARK(BM_SignalToCrashFile)
    ->Arg(0)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The resident pages of every writable mapping, in KiB, asked of the kernel page by page
// (mincore): unlike the process's resident size, this counts only memory the process touched,
// not what qemu keeps for the guest's mappings.
long residentWritableKiB() {
  const long page = sysconf(_SC_PAGESIZE);
  long pages = 0;
  std::ifstream maps("/proc/self/maps");
  std::vector<unsigned char> resident;
  for (std::string line; std::getline(maps, line);) {
    unsigned long start, end;
    char permissions[5] = {};
    if (sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) != 3) continue;
    if (permissions[1] != 'w' || line.find("[v") != std::string::npos) continue;
    resident.resize((end - start) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) continue;
    for (unsigned char flags : resident) pages += flags & 1;
  }
  return pages * page / 1024;
}

// The memory that the reporter commits at set-up, before any crash: its working store and
// alternate stack are address space only until a report touches them. Measured in a child,
// whose set-up is its first.
void BM_CommittedBeforeACrash(benchmark::State& state) {
  for (auto _ : state) {
    const long committed = inChild(
        [] {
          const long before = residentWritableKiB();
          crashtest::setUpWithFakeJni("/tmp");
          const long kib = residentWritableKiB() - before;
          ssize_t ignored = write(g_resultPipe, &kib, sizeof kib);
          (void)ignored;
        },
        -1L);
    if (committed < 0) state.SkipWithError("the child sent nothing");
    state.counters["committed_kib"] = static_cast<double>(committed);
  }
}
BENCHMARK(BM_CommittedBeforeACrash)->Iterations(1);

// The same with the JVM's library mapped too (a process of the app has it): ~94,000 symbols.
void BM_SignalToCrashFileWithJvmMapped(benchmark::State& state) {
  static void* jvm = dlopen(BC_BENCH_JVM_FILE, RTLD_NOW | RTLD_LOCAL);
  if (jvm == nullptr) {
    state.SkipWithError(dlerror());
    return;
  }
  BM_SignalToCrashFile(state);
}
BENCHMARK(BM_SignalToCrashFileWithJvmMapped)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const std::string& path : g_mapped) unlink(path.c_str());
  return 0;
}
