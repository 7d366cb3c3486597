#include "crash/storage.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace crash {
namespace {

char* g_base = nullptr;
size_t g_capacity = 0;
size_t g_used = 0;

size_t g_pageSize = 4096;

constexpr size_t kAlignment = 8;

// Runs in signal context. The next `bytes` at a multiple of `alignment` (a power of two) from
// the region's start, not cleared; null when they do not fit.
char* claim(size_t bytes, size_t alignment) {
  if (g_base == nullptr) return nullptr;
  size_t start = (g_used + alignment - 1) & ~(alignment - 1);
  if (start > g_capacity || bytes > g_capacity - start) return nullptr;
  g_used = start + bytes;
  return g_base + start;
}

// What the stack of runOnStorageStack runs (makecontext passes only int arguments). The region
// serves one thread at a time, and so does this.
struct StackJob {
  void (*function)(void*);
  void* argument;
};
StackJob g_stackJob;

void runStackJob() { g_stackJob.function(g_stackJob.argument); }

}  // namespace

bool reserveStorage(size_t bytes) noexcept {
  if (g_base != nullptr) return true;
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  g_base = static_cast<char*>(base);
  g_capacity = bytes;
  g_pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return true;
}

// Runs in signal context.
void* allocateStorage(size_t bytes) {
  char* memory = claim(bytes, kAlignment);
  // Memory given back earlier holds old contents.
  if (memory != nullptr) memset(memory, 0, bytes);
  return memory;
}

// Runs in signal context.
char* copyToStorage(const char* text, size_t length) {
  if (length == SIZE_MAX) return nullptr;
  char* copy = static_cast<char*>(allocateStorage(length + 1));
  if (copy != nullptr) memcpy(copy, text, length);
  return copy;
}

// Runs in signal context.
void releaseStorageFrom(const void* pointer) {
  const char* p = static_cast<const char*>(pointer);
  if (g_base == nullptr || p < g_base || p >= g_base + g_used) return;
  g_used = static_cast<size_t>(p - g_base);
}

// Runs in signal context. The context functions are safe there (glibc documents them so): they
// save and load registers and set the signal mask with one system call.
bool runOnStorageStack(size_t bytes, void (*function)(void*), void* argument) {
  const size_t page = g_pageSize;
  if (bytes > SIZE_MAX - 2 * page) return false;
  const size_t stackBytes = bytes == 0 ? page : (bytes + page - 1) & ~(page - 1);
  const size_t mark = g_used;
  char* guard = claim(page + stackBytes, page);
  if (guard == nullptr) return false;
  if (mprotect(guard, page, PROT_NONE) != 0) {
    g_used = mark;
    return false;
  }
  bool ran = false;
  ucontext_t caller;
  ucontext_t callee;
  if (getcontext(&callee) == 0) {
    callee.uc_stack.ss_sp = guard + page;
    callee.uc_stack.ss_size = stackBytes;
    callee.uc_link = &caller;
    g_stackJob = {function, argument};
    makecontext(&callee, runStackJob, 0);
    ran = swapcontext(&caller, &callee) == 0;
  }
  mprotect(guard, page, PROT_READ | PROT_WRITE);
  g_used = mark;
  return ran;
}

// Runs in signal context.
StorageScope::StorageScope() : m_mark(g_used) {}
StorageScope::~StorageScope() {
  if (m_mark < g_used) g_used = m_mark;
}

}  // namespace crash
