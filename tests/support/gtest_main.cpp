// The main of a test program that bc_jvm_test builds: in the program's shared library, with the
// tests and the one copy of GoogleTest.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
