// The native side of ExitProbe.java: starts the script host on the calling Java thread and
// leaves it running, as the app leaves its script host to the end of the process.
#include <jni.h>

#include "platform/script/script_host.h"

extern "C" JNIEXPORT jboolean JNICALL Java_ExitProbe_startScriptHost(JNIEnv*, jclass) {
  script::ScriptHost* host = script::ScriptHost::getOrCreate();
  return host->start() &&
         host->evaluateString("var kept = []; for (var i = 0; i < 100000; ++i) kept.push({i: i});");
}
