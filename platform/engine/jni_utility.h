// The JNI utilities of the engine and of its plugin framework. Each keeps the Java VM that the
// library's load entry hands it; the plugin framework's also keeps the external asset directory.
#pragma once

#include <jni.h>

#include <string>

namespace engine {

class JniUtility {
 public:
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();
};

class PluginJniUtility {
 public:
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();

  // Replaces the directory with a copy of `path`; null clears it.
  static void setExternalAssetPath(const char* path);
  // The directory as handed over, "" before any hand-over; never null. Valid until the next
  // setExternalAssetPath.
  static const char* getExternalAssetPath();

 private:
  static std::string m_externalAssetPath;
};

}  // namespace engine
