// The script host's Java entries (standin.engine.ScriptHost), on the render thread. Every entry
// but the get-instance one takes the host's handle; a handle that is not the host's is refused
// with a log line, and a null Java string is no script. A clean-up, reset or start that Java asks
// for from inside a host call of a running script is carried out by the host once the script
// returns, before the outermost evaluate or run entry returns to Java.
#include <jni.h>

#include <string>

#include "bridge/jni_entry.h"
#include "bridge/jni_text.h"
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

// The UTF-8 of a script path. A path that holds U+0000 or a lone surrogate names no file:
// as a C string it would stop at the U+0000, and UTF-8 has no form for a lone surrogate (it
// would become U+FFFD), so either way another file than the one asked for would run. Such a
// path is refused with a log line.
bool pathFromJava(JNIEnv* env, jstring path, std::string* chars) {
  const jsize length = env->GetStringLength(path);
  std::u16string units(static_cast<size_t>(length), u'\0');
  env->GetStringRegion(path, 0, length, reinterpret_cast<jchar*>(units.data()));
  const char* refused = nullptr;
  for (size_t i = 0; i < units.size() && !refused; ++i) {
    const char16_t unit = units[i];
    if (unit == 0) {
      refused = "U+0000";
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
               units[i + 1] <= 0xDFFF) {
      ++i;  // a pair: one character
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      refused = "a lone surrogate";
    }
  }
  bc::jni::appendUtf8(*chars, units);
  if (!refused) return true;
  for (char& byte : *chars) {
    if (byte == '\0') byte = '?';  // the log line shows the whole path
  }
  engine::log("script host: the script path %s holds %s; no file has such a name", chars->c_str(),
              refused);
  return false;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_standin_engine_ScriptHost_nativeGetInstance(JNIEnv* env, jclass) {
  return guardEntry(env, {kTag, "nativeGetInstance"}, jlong{0},
                    [] { return handleFromAddress(script::ScriptHost::getOrCreate()); });
}

// Errors of the script go to the host's error reporter; the entry returns normally. The whole
// text is evaluated, a U+0000 in it included.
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
    const std::string chars = bc::jni::utf8FromJava(env, text);
    host->evaluateString(chars.data(), chars.size());
  });
}

JNIEXPORT jboolean JNICALL Java_standin_engine_ScriptHost_nativeRunScript(JNIEnv* env, jclass,
                                                                          jlong handle,
                                                                          jstring path) {
  return guardEntry(env, {kTag, "nativeRunScript"}, jboolean{JNI_FALSE}, [&]() -> jboolean {
    script::ScriptHost* host = hostOf(handle);
    if (!host) return JNI_FALSE;
    if (!path) return host->runScript(nullptr) ? JNI_TRUE : JNI_FALSE;
    std::string chars;
    if (!pathFromJava(env, path, &chars)) return JNI_FALSE;
    return host->runScript(chars.c_str()) ? JNI_TRUE : JNI_FALSE;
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
