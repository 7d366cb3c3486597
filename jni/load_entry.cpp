#include <jni.h>

#include "bridge/BCBindingsJNI.h"
#include "selftest/BramblecoveBindingsC+TestHelpersJNI.h"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  BCBindingsJNI::setJavaVM(vm);
  BramblecoveBindingsC_TestHelpersJNI::setJavaVM(vm);
  return JNI_VERSION_1_4;
}
