/*
 * Stores the Java VM pointers for the engine and its plugin framework separately, so setting one
 * leaves the other null or unchanged. The asset path is an owned string.
 */
#include "platform/engine/jni_utility.h"

#include "platform/engine/event_log.h"

namespace engine {
namespace {
JavaVM* engineVm = nullptr;
JavaVM* pluginVm = nullptr;
}  // namespace

void JniUtility::setJavaVM(JavaVM* vm) {
  engineVm = vm;
  recordEvent("JNI utility: VM");
}
JavaVM* JniUtility::getJavaVM() { return engineVm; }

std::string PluginJniUtility::m_externalAssetPath;

void PluginJniUtility::setJavaVM(JavaVM* vm) {
  pluginVm = vm;
  recordEvent("plugin JNI utility: VM");
}
JavaVM* PluginJniUtility::getJavaVM() { return pluginVm; }

void PluginJniUtility::setExternalAssetPath(const char* path) {
  // A std::string cannot be built from a null pointer, so null becomes the empty text here.
  m_externalAssetPath = path ? path : "";
}

const char* PluginJniUtility::getExternalAssetPath() { return m_externalAssetPath.c_str(); }

}  // namespace engine
