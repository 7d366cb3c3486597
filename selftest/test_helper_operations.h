// The test-helper operations: one row per static method of the Java class
// "com/tovik/example/test/BramblecoveBindingsC_TestHelpers". BramblecoveBindingsC_TestHelpersJNI
// and BramblecoveBindingsC_TestHelpers are generated from these rows.
//
//   X(family, operation, JNI member, success line, lookup-failure line, parameter kinds...)
//
// Families and kinds are those of jnikit/host_types.h. The 64-bit success lines take the result;
// log has no success line.
#pragma once

// The kinds stand in argument order, so createMockUser takes a text and then a 64-bit value, and
// that order has to match the Java method. A new row declares and defines its forwarder in
// BramblecoveBindingsC_TestHelpers with no other edit there. The tail may be empty, as for
// sendDeclineInviteMoveInMockGame, so a macro passed as X must accept a row that ends at the
// failure line. The success line cannot be derived from the JNI member's name:
// setMockUserDataObject and removeMockTransientDataObject have lines that differ from it. Code
// that prints the success line must allow for log's nullptr.
#define BC_TEST_HELPER_OPERATIONS(X)                                                          \
  X(Long, createMockGame, jniCreateMockGame, "jniCreateMockGame %lld",                       \
    "Failed to call createMockGame method", Long, Long, Long, Long)                          \
  X(Long, createMockUser, jniCreateMockUser, "jniCreateMockUser %lld",                       \
    "Failed to call createMockUser method", Text, Long)                                      \
  X(Void, setMockUserDataObject, jniSetMockUserDataObject, "jniSetObjectInServerMockUserData", \
    "Failed to call setMockUserDataObject method", Long, Text, Text)                         \
  X(Void, setMockTransientDataObject, jniSetMockTransientDataObject,                         \
    "jniSetMockTransientDataObject", "Failed to call setMockTransientDataObject method", Text, \
    Text)                                                                                    \
  X(Void, removeMockTransientDataObject, jniRemoveMockTransientDataObject,                   \
    "removeMockTransientDataObject", "Failed to call removeMockTransientDataObject method",  \
    Text)                                                                                    \
  X(Void, sendMoveWithDataInMockGame, jniSendMoveWithDataInMockGame,                         \
    "jniSendMoveWithDataInMockGame", "Failed to call sendMoveWithDataInMockGame method",     \
    Text, Long, Long)                                                                        \
  X(Void, sendGameOverMoveInMockGame, jniSendGameOverMoveInMockGame,                         \
    "jniSendGameOverMoveInMockGame", "Failed to call sendGameOverMoveInMockGame method",     \
    Long, Text)                                                                              \
  X(Void, sendDrawMoveInMockGame, jniSendDrawMoveInMockGame, "jniSendDrawMoveInMockGame",    \
    "Failed to call sendDrawMoveInMockGame method", Long, Text)                              \
  X(Void, sendResignMoveInMockGame, jniSendResignMoveInMockGame,                             \
    "jniSendResignMoveInMockGame", "Failed to call sendResignMoveInMockGame method", Long,   \
    Text)                                                                                    \
  X(Void, sendDeclineInviteMoveInMockGame, jniSendDeclineInviteMoveInMockGame,               \
    "jniSendDeclineInviteMoveInMockGame",                                                    \
    "Failed to call sendDeclineInviteMoveInMockGame method")                                 \
  X(Void, sendMockChatMessage, jniSendMockChatMessage, "jniSendMockChatMessage",             \
    "Failed to call sendMockChatMessage method", Text)                                       \
  X(Void, performPreTestSetup, jniPerformPreTestSetup, "jniPerformPreTestSetup",             \
    "Failed to call performPreTestSetup method")                                             \
  X(Void, performPostTestCleanup, jniPerformPostTestCleanup, "jniPerformPostTestCleanup",    \
    "Failed to call performPostTestCleanup method")                                          \
  X(Void, log, jniLog, nullptr, "Failed to call log method", Text)
