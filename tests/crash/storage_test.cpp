#include "crash/storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "support.h"

namespace {

class StorageStack : public crashtest::StorageTest {};

void noteFrame(void* out) {
  *static_cast<uintptr_t*>(out) = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// The function runs on a stack above what was allocated before; the stack is given back after.
// A stack the region cannot hold is refused without calling.
TEST_F(StorageStack, RunsOnAStackFromTheRegionAndGivesItBack) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const size_t stackBytes = 64 * 1024;
  char* next = static_cast<char*>(crash::allocateStorage(1));
  crash::releaseStorageFrom(next);
  uintptr_t frame = 0;
  ASSERT_TRUE(crash::runOnStorageStack(stackBytes, noteFrame, &frame));
  const uintptr_t start = reinterpret_cast<uintptr_t>(next);
  EXPECT_GT(frame, start + page);  // above the guard page
  EXPECT_LT(frame, start + 2 * page + stackBytes);

  uintptr_t untouched = 0;
  EXPECT_FALSE(crash::runOnStorageStack(SIZE_MAX / 2, noteFrame, &untouched));
  EXPECT_EQ(untouched, 0u);
  EXPECT_EQ(crash::allocateStorage(1), next);
}

// Writes down to 32 KiB below the function's frame.
void runPastTheEnd(void*) {
  volatile char* frame = static_cast<volatile char*>(__builtin_frame_address(0));
  for (size_t below = 0; below < 32 * 1024; below += 64) frame[-static_cast<ptrdiff_t>(below)] = 0;
}

// Running past the end of the stack faults instead of overwriting the allocations below it.
using StorageStackDeathTest = StorageStack;
TEST_F(StorageStackDeathTest, RunningPastItsEndFaults) {
  ASSERT_NE(crash::allocateStorage(64 * 1024), nullptr);
  EXPECT_DEATH(
      {
        crash::runOnStorageStack(16 * 1024, runPastTheEnd, nullptr);
        _exit(0);
      },
      "");
}

}  // namespace
