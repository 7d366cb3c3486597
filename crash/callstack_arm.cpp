// The exported call-stack functions: the calling thread's return addresses, through the
// toolchain's unwinder (32-bit ARM). Nothing in the library calls them.
#include <unwind.h>

#include <cstdint>

#include "crash/reporter.h"

namespace {

struct CollectorState {
  int remaining;
  int skip;
  unsigned* next;
};

}  // namespace

extern "C" _Unwind_Reason_Code backtrace_collect_frame(_Unwind_Context* context, void* argument) {
  CollectorState* state = static_cast<CollectorState*>(argument);
  if (state->remaining == 0) return _URC_END_OF_STACK;
  uint32_t pc = 0;
  _Unwind_VRS_Get(context, _UVRSC_CORE, 15, _UVRSD_UINT32, &pc);
  pc &= ~1u;
  if (pc == 0) return _URC_END_OF_STACK;
  if (state->skip > 0) {
    --state->skip;
  } else {
    *state->next++ = pc;
    --state->remaining;
  }
  return _URC_NO_REASON;
}

// Protected: the C library exports a `backtrace` of its own (void**, int), which would otherwise
// take our calls from PlatformCallstackGetCurrent in a process that loads us with dlopen.
extern "C" __attribute__((visibility("protected"), noinline)) int backtrace(unsigned* frames,
                                                                            int skip, int max) {
  if (frames == nullptr || max <= 0) return 0;
  CollectorState state{max, skip, frames};
  _Unwind_Backtrace(backtrace_collect_frame, &state);
  return max - state.remaining;
}

int Q71::Core::PlatformCallstackGetCurrent(unsigned int* frames, unsigned int max) {
  int count = backtrace(frames, 3, static_cast<int>(max));
  // Not a tail call: the three skipped frames are backtrace, this function and its caller.
  asm volatile("");
  return count;
}
