// The bridge's self-test. Each test builds mock state through BramblecoveBindingsC_TestHelpers,
// asks BramblecoveBindingsC (the bridge's real path down to the Java host class) and returns
// true when the answer matches its mock data. The class keeps no state: the mock state lives in
// the Java test-helper class, which testInitialize and testCleanup empty.
#pragma once

#include <string>

#include "selftest/unit_test_list.h"

class BC_EXPORT BramblecoveBindingsCUnitTests {
 public:
  BramblecoveBindingsCUnitTests() = default;

  // The fixture the runner puts around each test.
  static void testInitialize();
  static void testCleanup();

  // Decimal text as the value reports write it: base 10, "-" for negatives, nothing else.
  static std::string toStringFromInt(int value);
  static std::string toStringFromLongLong(long long value);

#define BC_DECLARE_UNIT_TEST(name) static bool name();
  BC_RUNNER_TESTS(BC_DECLARE_UNIT_TEST)
  BC_SCRIPT_ONLY_TESTS(BC_DECLARE_UNIT_TEST)
  BC_UNIT_TEST_STUBS(BC_DECLARE_UNIT_TEST)
#undef BC_DECLARE_UNIT_TEST

  // Runs the runner's list, each test between testInitialize and testCleanup, and writes a start
  // and a result line per test to the test log. True only when every test passed.
  static bool runAllTests();
};
