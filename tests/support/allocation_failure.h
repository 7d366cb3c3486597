// Allocation failures on demand, for tests of what the library does when memory runs out: the
// test program's operator new (all its forms) fails for requests of a chosen size and more, on
// the thread that asked, while a FailLargeAllocations lives. Link allocation_failure.cpp into
// the test program itself (bc_test_allocation_failure), so that its operator new replaces the
// library's and libstdc++'s.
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

}  // namespace bctest
