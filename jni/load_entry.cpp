// The library's load entry: the VM reaches every JNI layer of the library here, before any
// other entry runs. Every native method is bound by its exported name, so nothing is
// registered, and the crash reporter is installed later by the Java application class.
#include <jni.h>

#include "bridge/BCBindingsJNI.h"
#include "platform/engine/jni_utility.h"
#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"

// Nothing here can throw: each step stores a pointer. (jni.h declares the entry without
// noexcept, so it cannot say so itself.)
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  engine::JniUtility::setJavaVM(vm);
  engine::PluginJniUtility::setJavaVM(vm);
  BCBindingsJNI::setJavaVM(vm);
  BramblecoveBindingsC_TestHelpersJNI::setJavaVM(vm);
  return 0x10004;  // JNI 1.4
}
