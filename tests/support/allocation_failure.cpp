#include "tests/support/allocation_failure.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

thread_local std::size_t t_failFrom = 0;  // 0: no failures
thread_local unsigned t_failures = 0;

// The live allocations of the counted size (0: none counted), kept by address without any
// allocation of their own.
std::atomic<std::size_t> g_countedBytes{0};
std::mutex g_countLock;
constexpr unsigned kMaxCounted = 4096;
void* g_counted[kMaxCounted];
unsigned g_countedLive = 0;
bool g_countOverflow = false;

void* allocate(std::size_t bytes) noexcept {
  if (t_failFrom != 0 && bytes >= t_failFrom) {
    ++t_failures;
    return nullptr;
  }
  void* memory = std::malloc(bytes ? bytes : 1);
  if (memory && bytes == g_countedBytes.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(g_countLock);
    if (g_countedLive < kMaxCounted) {
      g_counted[g_countedLive++] = memory;
    } else {
      g_countOverflow = true;
    }
  }
  return memory;
}

void release(void* memory) noexcept {
  if (memory && g_countedBytes.load(std::memory_order_relaxed) != 0) {
    std::lock_guard<std::mutex> lock(g_countLock);
    for (unsigned i = 0; i < g_countedLive; ++i) {
      if (g_counted[i] == memory) {
        g_counted[i] = g_counted[--g_countedLive];
        break;
      }
    }
  }
  std::free(memory);
}

void* allocateOrThrow(std::size_t bytes) {
  if (void* memory = allocate(bytes)) return memory;
  throw std::bad_alloc();
}

}  // namespace

namespace bctest {

FailLargeAllocations::FailLargeAllocations(std::size_t fromBytes) : m_previous(t_failFrom) {
  t_failFrom = fromBytes;
  // Unlike the threshold, the count is not restored later: it stays readable after the object is
  // gone, and a nested object restarts it.
  t_failures = 0;
}

FailLargeAllocations::~FailLargeAllocations() { t_failFrom = m_previous; }

unsigned FailLargeAllocations::failures() { return t_failures; }

CountLiveAllocations::CountLiveAllocations(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(g_countLock);
  g_countedLive = 0;
  g_countOverflow = false;
  g_countedBytes.store(bytes);
}

CountLiveAllocations::~CountLiveAllocations() { g_countedBytes.store(0); }

int CountLiveAllocations::live() {
  std::lock_guard<std::mutex> lock(g_countLock);
  return g_countOverflow ? -1 : static_cast<int>(g_countedLive);
}

}  // namespace bctest

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
