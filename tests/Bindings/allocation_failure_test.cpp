// A native whose C++ side runs out of memory (a huge text to copy) reports the engine's own
// out-of-memory error to the script, which can catch it, and the host goes on working. No JVM:
// the host calls give their defaults.
#include <string>

#include <gtest/gtest.h>

#include "platform/script/script_host.h"
#include "tests/Bindings/bindings_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/allocation_failure.h"

namespace {

class AllocationFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bctest::startBridgeHost()->context()); }
  void TearDown() override { script::ScriptHost::instance()->cleanup(); }
  bctest::EngineLogCapture log;
};

TEST_F(AllocationFailureTest, ANativeThatRunsOutOfMemoryReportsItToTheScript) {
  const char* calls[] = {
      "BramblecoveBindingsC.sendMove(big, 'y')",        // a single-signature native
      "BramblecoveBindingsC.sendMove('y', big)",
      "BramblecoveBindingsC.sendDrawMove(big)",         // an overload dispatcher
      "BramblecoveBindingsC.getUserDataObject(1, big)",
      "BramblecoveBindingsC.getLocalizedString(big)",  // the hand-written native
      "BramblecoveBindingsC.getLocalizedString('k', 'a', big)",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    const std::string snippet = std::string("(function () { var big = 'x'.repeat(1 << 21); try { ") +
                                call + "; return 'no error'; } catch (e) { return e; } })()";
    std::string outcome;
    {
      bctest::FailLargeAllocations failing(1 << 20);
      outcome = bctest::evaluate(snippet);
      EXPECT_GT(bctest::FailLargeAllocations::failures(), 0u);
    }
    EXPECT_EQ(outcome, "\"out of memory\"");
    EXPECT_FALSE(JS_IsExceptionPending(script::ScriptHost::instance()->context()));
    EXPECT_EQ(bctest::evaluate("BramblecoveBindingsC.getUserId()"), "\"-1\"")
        << "the next call works";
  }
  // An uncaught one ends the script like any error, through the host's reporter.
  {
    bctest::FailLargeAllocations failing(1 << 20);
    EXPECT_FALSE(script::ScriptHost::instance()->evaluateString(
        "BramblecoveBindingsC.sendMove('x'.repeat(1 << 21), 'y')"));
  }
  EXPECT_EQ(log.take().back(), "script error: line 0: uncaught exception: out of memory");
}

}  // namespace
