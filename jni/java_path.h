// A file path handed over from Java, as the UTF-8 that the C library's file functions take.
#pragma once

#include <jni.h>

#include <string>

// The UTF-8 of the non-null Java string `path`. A path that holds U+0000 or a lone surrogate
// names no file: as a C string it would stop at the U+0000, and UTF-8 has no form for a lone
// surrogate (it would become U+FFFD), so either way another file than the one meant would be
// used. Such a path gives false and a log line that calls it `what`.
bool pathFromJava(JNIEnv* env, jstring path, const char* what, std::string* chars);
