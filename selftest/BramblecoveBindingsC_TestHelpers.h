// The self-test's mock-data operations: each forwards to its BramblecoveBindingsC_TestHelpersJNI
// member, which calls the Java test-helper class once.
#pragma once

#include <string>

#include "jnikit/host_types.h"
#include "selftest/test_helper_operations.h"

class BC_EXPORT BramblecoveBindingsC_TestHelpers {
 public:
  BramblecoveBindingsC_TestHelpers() = default;

#define BC_DECLARE_HELPER_OPERATION(F, operation, member, successLine, failureLine, ...) \
  static BC_OPERATION_RESULT(F) operation(BC_PARAMS(BC_OPERATION_PARAM, __VA_ARGS__));
  BC_TEST_HELPER_OPERATIONS(BC_DECLARE_HELPER_OPERATION)
#undef BC_DECLARE_HELPER_OPERATION
};
