#include "crash/storage.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <unwind.h>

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

// The toolchain's unwinder, from a function on the stack: the return addresses it finds.
struct Walk {
  uintptr_t pcs[64];
  int count;
};

_Unwind_Reason_Code notePc(_Unwind_Context* context, void* opaque) {
  Walk* walk = static_cast<Walk*>(opaque);
  if (walk->count == 64) return _URC_END_OF_STACK;
  walk->pcs[walk->count++] = _Unwind_GetIP(context);
  return _URC_NO_REASON;
}

void walkTheStack(void* walk) { _Unwind_Backtrace(notePc, walk); }

__attribute__((noinline)) void switchAndWalk(Walk* walk) {
  ASSERT_TRUE(crash::runOnStorageStack(64 * 1024, walkTheStack, walk));
}

// The unwind tables of the switch lead from the new stack back to the caller's frames, so that
// a fault on the new stack can be traced to the report that ran it.
TEST_F(StorageStack, UnwindsBackOntoTheCallersStack) {
  Walk walk{};
  switchAndWalk(&walk);
  const uintptr_t caller = reinterpret_cast<uintptr_t>(&switchAndWalk) & ~uintptr_t{1};
  bool found = false;
  for (int i = 0; i < walk.count; ++i) found |= walk.pcs[i] > caller && walk.pcs[i] < caller + 512;
  EXPECT_TRUE(found) << walk.count << " frames, none in the caller";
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
