// Calls of the engine's Java classes (standin.engine.*) as the app makes them: each goes from
// Java's side of JNI to the library's exported native. A call that leaves a Java exception
// fails the test.
#pragma once

#include <jni.h>

#include <string>

namespace bctest::engine_java {

void nativeInit(jint width, jint height);
void nativeOnPause();
void nativeOnResume();
void nativeSetExternalAssetPath(const char16_t* path);  // null: a null Java string
void nativeSetExternalAssetPath(const std::u16string& path);  // U+0000 included

jlong nativeGetInstance();
void nativeEvaluateString(jlong host, const char16_t* script);  // null: a null Java string
void nativeEvaluateString(jlong host, const std::u16string& script);  // U+0000 included
bool nativeRunScript(jlong host, const char* path);            // null: a null Java string
bool nativeRunScript(jlong host, const std::u16string& path);  // U+0000 included
void nativeStart(jlong host);
void nativeCleanup(jlong host);
void nativeReset(jlong host);

}  // namespace bctest::engine_java
