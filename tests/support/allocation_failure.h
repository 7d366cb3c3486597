// The test program's own operator new (all its forms), for tests of what the library does with
// memory: it fails requests of a chosen size and more, on the thread that asked, while a
// FailLargeAllocations lives, and counts the live objects of one size while a
// CountLiveAllocations lives (a leak of the library's objects of that size shows as a count that
// stays up). Link allocation_failure.cpp into the test program itself
// (bc_test_allocation_failure), so that its operator new replaces the library's and libstdc++'s.
#pragma once

#include <cstddef>

namespace bctest {

class FailLargeAllocations {
 public:
  explicit FailLargeAllocations(std::size_t fromBytes);
  ~FailLargeAllocations();
  FailLargeAllocations(const FailLargeAllocations&) = delete;
  FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;

  // How many requests failed meanwhile.
  static unsigned failures();

 private:
  std::size_t m_previous;
};

// The allocations of exactly `bytes` made while it lives, on any thread, less those of them
// deleted since. One at a time.
class CountLiveAllocations {
 public:
  explicit CountLiveAllocations(std::size_t bytes);
  ~CountLiveAllocations();
  CountLiveAllocations(const CountLiveAllocations&) = delete;
  CountLiveAllocations& operator=(const CountLiveAllocations&) = delete;

  // How many are alive; -1 when more were made than it can follow.
  static int live();
};

}  // namespace bctest
