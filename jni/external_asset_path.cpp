// The hand-over of the external asset directory from the plugin framework's Java utility
// (standin.engine.PluginUtility). The launch puts it first on the file search path.
#include <jni.h>

#include <string>

#include "jni/java_path.h"
#include "jnikit/entry.h"
#include "platform/engine/jni_utility.h"

// A null string is no directory, nor is a path that names no file (java_path.h): the one
// handed over before stays.
extern "C" JNIEXPORT void JNICALL
Java_standin_engine_PluginUtility_nativeSetExternalAssetPath(JNIEnv* env, jclass, jstring path) {
  bc::jni::guardEntry(env, {"engine", "nativeSetExternalAssetPath"}, [&] {
    if (!path) return;
    std::string chars;
    if (!pathFromJava(env, path, "the external asset directory", &chars)) return;
    engine::PluginJniUtility::setExternalAssetPath(chars.c_str());
  });
}
