// The unwinder on a fake memory made from the input: an index table, unwind entries and a
// stack, then a walk from registers taken from the input. The walk must end within its bound
// and read only through the memory interface.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crash/unwind.h"

namespace {

constexpr uint32_t kBase = 0x10000;  // the input's words are memory from here on

struct Memory {
  const uint8_t* data;
  size_t size;
};

bool readWord(const void* user, uintptr_t address, uint32_t* out) {
  const Memory* memory = static_cast<const Memory*>(user);
  if (address < kBase || address - kBase > memory->size || memory->size - (address - kBase) < 4) {
    return false;
  }
  memcpy(out, memory->data + (address - kBase), 4);
  return true;
}

// Code is the input's memory, or (for odd r2) everywhere.
bool inMemory(const void* user, uintptr_t address) {
  const Memory* memory = static_cast<const Memory*>(user);
  return address >= kBase && address - kBase < memory->size;
}

int g_count = 0;
uintptr_t lookup(uintptr_t, int* count) {
  *count = g_count;
  return kBase;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 64 + 4) return 0;
  // The first 64 bytes are the registers, the next word the index entry count; the rest of the
  // input is the memory at kBase (the index table at its start).
  unwind_registers regs;
  memcpy(regs.r, data, sizeof regs.r);
  uint32_t count;
  memcpy(&count, data + 64, 4);
  g_count = static_cast<int>(count % 64);
  std::vector<uint8_t> bytes(data + 68, data + size);
  Memory memory{bytes.data(), bytes.size()};
  crash::WordSource source{readWord, &memory};
  crash::setWordSource(&source);

  unwound_frame frames[10];
  size_t ignore = regs.r[0] % 4;
  crash::CodeRanges code{inMemory, &memory};
  size_t returned =
      crash::unwindWalk(regs, frames, ignore, 10, lookup, (regs.r[2] & 1) != 0 ? nullptr : &code);
  if (returned > 10) __builtin_trap();
  bool poppedPc;
  crash::interpretUnwindEntry(kBase + (regs.r[1] % 256) * 4, &regs, &poppedPc);
  crash::setWordSource(nullptr);
  return 0;
}
