// The walk in whole crashes (32-bit ARM): where it must stop.
#include <gtest/gtest.h>

#include <string>

#include "crash_child.h"
#include "crash_report.h"

// Two functions without an unwind entry that use lr as scratch, as the C library's allocator
// does, and then fault: lr holds the address of a data word (in ARM and in Thumb form), which
// the walk must not take for a return address.
extern "C" void scratchLrArm();
extern "C" void scratchLrThumb();
asm(R"(
    .data
    .p2align 2
scratchLrData:
    .word 0

    .text
    .p2align 2
    .arm
    .type scratchLrArm, %function
scratchLrArm:
    .fnstart
    .cantunwind
    ldr lr, 1f
2:  add lr, pc, lr
    mov r0, #0
    str r0, [r0]
    bx lr
    .p2align 2
1:  .word scratchLrData - (2b + 8)
    .fnend
    .size scratchLrArm, . - scratchLrArm

    .p2align 2
    .thumb
    .thumb_func
    .type scratchLrThumb, %function
scratchLrThumb:
    .fnstart
    .cantunwind
    ldr r1, 1f
2:  add r1, pc
    adds r1, #1
    mov lr, r1
    movs r0, #0
    str r0, [r0]
    bx lr
    .p2align 2
1:  .word scratchLrData - (2b + 4)
    .fnend
    .size scratchLrThumb, . - scratchLrThumb
    .arm
)");

namespace {

using namespace crashtest;

TEST(WalkInACrash, LinkRegisterUsedAsScratchGivesNoFrame) {
  const struct {
    const char* what;
    void (*crash)();
    const char* symbol;
  } cases[] = {
      {"ARM", scratchLrArm, "scratchLrArm"},
      {"Thumb", scratchLrThumb, "scratchLrThumb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult result = runChild(c.crash);
    EXPECT_TRUE(exitedWith(result, kExitSigInfo)) << describe(result);
    std::vector<Report> reports = parseReports(result.report);
    ASSERT_EQ(reports.size(), 1u) << describe(result);
    const Report& report = reports.front();
    EXPECT_EQ(report.signal, "signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0");
    EXPECT_EQ(report.count, 1u) << result.report;
    ASSERT_EQ(report.frames.size(), 1u) << result.report;
    EXPECT_EQ(report.frames[0].map, programPath());
    EXPECT_EQ(report.frames[0].symbol, c.symbol);
    checkFrames(report);
  }
}

}  // namespace
