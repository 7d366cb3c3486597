// The load entry and the external asset directory's hand-over, through the VM that loaded the
// library. In the armhf build all tests share one process: the test without a hand-over comes
// first.
#include <gmock/gmock.h>
#include <jni.h>

#include <string>
#include <vector>

#include "bridge/BramblecoveBindingsC.h"
#include "platform/engine/event_log.h"
#include "platform/engine/jni_utility.h"
#include "platform/engine/log.h"
#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"
#include "tests/jni/java_engine.h"
#include "tests/support/jvm.h"

extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

namespace {

using engine::PluginJniUtility;
using testing::ElementsAre;

class LoadEntryTest : public bctest::JvmTest {};

TEST_F(LoadEntryTest, WithoutAHandOverTheDirectoryIsEmpty) {
  const char* path = PluginJniUtility::getExternalAssetPath();
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "");
}

TEST_F(LoadEntryTest, HandsTheVmToEveryLayerInOrder) {
  EXPECT_EQ(engine::JniUtility::getJavaVM(), bctest::vm());
  EXPECT_EQ(PluginJniUtility::getJavaVM(), bctest::vm());
  // The bridge and the test helpers reach Java, so they hold the VM too.
  bctest::host::setFloat("getCanvasHeight", 1136.0f);
  EXPECT_EQ(BramblecoveBindingsC::getCanvasHeight(), 1136.0f);
  bctest::host::setLong("createMockUser", 7);
  EXPECT_EQ(BramblecoveBindingsC_TestHelpersJNI::jniCreateMockUser("ann", 3), 7);
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre("getCanvasHeight()", "createMockUser(\"ann\",3)"));

  engine::takeEvents();
  EXPECT_EQ(JNI_OnLoad(bctest::vm(), nullptr), 0x10004);
  EXPECT_THAT(engine::takeEvents(), ElementsAre("JNI utility: VM", "plugin JNI utility: VM"));
  EXPECT_THAT(bctest::host::takeCalls(), ElementsAre()) << "the load entry calls no Java";
}

TEST_F(LoadEntryTest, AHandOverReplacesTheOneBefore) {
  struct Case {
    const char16_t* handedOver;  // null: a null Java string
    const char* expected;
  };
  const Case cases[] = {
      {u"/data/assets", "/data/assets"},
      {u"/sdcard/game/", "/sdcard/game/"},  // kept as given: no trailing "/" added or removed
      {nullptr, "/sdcard/game/"},           // a null string is no directory
      {u"", ""},
      {u"relative dir", "relative dir"},
      {u"/data/\U0001F33F/\u00e9", "/data/\xF0\x9F\x8C\xBF/\xC3\xA9"},  // standard UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    bctest::engine_java::nativeSetExternalAssetPath(c.handedOver);
    EXPECT_STREQ(PluginJniUtility::getExternalAssetPath(), c.expected);
  }
}

// A directory whose path holds U+0000 or a lone surrogate names none: cut at the U+0000 or
// with U+FFFD for the surrogate, it would put another directory first on the search path.
TEST_F(LoadEntryTest, AHandOverOfAPathThatNamesNoDirectoryIsRefused) {
  using namespace std::string_literals;
  std::vector<std::string> lines;
  const engine::LogSink previous = engine::setLogSink(
      [](const char* line, void* into) { static_cast<std::vector<std::string>*>(into)->push_back(line); },
      &lines);
  bctest::engine_java::nativeSetExternalAssetPath(u"/data/assets");
  bctest::engine_java::nativeSetExternalAssetPath(u"/data/other\0/assets"s);
  bctest::engine_java::nativeSetExternalAssetPath(u"/data/\xDC00");
  EXPECT_STREQ(PluginJniUtility::getExternalAssetPath(), "/data/assets");
  engine::setLogSink(previous, nullptr);
  EXPECT_THAT(lines, ElementsAre("the external asset directory /data/other?/assets holds U+0000;"
                                 " no file has such a name",
                                 "the external asset directory /data/\xEF\xBF\xBD holds a lone"
                                 " surrogate; no file has such a name"));
}

}  // namespace
