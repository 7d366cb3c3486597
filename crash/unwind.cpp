// Everything in this file runs in signal context.
#include "crash/unwind.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace crash {
namespace {

// Walks a thread's stack from a set of saved registers by means of the ARM exception tables. For
// each frame unwindWalk records the pc, has findUnwindEntry search the table that the lookup
// supplies, and has interpretUnwindEntry run the entry's instructions on the registers, which
// turns them into the caller's. Reads of the table, the instructions and the stack all go through
// peek_word, which asks the installed word source or, without one, a pipe. A bad address therefore
// makes a step fail instead of faulting, and the frames already recorded are kept.
std::atomic<const WordSource*> g_source{nullptr};
std::atomic<int> g_pipeRead{-1};
// Stored after the read end, so a value of 0 or more means that both ends are ready.
std::atomic<int> g_pipeWrite{-1};

// A direct system call: a sanitizer's write(2) interceptor would itself check (and report)
// the memory that we only probe.
ssize_t rawWrite(int fd, const void* data, size_t size) {
  return static_cast<ssize_t>(syscall(SYS_write, fd, data, size));
}

bool readProcessWord(uintptr_t address, uint32_t* out) {
  if (!prepareMemoryReads()) return false;
  int writeEnd = g_pipeWrite.load();
  int readEnd = g_pipeRead.load();
  // The kernel copies the word into the pipe, and for an unreadable address write fails with
  // EFAULT where a plain load would raise SIGSEGV. Reading the word back also empties the pipe for
  // the next probe.
  if (rawWrite(writeEnd, reinterpret_cast<const void*>(address), 4) != 4) return false;
  uint32_t value = 0;
  if (read(readEnd, &value, 4) != 4) return false;
  *out = value;
  return true;
}

}  // namespace

void setWordSource(const WordSource* source) { g_source.store(source); }

bool prepareMemoryReads() noexcept {
  if (g_pipeWrite.load() >= 0) return true;
  int ends[2];
  // Non-blocking, so that a full or empty pipe gives an error instead of hanging the signal
  // handler.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  int expected = -1;
  // Whoever replaces the -1 supplies the pipe. A thread that loses the race closes its own pair
  // and waits for the winner to publish the write end.
  if (!g_pipeRead.compare_exchange_strong(expected, ends[0])) {
    close(ends[0]);
    close(ends[1]);
    while (g_pipeWrite.load() < 0) {
    }
    return true;
  }
  g_pipeWrite.store(ends[1]);
  return true;
}

}  // namespace crash

using crash::ExidxLookup;

// Stores all ones on failure, so out is set on both outcomes. An unaligned address is refused
// before the source is asked.
extern "C" bool peek_word(uintptr_t address, uint32_t* out) {
  if (address % 4 != 0) {
    *out = 0xFFFFFFFF;
    return false;
  }
  const crash::WordSource* source = crash::g_source.load();
  bool ok = source != nullptr ? source->read(source->user, address, out)
                              : crash::readProcessWord(address, out);
  if (!ok) *out = 0xFFFFFFFF;
  return ok;
}

extern "C" bool peek_half_word(uintptr_t address, uint16_t* out) {
  uint32_t word;
  // The halfword at 0x1002 is the upper half of the word at 0x1000. An odd address stays odd here,
  // and peek_word refuses it.
  if (!peek_word(address & ~uintptr_t{2}, &word)) return false;
  *out = static_cast<uint16_t>((address & 2) != 0 ? word >> 16 : word & 0xFFFF);
  return true;
}

// Moves from the return address back onto the call, so that the table search hits the calling
// function even when the call is its last instruction.
extern "C" uintptr_t rewind_pc_arch(uintptr_t returnAddress) {
  if ((returnAddress & 1) == 0) return returnAddress - 4;
  // Thumb: a 32-bit BL/BLX has a first halfword 0b11110... and a second 0b111....
  uint16_t first;
  uint16_t second;
  // Bit 0 is set, hence the odd offsets: for 0x8005 the halfwords are at 0x8000 and 0x8002. The
  // result is 0x8001 for a 32-bit call and 0x8003 for a 16-bit one, or when a halfword cannot be
  // read.
  if (peek_half_word(returnAddress - 5, &first) && (first & 0xF000) == 0xF000 &&
      peek_half_word(returnAddress - 3, &second) && (second & 0xE000) == 0xE000) {
    return returnAddress - 4;
  }
  return returnAddress - 2;
}

