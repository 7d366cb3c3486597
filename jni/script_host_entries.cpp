// The script host's Java entries (standin.engine.ScriptHost), on the render thread. Every entry
// but the get-instance one takes the host's handle; a handle that is not the host's is refused
// with a log line, and a null Java string is no script. Those five hold a thread claim on the
// host (script_host.h): on a thread that is not the host's they do nothing but log it. The
// get-instance entry touches no engine state and serves every thread. A clean-up, reset or
// start that Java asks for from inside a host call of a running script is carried out by the
// host once the script returns, before the outermost evaluate or run entry returns to Java.
#include <jni.h>

#include <string>

#include "jni/java_path.h"
#include "jni/script_host_handle.h"
#include "jnikit/entry.h"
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

// Runs `use` on the handle's host under a thread claim for the entry; `refused` when the handle
// or the thread is refused.
template <class Result, class Use>
Result withHost(JNIEnv* env, const char* entry, jlong handle, Result refused, Use&& use) {
  return guardEntry(env, {kTag, entry}, refused, [&]() -> Result {
    script::ScriptHost* host = hostOf(handle);
    if (!host) return refused;
    script::ScriptHost::ThreadClaim claim(*host, entry);
    if (!claim) return refused;
    return use(*host);
  });
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_standin_engine_ScriptHost_nativeGetInstance(JNIEnv* env, jclass) {
  return guardEntry(env, {kTag, "nativeGetInstance"}, jlong{0},
                    [] { return handleFromAddress(script::ScriptHost::getOrCreate()); });
}

// Errors of the script go to the host's error reporter; the entry returns normally. The whole
// text is evaluated as Java holds it, a U+0000 or a lone surrogate in it included.
JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeEvaluateString(JNIEnv* env, jclass,
                                                                           jlong handle,
                                                                           jstring text) {
  withHost(env, "nativeEvaluateString", handle, false, [&](script::ScriptHost& host) {
    if (!text) {
      engine::log("script host: no script text");
      return false;
    }
    // The engine takes the Java string's own UTF-16: nothing is lost or replaced on the way.
    const jsize length = env->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    return host.evaluateString(units.data(), units.size());
  });
}

JNIEXPORT jboolean JNICALL Java_standin_engine_ScriptHost_nativeRunScript(JNIEnv* env, jclass,
                                                                          jlong handle,
                                                                          jstring path) {
  return withHost(env, "nativeRunScript", handle, jboolean{JNI_FALSE},
                  [&](script::ScriptHost& host) -> jboolean {
                    if (!path) return host.runScript(nullptr) ? JNI_TRUE : JNI_FALSE;
                    std::string chars;
                    if (!pathFromJava(env, path, "script host: the script path", &chars)) {
                      return JNI_FALSE;
                    }
                    return host.runScript(chars.c_str()) ? JNI_TRUE : JNI_FALSE;
                  });
}

// A start of a running host begins again on a new context, as a reset does.
JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeStart(JNIEnv* env, jclass,
                                                                  jlong handle) {
  withHost(env, "nativeStart", handle, false,
           [](script::ScriptHost& host) { return host.start(); });
}

JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeCleanup(JNIEnv* env, jclass,
                                                                    jlong handle) {
  withHost(env, "nativeCleanup", handle, false, [](script::ScriptHost& host) {
    host.cleanup();
    return true;
  });
}

JNIEXPORT void JNICALL Java_standin_engine_ScriptHost_nativeReset(JNIEnv* env, jclass,
                                                                  jlong handle) {
  withHost(env, "nativeReset", handle, false,
           [](script::ScriptHost& host) { return host.reset(); });
}

}  // extern "C"
