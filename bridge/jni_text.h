// Text at the JNI boundary. JNI's "UTF" functions speak modified UTF-8, which differs from UTF-8
// for U+0000 and for every character outside the Basic Multilingual Plane (emoji): those would
// be corrupted on the way to Java and come back as surrogate pairs. These functions convert
// between standard UTF-8 and Java's UTF-16 instead.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace bc::jni {

// A new local reference to a Java string holding the characters of `text` up to its first NUL
// byte. Invalid UTF-8 becomes U+FFFD, one for each maximal ill-formed subsequence. Returns null,
// with an OutOfMemoryError pending, only when the VM cannot make the string.
jstring newJavaString(JNIEnv* env, const char* text);
inline jstring newJavaString(JNIEnv* env, const std::string& text) {
  return newJavaString(env, text.c_str());
}

// The characters of a Java string as UTF-8; null gives the empty string. A lone surrogate
// becomes U+FFFD, and U+0000 a NUL byte. The reference is not deleted.
std::string utf8FromJava(JNIEnv* env, jstring string);

// The two conversions on plain data.
std::u16string utf16FromUtf8(std::string_view text);
void appendUtf8(std::string& out, std::u16string_view text);

}  // namespace bc::jni