// Returns null both for a skipped frame and when the array is full. The counters belong to the
// caller and carry over between calls.
extern "C" unwound_frame* add_backtrace_entry(uintptr_t pc, unwound_frame* frames,
                                              size_t ignoreDepth, size_t maxDepth,
                                              size_t* ignoredFrames, size_t* returnedFrames) {
  if (*ignoredFrames < ignoreDepth) {
    ++*ignoredFrames;
    return nullptr;
  }
  if (*returnedFrames >= maxDepth) return nullptr;
  unwound_frame* frame = &frames[*returnedFrames];
  *frame = {static_cast<uint32_t>(pc), 0, 0};
  ++*returnedFrames;
  return frame;
}

extern "C" bool next_unwind_byte(unwind_byte_stream* stream, uint8_t* out) {
  uint32_t place = stream->cursor & 3;
  // A word is loaded only at a word boundary, so a stream has to start on one. Bytes then come
  // from the top down: 0x8001B0B0 yields 0x80, 0x01, 0xB0, 0xB0.
  if (place == 0 && !peek_word(stream->cursor, &stream->word)) {
    stream->word = 0;
    return false;
  }
  *out = static_cast<uint8_t>(stream->word >> (24 - 8 * place));
  stream->cursor += 1;
  return true;
}

// The lowest register comes from the lowest address: mask 0x4010 loads r4 from vsp and r14 from
// vsp + 4, then sets r13 to vsp + 8. After a failed read, registers already loaded keep their new
// values.
extern "C" bool pop_register_mask(unwind_registers* regs, uint32_t mask) {
  uint32_t vsp = regs->r[13];
  for (int k = 0; k < 16; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    uint32_t value;
    if (!peek_word(vsp, &value)) return false;
    regs->r[k] = value;
    vsp += 4;
  }
  // A popped r13 is itself the new stack pointer and must not be overwritten.
  if ((mask & (1u << 13)) == 0) regs->r[13] = vsp;
  return true;
}

namespace crash {
namespace {

uint32_t prel31(uint32_t word, uint32_t wordAddress) {
  uint32_t offset = word & 0x7FFFFFFF;
  // Bit 30 is the sign. The word 0x7FFFFFF0 at address 0x1000 means -16 and gives 0xFF0.
  if ((offset & 0x40000000) != 0) offset |= 0x80000000;
  return wordAddress + offset;
}

// The instruction bytes of one entry, counted against the entry's budget.
class InstructionBytes {
 public:
  explicit InstructionBytes(uint32_t address) : m_stream{address, 0} {}
  bool header() {
    uint8_t b0;
    // Only the compact forms, with 8 in the top four bits, are interpreted; an entry that names
    // its own personality routine is refused.
    if (!next_unwind_byte(&m_stream, &b0) || (b0 & 0xF0) != 0x80) return false;
    switch (b0 & 0x0F) {
      case 0:
        m_remaining = 3;
        return true;
      case 1:
      case 2: {
        uint8_t words;
        if (!next_unwind_byte(&m_stream, &words)) return false;
        // Two bytes are left in the first word, plus four for each further word: a count of 2
        // gives 10.
        m_remaining = 2 + 4 * static_cast<uint32_t>(words);
        return true;
      }
      default:
        return false;
    }
  }
  bool more() const { return m_remaining > 0; }
  bool next(uint8_t* out) {
    if (m_remaining == 0 || !next_unwind_byte(&m_stream, out)) return false;
    --m_remaining;
    return true;
  }

