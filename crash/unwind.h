// The signal-context unwinder: walks the interrupted thread's stack with the compact model of
// the ARM exception-handling tables (.ARM.exidx / .ARM.extab, personality routines 0 to 2).
// Everything here runs in signal context: no allocation, no locks, and every memory read goes
// through peek_word, which never faults.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

struct unwound_frame {
  uint32_t absolute_pc;  // from the second frame on, moved back into the calling instruction
  uint32_t stack_top;    // r13 when the frame was recorded
  uint32_t stack_size;   // bytes the frame's unwind step released; 0 when unknown
};

struct unwind_registers {
  uint32_t r[16];  // r13 = sp (vsp), r14 = lr, r15 = pc
};

struct unwind_byte_stream {
  uint32_t cursor;  // address of the next instruction byte
  uint32_t word;    // the word that holds the current byte
};

#if defined(__arm__)
// Unwinds from the registers saved in a Linux ARM signal context (ucontext_t*). Stores at most
// maxDepth frames after skipping the first ignoreDepth; returns the number stored.
BC_EXPORT size_t unwind_backtrace_signal_arch(void* signalContext, unwound_frame* frames,
                                              size_t ignoreDepth, size_t maxDepth);
#endif

BC_EXPORT uintptr_t rewind_pc_arch(uintptr_t returnAddress);
BC_EXPORT unwound_frame* add_backtrace_entry(uintptr_t pc, unwound_frame* frames,
                                             size_t ignoreDepth, size_t maxDepth,
                                             size_t* ignoredFrames, size_t* returnedFrames);
bool peek_word(uintptr_t address, uint32_t* out);
bool peek_half_word(uintptr_t address, uint16_t* out);
bool next_unwind_byte(unwind_byte_stream* stream, uint8_t* out);
bool pop_register_mask(unwind_registers* regs, uint32_t mask);

}  // extern "C"

namespace crash {

// Where peek_word reads. The default reads the process's own memory; tests and fuzzers install
// a fake memory filled at chosen addresses. `read` must not fault.
struct WordSource {
  bool (*read)(const void* user, uintptr_t address, uint32_t* out);
  const void* user;
};
// Null restores the process's own memory. The source must outlive its use.
void setWordSource(const WordSource* source);

// Opens what reads of the process's own memory need (done at set-up; also done on first use).
// Reads are made through a pipe, so that unreadable memory makes write(2) fail with EFAULT
// instead of faulting.
bool prepareMemoryReads() noexcept;

// The platform's lookup of a module's exception index: table start and entry count, or 0.
using ExidxLookup = uintptr_t (*)(uintptr_t pc, int* count);

// Finds the unwind instruction stream of the function holding `pc`. False when there is no
// index, no entry, a failed read, or EXIDX_CANTUNWIND.
bool findUnwindEntry(uintptr_t pc, ExidxLookup lookup, uintptr_t* stream);

// Runs the compact-model instructions at `stream` against `regs`. False on a stop (any opcode
// or condition that ends the walk); *poppedPc tells whether r15 was popped.
bool interpretUnwindEntry(uintptr_t stream, unwind_registers* regs, bool* poppedPc);

// Where the process has code. A return address that leads anywhere else was never one (a
// function without an unwind entry may use lr as scratch; a stack word may be stale), and the
// walk ends before it. `contains` must not fault.
struct CodeRanges {
  bool (*contains)(const void* user, uintptr_t address);
  const void* user;
};

// The walk from a register set (the body of unwind_backtrace_signal_arch). With `code` null,
// every return address is taken, as when the process's mappings cannot be read.
size_t unwindWalk(const unwind_registers& start, unwound_frame* frames, size_t ignoreDepth,
                  size_t maxDepth, ExidxLookup lookup, const CodeRanges* code);

}  // namespace crash
