// The self-test's host-call layer against the real JVM: its Java class, its exception text and
// its exact log lines.
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "selftest/BramblecoveBindingsC_TestHelpers.h"
#include "tests/support/android_log_capture.h"
#include "tests/support/jvm.h"

namespace {

using Helpers = BramblecoveBindingsC_TestHelpers;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Adds a capture of the Android log to the JVM fixture, so a test can compare what reached Java
// with what was logged for the same call.
class HelpersTest : public bctest::JvmTest {
 protected:
  bctest::AndroidLogCapture log;
};

// One operation seen from both sides: how C++ calls it, and the call and log line expected from
// it. The tests with and without the Java class share these rows.
struct Row {
  const char* method;
  std::function<long long()> call;  // the 64-bit result, or 0 for the void rows
  // As the Java side records it: texts in quotes, numbers plain, no space after the commas.
  std::string javaCall;
  std::string successLine;  // "" for none; the 64-bit rows' result follows it
};

// Nothing is called while the table is built; each lambda runs when a test asks for it. Void
// operations use the comma operator to yield 0. The log texts are written out because they do not
// follow from the method names: setMockUserDataObject logs jniSetObjectInServerMockUserData. The
// chat row passes four UTF-8 bytes that must arrive in Java as one character, and the last row
// needs a longer raw-string delimiter because its text contains a parenthesis followed by a quote.
const std::vector<Row>& rows() {
  static const std::vector<Row> table{
      {"createMockGame", [] { return Helpers::createMockGame(99, 102, 100, 101); },
       "createMockGame(99,102,100,101)", "jniCreateMockGame "},
      {"createMockUser", [] { return Helpers::createMockUser("testUser", 99); },
       R"(createMockUser("testUser",99))", "jniCreateMockUser "},
      {"setMockUserDataObject", [] { return Helpers::setMockUserDataObject(99, "k", "v"), 0LL; },
       R"(setMockUserDataObject(99,"k","v"))", "jniSetObjectInServerMockUserData"},
      {"setMockTransientDataObject",
       [] { return Helpers::setMockTransientDataObject("k", "v"), 0LL; },
       R"(setMockTransientDataObject("k","v"))", "jniSetMockTransientDataObject"},
      {"removeMockTransientDataObject",
       [] { return Helpers::removeMockTransientDataObject("k"), 0LL; },
       R"(removeMockTransientDataObject("k"))", "removeMockTransientDataObject"},
      {"sendMoveWithDataInMockGame",
       [] { return Helpers::sendMoveWithDataInMockGame("d", 100, 99), 0LL; },
       R"(sendMoveWithDataInMockGame("d",100,99))", "jniSendMoveWithDataInMockGame"},
      {"sendGameOverMoveInMockGame",
       [] { return Helpers::sendGameOverMoveInMockGame(99, ""), 0LL; },
       R"(sendGameOverMoveInMockGame(99,""))", "jniSendGameOverMoveInMockGame"},
      {"sendDrawMoveInMockGame", [] { return Helpers::sendDrawMoveInMockGame(99, "d"), 0LL; },
       R"(sendDrawMoveInMockGame(99,"d"))", "jniSendDrawMoveInMockGame"},
      {"sendResignMoveInMockGame", [] { return Helpers::sendResignMoveInMockGame(99, "r"), 0LL; },
       R"(sendResignMoveInMockGame(99,"r"))", "jniSendResignMoveInMockGame"},
      {"sendDeclineInviteMoveInMockGame",
       [] { return Helpers::sendDeclineInviteMoveInMockGame(), 0LL; },
       "sendDeclineInviteMoveInMockGame()", "jniSendDeclineInviteMoveInMockGame"},
      {"sendMockChatMessage",
       [] { return Helpers::sendMockChatMessage("hi \xf0\x9f\x91\x8b"), 0LL; },
       R"(sendMockChatMessage("hi \u{1f44b}"))", "jniSendMockChatMessage"},
      {"performPreTestSetup", [] { return Helpers::performPreTestSetup(), 0LL; },
       "performPreTestSetup()", "jniPerformPreTestSetup"},
      {"performPostTestCleanup", [] { return Helpers::performPostTestCleanup(), 0LL; },
       "performPostTestCleanup()", "jniPerformPostTestCleanup"},
      {"log", [] { return Helpers::log("[Started]: testGetUserId()"), 0LL; },
       R"x(log("[Started]: testGetUserId()"))x", ""},
  };
  return table;
}

// The two rows with a 64-bit result.
bool isCreate(const Row& row) { return std::string(row.method).rfind("create", 0) == 0; }

// Drops empty messages, so a row without a success line expects an empty log and not a line with a
// bare prefix.
std::vector<std::string> debugLines(std::initializer_list<std::string> messages) {
  std::vector<std::string> lines;
  for (const std::string& m : messages)
    if (!m.empty()) lines.push_back("D/JNI: " + m);
  return lines;
}

// In row order, so that the moves find the game the first row made.
TEST_F(HelpersTest, EveryOperationCallsItsJavaMethodAndLogsItsLine) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.method);
    long long result = row.call();
    // The success line of a create row ends in a space, and the returned number completes it, so
    // the log is checked against the value the caller really received.
    std::string line = row.successLine + (isCreate(row) ? std::to_string(result) : "");
    EXPECT_THAT(bctest::host::takeCalls(), ElementsAre(row.javaCall));
    EXPECT_THAT(log.take(), ElementsAreArray(debugLines({line})));
  }
}

