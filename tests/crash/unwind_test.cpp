#include "crash/unwind.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using crashtest::FakeMemory;

constexpr uint32_t kStream = 0x40000;  // where entries' instruction bytes are placed
constexpr uint32_t kStack = 0x80000;   // the initial sp; stack words are 0x5000 + offset

// A register set with recognisable values: rk = 0x100 * k, sp = kStack.
unwind_registers startRegisters() {
  unwind_registers regs{};
  for (uint32_t k = 0; k < 16; ++k) regs.r[k] = 0x100 * k;
  regs.r[13] = kStack;
  return regs;
}

void fillStack(FakeMemory& memory) {
  for (uint32_t offset = 0; offset < 0x400; offset += 4) {
    memory.set(kStack + offset, 0x5000 + offset);
  }
}

struct OpcodeCase {
  const char* row;
  std::vector<uint8_t> bytes;  // after the personality header (0x81, word count)
  bool ok;
  int32_t spChange;
  std::vector<std::pair<int, uint32_t>> changed;  // registers other than sp
  bool poppedPc;
};

// Every row of the compact model's opcode table, on a stack of known words.
TEST(UnwindInterpreter, AppliesEveryOpcodeRow) {
  const OpcodeCase cases[] = {
      {"00xxxxxx min", {0x00}, true, 4, {}, false},
      {"00xxxxxx max", {0x3F}, true, 0x100, {}, false},
      {"01xxxxxx min", {0x40}, true, -4, {}, false},
      {"01xxxxxx max", {0x7F}, true, -0x100, {}, false},
      {"1000iiii refuse (0x80 0x00)", {0x80, 0x00}, false, 0, {}, false},
      {"1000iiii r4", {0x80, 0x01}, true, 4, {{4, 0x5000}}, false},
      {"1000iiii r4 r15", {0x88, 0x01}, true, 8, {{4, 0x5000}, {15, 0x5004}}, true},
      {"1000iiii r14", {0x84, 0x00}, true, 4, {{14, 0x5000}}, false},
      {"1000iiii r13 keeps the popped sp", {0x82, 0x00}, true, 0x5000 - int32_t{kStack}, {}, false},
      {"1000iiii r4-r15",
       {0x8F, 0xFF},
       true,
       0x5024 - int32_t{kStack},
       {{4, 0x5000},
        {5, 0x5004},
        {6, 0x5008},
        {7, 0x500c},
        {8, 0x5010},
        {9, 0x5014},
        {10, 0x5018},
        {11, 0x501c},
        {12, 0x5020},
        {14, 0x5028},
        {15, 0x502c}},
       true},
      {"1001nnnn r4", {0x94}, true, 0x400 - int32_t{kStack}, {}, false},
      {"1001nnnn r14", {0x9E}, true, 0xE00 - int32_t{kStack}, {}, false},
      {"0x9D reserved", {0x9D}, false, 0, {}, false},
      {"0x9F reserved", {0x9F}, false, 0, {}, false},
      {"10100nnn r4", {0xA0}, true, 4, {{4, 0x5000}}, false},
      {"10100nnn r4-r11",
       {0xA7},
       true,
       32,
       {{4, 0x5000},
        {5, 0x5004},
        {6, 0x5008},
        {7, 0x500c},
        {8, 0x5010},
        {9, 0x5014},
        {10, 0x5018},
        {11, 0x501c}},
       false},
      {"10101nnn r4 r14", {0xA8}, true, 8, {{4, 0x5000}, {14, 0x5004}}, false},
      {"10101nnn r4-r5 r14", {0xA9}, true, 12, {{4, 0x5000}, {5, 0x5004}, {14, 0x5008}}, false},
      {"0xB0 finish ignores what follows", {0xB0, 0x3F}, true, 0, {}, false},
      {"0xB1 0x00", {0xB1, 0x00}, false, 0, {}, false},
      {"0xB1 0x10", {0xB1, 0x10}, false, 0, {}, false},
      {"0xB1 r0", {0xB1, 0x01}, true, 4, {{0, 0x5000}}, false},
      {"0xB1 r0-r3",
       {0xB1, 0x0F},
       true,
       16,
       {{0, 0x5000}, {1, 0x5004}, {2, 0x5008}, {3, 0x500c}},
       false},
      {"0xB2 uleb128 0", {0xB2, 0x00}, true, 0x204, {}, false},
      {"0xB2 uleb128 0x81", {0xB2, 0x81, 0x01}, true, 0x204 + 0x81 * 4, {}, false},
      {"0xB3 sssscccc", {0xB3, 0x12}, true, 2 * 8 + 12, {}, false},
      {"101101nn spare 0xB4", {0xB4}, false, 0, {}, false},
      {"101101nn spare 0xB7", {0xB7}, false, 0, {}, false},
      {"10111nnn 0xB8", {0xB8}, true, 12, {}, false},
      {"10111nnn 0xBF", {0xBF}, true, 7 * 8 + 12, {}, false},
      {"11000nnn 0xC0", {0xC0}, true, 8, {}, false},
      {"11000nnn 0xC5", {0xC5}, true, 5 * 8 + 8, {}, false},
      {"0xC6 sssscccc", {0xC6, 0x03}, true, 3 * 8 + 8, {}, false},
      {"0xC7 0x00", {0xC7, 0x00}, false, 0, {}, false},
      {"0xC7 0x10", {0xC7, 0x10}, false, 0, {}, false},
      {"0xC7 0000iiii", {0xC7, 0x0B}, true, 12, {}, false},
      {"0xC8 sssscccc", {0xC8, 0x02}, true, 2 * 8 + 8, {}, false},
      {"0xC9 sssscccc", {0xC9, 0x01}, true, 1 * 8 + 8, {}, false},
      {"0xCA", {0xCA}, false, 0, {}, false},
      {"0xCF", {0xCF}, false, 0, {}, false},
      {"11010nnn 0xD0", {0xD0}, false, 0, {}, false},
      {"11010nnn 0xD7", {0xD7}, false, 0, {}, false},
      {"11011xxx 0xD8", {0xD8}, false, 0, {}, false},
      {"111xxxxx 0xE0", {0xE0}, false, 0, {}, false},
      {"111xxxxx 0xFF", {0xFF}, false, 0, {}, false},
      {"several in order", {0x01, 0xA8, 0x40}, true, 8 + 8 - 4, {{4, 0x5008}, {14, 0x500c}}, false},
  };
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.row);
    FakeMemory memory;
    fillStack(memory);
    std::vector<uint8_t> stream = {0x81, 2};
    stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
    stream.resize(12, 0xB0);  // the two extra words the header promises
    memory.setStream(kStream, stream);
    unwind_registers regs = startRegisters();
    unwind_registers before = regs;
    bool poppedPc = true;
    ASSERT_EQ(crash::interpretUnwindEntry(kStream, &regs, &poppedPc), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(poppedPc, c.poppedPc);
    EXPECT_EQ(regs.r[13], before.r[13] + static_cast<uint32_t>(c.spChange));
    unwind_registers expected = before;
    expected.r[13] = regs.r[13];
    for (const auto& [reg, value] : c.changed) expected.r[reg] = value;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(regs.r[k], expected.r[k]) << "r" << k;
  }
}

