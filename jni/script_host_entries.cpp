// The script host's Java entries (standin.engine.ScriptHost), on the render thread. Every entry
// but the get-instance one takes the host's handle; a handle that is not the host's is refused
// with a log line, and a null Java string is no script. A clean-up, reset or start that Java asks
// for from inside a host call of a running script is carried out by the host once the script
// returns, before the outermost evaluate or run entry returns to Java.
#include <jni.h>

#include <string>

#include "jnikit/entry.h"
#include "jnikit/text.h"
#include "jni/script_host_handle.h"
#include "platform/engine/log.h"
#include "platform/script/script_host.h"

namespace {

using bc::jni::guardEntry;

constexpr const char* kTag = "engine";

script::ScriptHost* hostOf(jlong handle) {
  script::ScriptHost* host = script::ScriptHost::instance();
  if (host && addressFromHandle(handle) == host) return host;
  engine::log("script host: no host with handle %lld", static_cast<long long>(handle));
  return nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_standin_engine_ScriptHost_nativeGetInstance(JNIEnv* env, jclass) {
  return guardEntry(env, {kTag, "nativeGetInstance"}, jlong{0},
                    [] { return handleFromAddress(script::ScriptHost::getOrCreate()); });
}

// Errors of the script go to the host's error reporter; the entry returns normally.
JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeEvaluateString(JNIEnv* env, jclass,
                                                                           jlong handle,
                                                                           jstring text) {
  guardEntry(env, {kTag, "nativeEvaluateString"}, [&] {
    script::ScriptHost* host = hostOf(handle);
    if (!host) return;
    if (!text) {
      engine::log("script host: no script text");
      return;
    }
    host->evaluateString(bc::jni::utf8FromJava(env, text).c_str());
  });
}

JNIEXPORT jboolean JNICALL Java_standin_engine_ScriptHost_nativeRunScript(JNIEnv* env, jclass,
                                                                          jlong handle,
                                                                          jstring path) {
  return guardEntry(env, {kTag, "nativeRunScript"}, jboolean{JNI_FALSE}, [&]() -> jboolean {
    script::ScriptHost* host = hostOf(handle);
    if (!host) return JNI_FALSE;
    const std::string chars = path ? bc::jni::utf8FromJava(env, path) : std::string();
    return host->runScript(path ? chars.c_str() : nullptr) ? JNI_TRUE : JNI_FALSE;
  });
}

// A start of a running host begins again on a new context, as a reset does.
JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeStart(JNIEnv* env, jclass,
                                                                  jlong handle) {
  guardEntry(env, {kTag, "nativeStart"}, [&] {
    if (script::ScriptHost* host = hostOf(handle)) host->start();
  });
}

JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeCleanup(JNIEnv* env, jclass,
                                                                    jlong handle) {
  guardEntry(env, {kTag, "nativeCleanup"}, [&] {
    if (script::ScriptHost* host = hostOf(handle)) host->cleanup();
  });
}

JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeReset(JNIEnv* env, jclass,
                                                                  jlong handle) {
  guardEntry(env, {kTag, "nativeReset"}, [&] {
    if (script::ScriptHost* host = hostOf(handle)) host->reset();
  });
}

}  // extern "C"
