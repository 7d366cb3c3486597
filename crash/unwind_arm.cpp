// Everything in this file runs in signal context.
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "crash/maps.h"
#include "crash/storage.h"
#include "crash/unwind.h"

// The loader's lookup of a module's .ARM.exidx table. glibc answers it from _dl_find_object,
// which takes no lock and is safe in signal context.
extern "C" uintptr_t __gnu_Unwind_Find_exidx(uintptr_t pc, int* count);

static_assert(offsetof(ucontext_t, uc_mcontext.arm_r0) == 32,
              "r0 to pc are sixteen words at byte 32 of the ARM user context");

namespace {

bool inExecutableMapping(const void* list, uintptr_t address) {
  const map_region* region = find_map_info(static_cast<const map_region*>(list), address);
  return region != nullptr && region->executable;
}

}  // namespace

extern "C" size_t unwind_backtrace_signal_arch(void* signalContext, unwound_frame* frames,
                                               size_t ignoreDepth, size_t maxDepth) {
  if (maxDepth == 0) return 0;
  const ucontext_t* context = static_cast<const ucontext_t*>(signalContext);
  unwind_registers registers;
  memcpy(registers.r, &context->uc_mcontext.arm_r0, sizeof registers.r);
  // The mappings as they are now, for this walk only (a report reads them again for names).
  crash::StorageScope scope;
  const map_region* maps = load_map_info_list(getpid());
  crash::CodeRanges code{inExecutableMapping, maps};
  return crash::unwindWalk(registers, frames, ignoreDepth, maxDepth, __gnu_Unwind_Find_exidx,
                           maps != nullptr ? &code : nullptr);
}
