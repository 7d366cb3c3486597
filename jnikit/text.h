// Text at the JNI boundary. JNI's "UTF" functions speak modified UTF-8, which differs from UTF-8
// for U+0000 and for every character outside the Basic Multilingual Plane (emoji): those would
// be corrupted on the way to Java and come back as surrogate pairs. These functions convert
// between standard UTF-8 and Java's UTF-16 instead.
#pragma once

#include <jni.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace bc::jni {

// How much of `size` bytes of text a Java string takes (up to the first NUL) and whether that
// part is ASCII, found in one pass a word at a time.
struct TextExtent {
  size_t length;
  bool ascii;
};
inline TextExtent measureText(const char* text, size_t size);
// The same for a NUL-terminated text. It reads nothing past the NUL: strlen, which may read
// whole words, is the C library's to do safely; our word loop then runs over the text alone.
inline TextExtent measureCString(const char* text) { return measureText(text, std::strlen(text)); }

// The Java string of `length` bytes of UTF-8 that are not all ASCII, through UTF-16.
jstring newJavaStringFromUtf8(JNIEnv* env, const char* text, size_t length);

// A new local reference to a Java string holding the characters of `text` up to its first NUL
// byte. Invalid UTF-8 becomes U+FFFD, one for each maximal ill-formed subsequence. Returns null,
// with an OutOfMemoryError pending, only when the VM cannot make the string. ASCII goes to the
// VM as it is (modified UTF-8 is UTF-8 there), the rest through UTF-16, which keeps characters
// outside the BMP whole. Inline: every text argument of every host call takes this way.
inline jstring newJavaString(JNIEnv* env, const char* text, TextExtent extent) {
  return extent.ascii ? env->NewStringUTF(text)  // the VM stops at the NUL, as we do
                      : newJavaStringFromUtf8(env, text, extent.length);
}
inline jstring newJavaString(JNIEnv* env, const std::string& text) {
  return newJavaString(env, text.c_str(), measureText(text.data(), text.size()));
}
inline jstring newJavaString(JNIEnv* env, const char* text) {
  return newJavaString(env, text, measureCString(text));
}

// The characters of a Java string as UTF-8; null gives the empty string. A lone surrogate
// becomes U+FFFD, and U+0000 a NUL byte. The reference is not deleted.
std::string utf8FromJava(JNIEnv* env, jstring string);

// The two conversions on plain data.
std::u16string utf16FromUtf8(std::string_view text);
void appendUtf8(std::string& out, std::u16string_view text);

// ---- The text measure ----

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "measureText reads bytes in word order");

namespace detail {

// The bytes of a word that end an ASCII text: a NUL, or a byte of 0x80 and above. The lowest
// flagged byte is the first such byte (the zero test may flag bytes after a true NUL, never
// before one); little-endian, so byte k of the text is byte k of the word.
template <class Word>
inline Word specialBytes(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101ull);
  constexpr Word kHighs = static_cast<Word>(0x8080808080808080ull);
  return ((word - kOnes) & ~word & kHighs) | (word & kHighs);
}

template <class Word>
inline Word load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline size_t firstFlagged(unsigned long long special) {
  return static_cast<size_t>(__builtin_ctzll(special)) / 8;
}

// The extent once the first special byte is known to be at `at`.
inline TextExtent extentFrom(const char* text, size_t size, size_t at) {
  if (text[at] == '\0') return {at, true};
  const void* nul = std::memchr(text + at, '\0', size - at);
  return {nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size, false};
}

}  // namespace detail

inline TextExtent measureText(const char* text, size_t size) {
  using namespace detail;
  // Words of 8 (4 for short texts), the last one overlapping bytes already found plain.
  if (size >= 8) {
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      if (const auto special = specialBytes(load<std::uint64_t>(text + i)))
        return extentFrom(text, size, i + firstFlagged(special));
    }
    if (i < size) {
      i = size - 8;
      if (const auto special = specialBytes(load<std::uint64_t>(text + i)))
        return extentFrom(text, size, i + firstFlagged(special));
    }
  } else if (size >= 4) {
    if (const auto special = specialBytes(load<std::uint32_t>(text)))
      return extentFrom(text, size, firstFlagged(special));
    if (const auto special = specialBytes(load<std::uint32_t>(text + size - 4)))
      return extentFrom(text, size, size - 4 + firstFlagged(special));
  } else {
    for (size_t i = 0; i < size; ++i) {
      const unsigned char byte = static_cast<unsigned char>(text[i]);
      if (byte == 0 || byte >= 0x80) return extentFrom(text, size, i);
    }
  }
  return {size, true};
}

}  // namespace bc::jni
