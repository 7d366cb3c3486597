/*
 * Expands the operation rows into member definitions, each returning what its JNI counterpart
 * gives for the same arguments.
 */
#include "selftest/BramblecoveBindingsC_TestHelpers.h"

#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"

// Both line columns go unused but must be named, or they would land in __VA_ARGS__ as parameter
// kinds.
#define BC_DEFINE_HELPER_OPERATION(F, operation, member, successLine, failureLine, ...)     \
  BC_OPERATION_RESULT(F)                                                                    \
  BramblecoveBindingsC_TestHelpers::operation(BC_PARAMS(BC_OPERATION_PARAM, __VA_ARGS__)) { \
    return BramblecoveBindingsC_TestHelpersJNI::member(BC_ARGS(__VA_ARGS__));               \
  }
BC_TEST_HELPER_OPERATIONS(BC_DEFINE_HELPER_OPERATION)
#undef BC_DEFINE_HELPER_OPERATION