TEST_F(HelpersTest, SixtyFourBitResultIsReturnedAndLoggedWhole) {
  // The value needs more than 32 bits: cut to 32 it would come out as 2705032704, in the result or
  // in the log.
  bctest::host::setLong("createMockUser", 7000000000LL);
  EXPECT_EQ(Helpers::createMockUser("testUser", 99), 7000000000LL);
  EXPECT_THAT(log.take(), ElementsAre("D/JNI: jniCreateMockUser 7000000000"));
}

TEST_F(HelpersTest, ThrownCallHandsOverItsOwnExceptionAndStillLogs) {
  bctest::host::setThrows("createMockUser");
  bctest::host::captureErr();
  // A call that throws returns 0, unlike the -1 of a call whose class was not found. The exception
  // stays pending for the caller, and the next line takes it away.
  EXPECT_EQ(Helpers::createMockUser("testUser", 99), 0);
  EXPECT_EQ(bctest::takePendingException(),
            "java.lang.IllegalStateException: Exception in BramblecoveBindingsC+TestHelpersJNI.");
  EXPECT_THAT(log.take(), ElementsAre("D/JNI: jniCreateMockUser 0"));
  bctest::host::takeErr();
}

TEST_F(HelpersTest, UnattachedThreadLogsTheGetEnvLineAndIsAttached) {
  // A new C++ thread is unknown to the JVM, so the first attempt to get its environment fails and
  // logs a line. The success line and the recorded call show that the thread was then attached and
  // the call went through. The join comes before the log is read, so the lines are complete.
  std::thread native([] { Helpers::performPreTestSetup(); });
  native.join();
  EXPECT_THAT(log.take(), ElementsAre("D/JNI: Failed to get the environment using GetEnv()",
                                      "D/JNI: jniPerformPreTestSetup"));
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("performPreTestSetup()"));
}

// Needs a JVM in which the helper class cannot be found. Each call then logs two lines, one for
// the class and one for the method, and never reaches Java.
TEST_F(HelpersTest, VariantNoHelpers_EveryCallLogsTheMissingClassAndReturnsItsDefault) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.method);
    long long result = row.call();
    if (isCreate(row)) {
      // Only the create rows are checked for a default, because the 0 of the other rows comes from
      // the table's own lambdas.
      EXPECT_EQ(result, -1);
    }
    EXPECT_THAT(log.take(),
                ElementsAre("D/JNI: Failed to find class of "
                            "'com/tovik/example/test/BramblecoveBindingsC_TestHelpers'.",
                            std::string("D/JNI: Failed to call ") + row.method + " method"));
    // A failed class lookup raises a Java exception; it must be cleared before the call returns,
    // or it would surface in the caller's next JNI call.
    EXPECT_EQ(bctest::takePendingException(), "");
  }
  EXPECT_THAT(bctest::host::takeCalls(), IsEmpty());
}

// Needs a JVM whose helper class exists but has no log method. The create call afterwards shows
// that the missing method spoils only its own call and not the class or the calls that follow.
TEST_F(HelpersTest, VariantHelpersWithoutLog_OnlyLogFails) {
  Helpers::log("line");
  EXPECT_THAT(log.take(), ElementsAre("D/JNI: Failed to find static method id of 'log'.",
                                      "D/JNI: Failed to call log method"));
  EXPECT_EQ(bctest::takePendingException(), "");
  bctest::host::setLong("createMockUser", 99);
  EXPECT_EQ(Helpers::createMockUser("testUser", 99), 99);
  EXPECT_THAT(log.take(), ElementsAre("D/JNI: jniCreateMockUser 99"));
}

}  // namespace
