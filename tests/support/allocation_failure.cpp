/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * refuse requests from a per-thread threshold upwards. A FailLargeAllocations sets the threshold
 * in its constructor and puts the previous one back in its destructor, so objects can nest on one
 * thread.
 */
#include "tests/support/allocation_failure.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t t_failFrom = 0;  // 0: no failures
thread_local unsigned t_failures = 0;

void* allocate(std::size_t bytes) noexcept {
  if (t_failFrom != 0 && bytes >= t_failFrom) {
    ++t_failures;
    return nullptr;
  }
  // malloc(0) may return null, which callers would take for a failure, so an empty request asks
  // for one byte.
  return std::malloc(bytes ? bytes : 1);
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

}  // namespace bctest

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
