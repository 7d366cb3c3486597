// The native half of crashtest.CrashProbe: a fault inside the library, called from Java.
#include <jni.h>

#include "crash/reporter.h"

namespace {
const char* volatile g_badText = reinterpret_cast<const char*>(8);
volatile unsigned g_sink;
}  // namespace

extern "C" JNIEXPORT void JNICALL Java_crashtest_CrashProbe_crashInLibrary(JNIEnv*, jclass) {
  g_sink = q71strHashCat(0, g_badText);
}