// Ways an entry ends the walk besides a stop opcode.
TEST(UnwindInterpreter, StopsOnBadHeadersTruncationAndFailedReads) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    bool ok;
  } cases[] = {
      {"not the compact model", {0x00, 0xB0, 0xB0, 0xB0}, false},
      {"personality index 3", {0x83, 0xB0, 0xB0, 0xB0}, false},
      {"personality 0, three opcodes", {0x80, 0x00, 0x00, 0x00}, true},
      // Personality 0 has three bytes: a two-byte opcode in the last one has no operand.
      {"budget ends inside an operand", {0x80, 0x00, 0x00, 0x80, 0x01}, false},
      {"uleb128 runs past the budget", {0x80, 0x00, 0xB2, 0x80, 0x01}, false},
      // Personality 1 with no extra word: two instruction bytes.
      {"personality 1, two bytes", {0x81, 0x00, 0x00, 0x00}, true},
      {"personality 2 with one more word", {0x82, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      // Two more words promised, one present: the read of the missing word fails.
      {"words missing", {0x81, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMemory memory;
    fillStack(memory);
    memory.setStream(kStream, c.stream, 0x00);
    unwind_registers regs = startRegisters();
    bool poppedPc;
    EXPECT_EQ(crash::interpretUnwindEntry(kStream, &regs, &poppedPc), c.ok);
  }
  FakeMemory empty;
  unwind_registers regs = startRegisters();
  bool poppedPc;
  EXPECT_FALSE(crash::interpretUnwindEntry(kStream, &regs, &poppedPc));
  // A pop from unreadable stack fails.
  FakeMemory noStack;
  noStack.setStream(kStream, {0x80, 0xA8, 0xB0, 0xB0});
  EXPECT_FALSE(crash::interpretUnwindEntry(kStream, &regs, &poppedPc));
}

TEST(UnwindReads, ByteStreamAndHalfWords) {
  FakeMemory memory;
  memory.set(0x1000, 0x11223344);
  memory.set(0x1004, 0x55667788);
  unwind_byte_stream stream{0x1000, 0};
  std::vector<uint8_t> bytes;
  uint8_t byte;
  while (next_unwind_byte(&stream, &byte)) bytes.push_back(byte);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  EXPECT_EQ(stream.cursor, 0x1008u);
  EXPECT_EQ(stream.word, 0u);

  uint32_t word;
  EXPECT_FALSE(peek_word(0x1002, &word));
  EXPECT_EQ(word, 0xFFFFFFFFu);
  EXPECT_FALSE(peek_word(0x2000, &word));
  uint16_t half = 0xABCD;
  EXPECT_TRUE(peek_half_word(0x1000, &half));
  EXPECT_EQ(half, 0x3344);
  EXPECT_TRUE(peek_half_word(0x1002, &half));
  EXPECT_EQ(half, 0x1122);
  half = 0xABCD;
  EXPECT_FALSE(peek_half_word(0x1001, &half));
  EXPECT_FALSE(peek_half_word(0x2000, &half));
  EXPECT_EQ(half, 0xABCD);
}

// The process's own memory: unreadable words fail instead of faulting.
TEST(UnwindReads, OwnMemoryNeverFaults) {
  ASSERT_TRUE(crash::prepareMemoryReads());
  alignas(4) static uint32_t word = 0x464C457F;
  uint32_t value = 0;
  EXPECT_TRUE(peek_word(reinterpret_cast<uintptr_t>(&word), &value));
  EXPECT_EQ(value, 0x464C457Fu);
  EXPECT_FALSE(peek_word(0, &value));
  EXPECT_EQ(value, 0xFFFFFFFFu);
  long page = sysconf(_SC_PAGESIZE);
  void* guarded =
      mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(guarded, MAP_FAILED);
  EXPECT_FALSE(peek_word(reinterpret_cast<uintptr_t>(guarded), &value));
  munmap(guarded, static_cast<size_t>(page));
  EXPECT_FALSE(peek_word(reinterpret_cast<uintptr_t>(guarded), &value));
  // Reads go on working after failures.
  EXPECT_TRUE(peek_word(reinterpret_cast<uintptr_t>(&word), &value));
}

TEST(UnwindReads, PopRegisterMask) {
  FakeMemory memory;
  memory.setWords(kStack, {1, 2, 3});
  unwind_registers regs = startRegisters();
  EXPECT_TRUE(pop_register_mask(&regs, (1u << 4) | (1u << 14)));
  EXPECT_EQ(regs.r[4], 1u);
  EXPECT_EQ(regs.r[14], 2u);
  EXPECT_EQ(regs.r[13], kStack + 8);
  // A failed pop keeps what was popped and leaves sp alone.
  regs = startRegisters();
  EXPECT_FALSE(pop_register_mask(&regs, 0xF));
  EXPECT_EQ(regs.r[0], 1u);
  EXPECT_EQ(regs.r[2], 3u);
  EXPECT_EQ(regs.r[3], 0x300u);
  EXPECT_EQ(regs.r[13], kStack);
}

TEST(UnwindReads, RewindPcMovesBackIntoTheCall) {
  struct Case {
    const char* what;
    uint32_t returnAddress;
    std::vector<std::pair<uint32_t, uint32_t>> words;
    uint32_t expected;
  } cases[] = {
      {"ARM", 0x1000, {}, 0xFFC},
      // Halfwords 0xF7FF 0xFFFE just before 0x2005: a 32-bit BL.
      {"Thumb BL", 0x2005, {{0x2000, 0xFFFEF7FF}}, 0x2001},
      // 0x4798 (BLX r3) just before the return address, whatever precedes it.
      {"Thumb BLX register", 0x2005, {{0x2000, 0x4798F7FF}}, 0x2003},
      {"Thumb, first not 32-bit", 0x2005, {{0x2000, 0xFFFE4798}}, 0x2003},
      {"Thumb unreadable", 0x2005, {}, 0x2003},
      // The two halfwords 0xF7FF and 0xFFFE lie in two words: still a 32-bit BL.
      {"Thumb BL across a word boundary",
       0x2007,
       {{0x2000, 0xF7FF0000}, {0x2004, 0x0000FFFE}},
       0x2003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMemory memory;
    for (auto [address, value] : c.words) memory.set(address, value);
    EXPECT_EQ(rewind_pc_arch(c.returnAddress), c.expected);
  }
}

// A fake module: the index table at kIndex, entry i covering [function(i), function(i+1)).
constexpr uint32_t kIndex = 0x30000;
constexpr uint32_t kFunctions = 0x10000;
uint32_t function(uint32_t i) { return kFunctions + 0x100 * i; }

uint32_t prel31To(uint32_t target, uint32_t at) { return (target - at) & 0x7FFFFFFF; }

int g_indexCount = 0;
uintptr_t fakeLookup(uintptr_t pc, int* count) {
  if (pc < kFunctions || pc >= function(static_cast<uint32_t>(g_indexCount))) return 0;
  *count = g_indexCount;
  return kIndex;
}

// Index entries, each with word 1 as given (an inline entry, 1 or an offset to kStream + n).
void setIndex(FakeMemory& memory, const std::vector<uint32_t>& secondWords) {
  g_indexCount = static_cast<int>(secondWords.size());
  for (uint32_t i = 0; i < secondWords.size(); ++i) {
    uint32_t entry = kIndex + 8 * i;
    memory.set(entry, prel31To(function(i), entry));
    memory.set(entry + 4, secondWords[i]);
  }
}

TEST(UnwindLookup, BisectsTheIndexAndReadsTheEntryKinds) {
  FakeMemory memory;
  const uint32_t extab = kStream + 0x100;
  setIndex(memory, {0x80B0B0B0, 1, prel31To(extab, kIndex + 8 * 2 + 4), 0x80B0B0B0, 0x81B0B0B0});
  struct Case {
    const char* what;
    uint32_t pc;
    bool found;
    uint32_t stream;
  } cases[] = {
      {"first entry start", function(0), true, kIndex + 4},
      {"inside first", function(0) + 0x40, true, kIndex + 4},
      {"just below the second", function(1) - 1, true, kIndex + 4},
      {"CANTUNWIND", function(1), false, 0},
      {".ARM.extab", function(2) + 2, true, extab},
      {"middle", function(3), true, kIndex + 8 * 3 + 4},
      {"last entry runs on", function(4) + 0xFF, true, kIndex + 8 * 4 + 4},
      {"below the first", kFunctions - 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uintptr_t stream = 0;
    // The lookup answers for the module's range; below it the bisection itself finds nothing.
    auto anyPc = [](uintptr_t, int* count) -> uintptr_t {
      *count = g_indexCount;
      return kIndex;
    };
    ASSERT_EQ(crash::findUnwindEntry(c.pc, anyPc, &stream), c.found);
    if (c.found) {
      EXPECT_EQ(stream, c.stream);
    }
  }
  uintptr_t stream;
  EXPECT_FALSE(crash::findUnwindEntry(0x90000, fakeLookup, &stream));
  EXPECT_FALSE(crash::findUnwindEntry(function(0), nullptr, &stream));
  // A failed read in the table means no entry.
  FakeMemory broken;
  g_indexCount = 3;
  EXPECT_FALSE(crash::findUnwindEntry(function(1), fakeLookup, &stream));
}

std::vector<uint32_t> pcs(const unwound_frame* frames, size_t count) {
  std::vector<uint32_t> result;
  for (size_t i = 0; i < count; ++i) result.push_back(frames[i].absolute_pc);
  return result;
}

// The fake module's code: the indexed functions, then code without index entries up to kCodeEnd.
// The stack, data and the gap after kCodeEnd are not code.
constexpr uint32_t kCodeEnd = kFunctions + 0x1000;
bool inFakeCode(const void*, uintptr_t address) {
  return address >= kFunctions && address < kCodeEnd;
}
const crash::CodeRanges kFakeCode{inFakeCode, nullptr};

// Frames: function 0 pushes {r4, lr} (pop r4 r14), function 1 pushes {r4, r5, lr}, function 2
// cannot be unwound. The stack holds the saved registers of each frame.
class UnwindWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    setIndex(m_memory, {0x80A8B0B0, 0x80A9B0B0, 1});
    // Frame 0 (sp kStack): r4, lr = return into function 1 (ARM code).
    m_memory.setWords(kStack, {0x44, function(1) + 0x24});
    // Frame 1 (sp kStack + 8): r4, r5, lr = return into function 2.
    m_memory.setWords(kStack + 8, {0x45, 0x55, function(2) + 0x14});
    m_regs = startRegisters();
    m_regs.r[15] = function(0) + 0x10;
    m_regs.r[14] = 0x777;  // stale: the frame saved its own
  }

  size_t walk(size_t ignore, size_t max, const crash::CodeRanges* code = &kFakeCode) {
    return crash::unwindWalk(m_regs, m_frames, ignore, max, fakeLookup, code);
  }

  FakeMemory m_memory;
  unwind_registers m_regs{};
  unwound_frame m_frames[10]{};
};

TEST_F(UnwindWalk, StepsThroughTheTablesAndRecordsStackSizes) {
  size_t count = walk(0, 10);
  // Function 2 cannot be unwound: the walk ends there, and lr equals pc (no trailing frame).
  ASSERT_EQ(pcs(m_frames, count),
            (std::vector<uint32_t>{function(0) + 0x10, function(1) + 0x20, function(2) + 0x10}));
  EXPECT_EQ(m_frames[0].stack_top, kStack);
  EXPECT_EQ(m_frames[0].stack_size, 8u);
  EXPECT_EQ(m_frames[1].stack_top, kStack + 8);
  EXPECT_EQ(m_frames[1].stack_size, 12u);
  EXPECT_EQ(m_frames[2].stack_top, kStack + 20);
  EXPECT_EQ(m_frames[2].stack_size, 0u);
}

TEST_F(UnwindWalk, IgnoreDepthAndMaxDepth) {
  struct Case {
    size_t ignore;
    size_t max;
    std::vector<uint32_t> expected;
  } cases[] = {
      {0, 0, {}},
      {0, 1, {function(0) + 0x10}},
      {0, 2, {function(0) + 0x10, function(1) + 0x20}},
      {2, 10, {function(2) + 0x10}},
      {1, 1, {function(1) + 0x20}},
      {3, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ignore) + "/" + std::to_string(c.max));
    size_t count = walk(c.ignore, c.max);
    EXPECT_EQ(pcs(m_frames, count), c.expected);
  }
  size_t readsBefore = m_memory.reads();
  EXPECT_EQ(walk(0, 0), 0u);
  EXPECT_EQ(m_memory.reads(), readsBefore);
}

// The null-pointer call: pc 0, the caller in lr. The walk falls back to lr once and goes on
// from there with the same sp.
TEST_F(UnwindWalk, PcZeroFallsBackToLr) {
  m_regs.r[15] = 0;
  m_regs.r[14] = function(0) + 0x14;
  size_t count = walk(0, 10);
  EXPECT_EQ(pcs(m_frames, count),
            (std::vector<uint32_t>{0, function(0) + 0x10, function(1) + 0x20, function(2) + 0x10}));
  EXPECT_EQ(m_frames[1].stack_top, kStack);
  EXPECT_EQ(m_frames[1].stack_size, 8u);
}

TEST_F(UnwindWalk, CodeWithoutEntryAndNoLrGivesOneFrame) {
  m_regs.r[15] = 0x90000;
  m_regs.r[14] = 0;
  EXPECT_EQ(pcs(m_frames, walk(0, 10)), (std::vector<uint32_t>{0x90000}));
  // With lr the same as pc there is no fallback either.
  m_regs.r[14] = 0x90000;
  EXPECT_EQ(pcs(m_frames, walk(0, 10)), (std::vector<uint32_t>{0x90000}));
}

// A stop inside the instructions ends the walk; lr still differs from pc, so its call site is
// added as the trailing frame, with no stack record.
TEST_F(UnwindWalk, StopAddsTheTrailingFrameFromLr) {
  setIndex(m_memory, {0x80B4B0B0, 1, 1});  // 0xB4, a spare opcode: stop
  m_regs.r[14] = function(1) + 0x24;
  size_t count = walk(0, 10);
  EXPECT_EQ(pcs(m_frames, count), (std::vector<uint32_t>{function(0) + 0x10, function(1) + 0x20}));
  EXPECT_EQ(m_frames[1].stack_top, 0u);
  EXPECT_EQ(m_frames[1].stack_size, 0u);
  // No trailing frame once the list is full.
  EXPECT_EQ(walk(0, 1), 1u);
}

// An entry of 0x80 and three finishes sets pc = lr and leaves sp: the same frame repeats until
// the list is full (no progress check).
TEST_F(UnwindWalk, FinishOnlyEntryRepeatsUntilFull) {
  setIndex(m_memory, {0x80B0B0B0});
  m_regs.r[14] = function(0) + 0x44;
  size_t count = walk(0, 4);
  EXPECT_EQ(pcs(m_frames, count), (std::vector<uint32_t>{function(0) + 0x10, function(0) + 0x40,
                                                         function(0) + 0x40, function(0) + 0x40}));
  EXPECT_EQ(m_frames[1].stack_top, kStack);
}

// A popped pc of 0 ends the walk (the outermost frame).
TEST_F(UnwindWalk, PoppedPcZeroEnds) {
  setIndex(m_memory, {0x808801B0});  // 0x88 0x01: pop {r4, pc}
  m_memory.setWords(kStack, {0x44, 0});
  m_regs.r[14] = 0;
  EXPECT_EQ(pcs(m_frames, walk(0, 10)), (std::vector<uint32_t>{function(0) + 0x10}));
}

// A function without an unwind entry that uses lr as scratch (the C library's allocator does)
// faults: lr holds no return address. A call site outside code is no frame, and the walk ends
// before it; the faulting frame is always kept.
TEST_F(UnwindWalk, CallSiteOutsideCodeEndsTheWalk) {
  const uint32_t noEntry = kCodeEnd - 0x100;  // code past the indexed functions
  struct Case {
    const char* what;
    uint32_t pc;
    uint32_t lr;
    size_t ignore;
    bool checked;  // false: the mappings are unknown, every return address is taken
    std::vector<uint32_t> expected;
  } cases[] = {
      {"lr into data", noEntry, kStack + 0x10, 0, true, {noEntry}},
      {"Thumb lr into data", noEntry, kStack + 0x11, 0, true, {noEntry}},
      {"lr just past the end of code", noEntry, kCodeEnd + 4, 0, true, {noEntry}},
      {"call site at the last word of code", noEntry, kCodeEnd, 0, true, {noEntry, kCodeEnd - 4}},
      {"faulting pc outside code is kept", 0x90000, kStack + 0x10, 0, true, {0x90000}},
      {"lr into a caller",
       noEntry,
       function(1) + 0x24,
       0,
       true,
       {noEntry, function(1) + 0x20, function(2) + 0x10}},
      {"the end is reached while skipping", noEntry, kStack + 0x10, 1, true, {}},
      {"mappings unknown", noEntry, kStack + 0x10, 0, false, {noEntry, kStack + 0xc}},
  };
  m_memory.setWords(kStack, {0x45, 0x55, function(2) + 0x14});  // function 1's frame
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_regs.r[15] = c.pc;
    m_regs.r[14] = c.lr;
    size_t count = walk(c.ignore, 10, c.checked ? &kFakeCode : nullptr);
    EXPECT_EQ(pcs(m_frames, count), c.expected);
  }
}

// A return address popped from the stack, or the one a stop leaves in lr, is checked the same way.
TEST_F(UnwindWalk, PoppedOrTrailingReturnAddressOutsideCodeEndsTheWalk) {
  struct Case {
    const char* what;
    uint32_t firstEntry;  // function 0's inline entry
    std::vector<uint32_t> stack;
    uint32_t lr;
    std::vector<uint32_t> expected;
  } cases[] = {
      // 0xA8: pop {r4, r14}; the saved lr points into data.
      {"saved lr into data", 0x80A8B0B0, {0x44, kStack + 0x40}, 0x777, {function(0) + 0x10}},
      // 0x88 0x01: pop {r4, pc}; a stale lr in no code adds no trailing frame.
      {"popped pc into data", 0x808801B0, {0x44, kStack + 0x40}, 0x777, {function(0) + 0x10}},
      {"popped pc into data, stale lr in code",
       0x808801B0,
       {0x44, kStack + 0x40},
       function(1) + 0x24,
       {function(0) + 0x10, function(1) + 0x20}},
      // 0xB4: a stop; the trailing frame comes from lr only when lr leads into code.
      {"stop, lr into data", 0x80B4B0B0, {}, kStack + 0x10, {function(0) + 0x10}},
      {"stop, lr into code",
       0x80B4B0B0,
       {},
       function(1) + 0x24,
       {function(0) + 0x10, function(1) + 0x20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setIndex(m_memory, {c.firstEntry, 0x80A9B0B0, 1});
    m_memory.setWords(kStack, c.stack);
    m_regs.r[14] = c.lr;
    EXPECT_EQ(pcs(m_frames, walk(0, 10)), c.expected);
  }
}

}  // namespace
