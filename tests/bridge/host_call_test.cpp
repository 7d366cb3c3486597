#include <gmock/gmock.h>

#include "bridge/BCBindingsJNI.h"
#include "tests/support/jvm.h"

using bctest::JvmTest;
using testing::ElementsAre;

TEST_F(JvmTest, Smoke) {
  bctest::host::setLong("getUserId", 99);
  EXPECT_EQ(BCBindingsJNI::jniGetUserId(), 99);
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("getUserId()"));
}