 private:
  unwind_byte_stream m_stream;
  uint32_t m_remaining = 0;
};

int bitCount(uint32_t value) {
  int count = 0;
  for (; value != 0; value &= value - 1) ++count;
  return count;
}

}  // namespace

// Finds the last entry whose function starts at or below pc. With starts 0x100, 0x200 and 0x300,
// pc 0x250 gives the second; a pc below 0x100 gives false.
bool findUnwindEntry(uintptr_t pc, ExidxLookup lookup, uintptr_t* stream) {
  int count = 0;
  uintptr_t table = lookup != nullptr ? lookup(pc, &count) : 0;
  if (table == 0 || count <= 0) return false;
  size_t lo = 0;
  size_t hi = static_cast<size_t>(count);
  uintptr_t entry = 0;
  bool found = false;
  while (lo < hi && !found) {
    size_t mid = lo + (hi - lo) / 2;
    uintptr_t midAddress = table + mid * 8;
    uint32_t word0;
    if (!peek_word(midAddress, &word0)) return false;
    if (pc < prel31(word0, static_cast<uint32_t>(midAddress))) {
      hi = mid;
      continue;
    }
    lo = mid + 1;
    // The last entry has no successor to bound it, so it covers everything above its start.
    if (mid + 1 == static_cast<size_t>(count)) {
      entry = midAddress;
      found = true;
      break;
    }
    uint32_t nextWord0;
    if (!peek_word(midAddress + 8, &nextWord0)) return false;
    if (pc < prel31(nextWord0, static_cast<uint32_t>(midAddress + 8))) {
      entry = midAddress;
      found = true;
    }
  }
  if (!found) return false;
  // With the top bit set, this word holds the instructions itself; otherwise it is a relative
  // offset to them.
  uint32_t word1;
  if (!peek_word(entry + 4, &word1) || word1 == 1) return false;  // 1: EXIDX_CANTUNWIND
  *stream = (word1 & 0x80000000) != 0 ? entry + 4 : prel31(word1, static_cast<uint32_t>(entry + 4));
  return true;
}

bool interpretUnwindEntry(uintptr_t stream, unwind_registers* regs, bool* poppedPc) {
  *poppedPc = false;
  InstructionBytes bytes(static_cast<uint32_t>(stream));
  if (!bytes.header()) return false;
  // An alias, so the pops, which update r13, move vsp as well.
  uint32_t& vsp = regs->r[13];
  while (bytes.more()) {
    uint8_t op;
    uint8_t operand;
    if (!bytes.next(&op)) return false;
    if ((op & 0xC0) == 0x00) {  // 00xxxxxx: vsp = vsp + (xxxxxx << 2) + 4
      vsp += ((op & 0x3Fu) << 2) + 4;
    } else if ((op & 0xC0) == 0x40) {  // 01xxxxxx: vsp = vsp - (xxxxxx << 2) - 4
      vsp -= ((op & 0x3Fu) << 2) + 4;
    } else if ((op & 0xF0) == 0x80) {  // 1000iiii iiiiiiii: pop r4-r15 under mask
      if (!bytes.next(&operand)) return false;
      uint32_t mask = ((op & 0x0Fu) << 12) | (static_cast<uint32_t>(operand) << 4);
      if (mask == 0) return false;  // refuse to unwind
      // No other instruction here can load r15; without it the caller finds the return address in
      // lr.
      if ((mask & 0x8000) != 0) *poppedPc = true;
      if (!pop_register_mask(regs, mask)) return false;
    } else if ((op & 0xF0) == 0x90) {  // 1001nnnn: vsp = r[nnnn]; 0x9D, 0x9F reserved
      uint32_t n = op & 0x0F;
      if (n == 13 || n == 15) return false;
      vsp = regs->r[n];
    } else if ((op & 0xF0) == 0xA0) {  // 10100nnn / 10101nnn: pop r4-r[4+nnn] (+ r14)
      // For 0xA2 this is 0xFF0 >> 5 = 0x7F, masked to 0x70: r4, r5 and r6.
      uint32_t mask = (0xFF0u >> (7 - (op & 0x07))) & 0xFF0u;
      if ((op & 0x08) != 0) mask |= 1u << 14;
      if (!pop_register_mask(regs, mask)) return false;
    } else if (op == 0xB0) {  // finish
      return true;
    } else if (op == 0xB1) {  // 10110001 0000iiii: pop r0-r3 under mask
      if (!bytes.next(&operand)) return false;
      if (operand == 0 || (operand & 0xF0) != 0) return false;
      if (!pop_register_mask(regs, operand)) return false;
    } else if (op == 0xB2) {  // 10110010 uleb128: vsp = vsp + 0x204 + (uleb128 << 2)
      uint32_t value = 0;
      unsigned shift = 0;
      do {
        if (!bytes.next(&operand)) return false;
        // Shifting a 32-bit value by 32 or more is undefined, so later bytes are consumed but add
        // nothing.
        if (shift < 32) value |= static_cast<uint32_t>(operand & 0x7F) << shift;
        shift += 7;
      } while ((operand & 0x80) != 0);
      vsp += 0x204 + (value << 2);
    } else if (op == 0xB3) {  // 10110011 sssscccc: VFP by FSTMFDX
      if (!bytes.next(&operand)) return false;
      // The low four bits hold the register count less one, and FSTMFDX stores one extra word: 3
      // means 4 * 8 + 4 = 36 bytes. The registers' values are skipped, not restored.
      vsp += (operand & 0x0Fu) * 8 + 12;
    } else if ((op & 0xFC) == 0xB4) {  // 101101nn: spare
      return false;
    } else if ((op & 0xF8) == 0xB8) {  // 10111nnn: VFP D8-D(8+nnn) by FSTMFDX
      vsp += (op & 0x07u) * 8 + 12;
    } else if ((op & 0xF8) == 0xC0 && (op & 0x07) <= 5) {  // 11000nnn: iWMMX wR10-wR(10+nnn)
      vsp += (op & 0x07u) * 8 + 8;
    } else if (op == 0xC6 || op == 0xC8 || op == 0xC9) {  // sssscccc: iWMMX / VFP by FSTMFDD
      if (!bytes.next(&operand)) return false;
      vsp += (operand & 0x0Fu) * 8 + 8;
    } else if (op == 0xC7) {  // 11000111 0000iiii: iWMMX wCGR under mask
      if (!bytes.next(&operand)) return false;
      if (operand == 0 || (operand & 0xF0) != 0) return false;
      vsp += 4 * static_cast<uint32_t>(bitCount(operand));
    } else {
      // 0xCA-0xCF, 11010nnn, 11011xxx and 111xxxxx: spare or not interpreted.
      return false;
    }
  }
  // Running out of instruction bytes counts as an implicit finish.
  return true;
}

namespace {

bool isCode(const CodeRanges* code, uintptr_t address) {
  return code == nullptr || code->contains(code->user, address);
}

}  // namespace

size_t unwindWalk(const unwind_registers& start, unwound_frame* frames, size_t ignoreDepth,
                  size_t maxDepth, ExidxLookup lookup, const CodeRanges* code) {
  unwind_registers regs = start;
  uint32_t& sp = regs.r[13];
  uint32_t& lr = regs.r[14];
  uint32_t& pc = regs.r[15];
  size_t ignored = 0;
  size_t returned = 0;
  size_t stepCount = 0;
  // Each pass that gets as far as add_backtrace_entry uses up one skipped or one returned frame,
  // so even a stack that loops ends the walk.
  while (returned < maxDepth) {
    // The starting pc is exact, while later ones are return addresses and need the step back.
    uintptr_t framePc = stepCount == 0 ? pc : rewind_pc_arch(pc);
    // The first frame is where the signal struck, code or not; every later one is a call site.
    if (stepCount > 0 && !isCode(code, framePc)) break;
    unwound_frame* frame =
        add_backtrace_entry(framePc, frames, ignoreDepth, maxDepth, &ignored, &returned);
    if (frame != nullptr) frame->stack_top = sp;
    uintptr_t stream;
    if (framePc == 0 || !findUnwindEntry(framePc, lookup, &stream)) {
      // No table: a leaf function (or a call through a null pointer) still has its caller in lr.
      if (stepCount == 0 && lr != 0 && lr != pc) {
        pc = lr;
        // Makes this fallback available only once, and has the new pc treated as a return address.
        stepCount = 1;
        continue;
      }
      break;
    }
    bool poppedPc;
    if (!interpretUnwindEntry(stream, &regs, &poppedPc)) break;
    if (!poppedPc) pc = lr;
    // The size stays 0 when the stack pointer did not rise, where the unsigned difference would
    // wrap.
    if (frame != nullptr && sp > frame->stack_top) frame->stack_size = sp - frame->stack_top;
    if (pc == 0) break;
    ++stepCount;
  }
  // When the walk stops early, lr may still name one more caller. If it equals pc, that address
  // has already been tried.
  if (returned < maxDepth && lr != 0 && lr != pc) {
    uintptr_t callSite = rewind_pc_arch(lr);
    if (isCode(code, callSite)) {
      add_backtrace_entry(callSite, frames, ignoreDepth, maxDepth, &ignored, &returned);
    }
  }
  return returned;
}

}  // namespace crash
