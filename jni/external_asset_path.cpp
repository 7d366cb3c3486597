// The hand-over of the external asset directory from the plugin framework's Java utility
// (standin.engine.PluginUtility). The launch puts it first on the file search path.
#include <jni.h>

#include <string>

#include "jnikit/entry.h"
#include "jnikit/text.h"
#include "platform/engine/jni_utility.h"

// A null string is no directory: the one handed over before stays.
extern "C" JNIEXPORT void JNICALL
Java_standin_engine_PluginUtility_nativeSetExternalAssetPath(JNIEnv* env, jclass, jstring path) {
  bc::jni::guardEntry(env, {"engine", "nativeSetExternalAssetPath"}, [&] {
    if (!path) return;
    const std::string chars = bc::jni::utf8FromJava(env, path);
    engine::PluginJniUtility::setExternalAssetPath(chars.c_str());
  });
}
