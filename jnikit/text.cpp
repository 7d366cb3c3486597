/*
 * Converts text both ways between standard UTF-8 and the UTF-16 that Java strings hold. Towards
 * Java, each character is decoded to a code point and appended as one or two units, and the
 * finished units go to the VM in one call. From Java, units are copied out in chunks, surrogate
 * pairs are joined and the code points written as UTF-8. Input that is ill-formed in either
 * direction turns into U+FFFD instead of stopping the conversion.
 */
#include "jnikit/text.h"

#include <cstdint>
#include <cstring>

namespace bc::jni {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at text[i] and advances i. An ill-formed sequence yields U+FFFD and
// advances over its maximal subpart only, so the byte that broke it starts the next character.
char32_t decodeOne(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;

  int more;
  char32_t code;
  // Narrowing this range for some leads rejects overlong forms, such as E0 80 80, at their second
  // byte.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte, C0, C1 or F5 and above: just this one byte is consumed.
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= text.size()) return kReplacement;
    unsigned char next = byte(i);
    bool ok = k == 0 ? next >= low && next <= high : isContinuation(next);
    if (!ok) return kReplacement;
    code = (code << 6) | (next & 0x3F);
    ++i;
  }
  return code;
}

void appendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

// Does not check for surrogates, so callers must replace lone ones first.
void appendCode(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  // Enough for any input: no sequence gives more units than it has bytes (four bytes give two).
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) appendUtf16(out, decodeOne(text, i));
  return out;
}

void appendUtf8(std::string& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A run of ASCII goes over in pieces: most answers are all ASCII.
    if (text[i] < 0x80) {
      char narrow[64];
      size_t n = 0;
      for (; i < text.size() && text[i] < 0x80 && n < sizeof narrow; ++i, ++n)
        narrow[n] = static_cast<char>(text[i]);
      out.append(narrow, n);
      // The inner loop stopped one past the last unit copied; stepping back offsets the outer
      // loop's ++i.
      --i;
      continue;
    }
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      appendCode(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendCode(out, kReplacement);
    } else {
      appendCode(out, unit);
    }
  }
}

jstring newJavaStringFromUtf8(JNIEnv* env, const char* text, size_t length) {
  std::u16string units = utf16FromUtf8(std::string_view(text, length));
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

std::string utf8FromJava(JNIEnv* env, jstring string) {
  std::string out;
  if (!string) return out;
  const jsize length = env->GetStringLength(string);
  // A lower bound, exact for ASCII: every unit yields at least one byte.
  out.reserve(static_cast<size_t>(length));
  // Read in chunks into a stack buffer; a high surrogate at a chunk's end waits for the next.
  constexpr jsize kChunk = 256;
  // The extra slot holds the carried surrogate in front of a full chunk.
  char16_t buffer[kChunk + 1];
  jsize carried = 0;
  for (jsize start = 0; start < length;) {
    jsize count = length - start < kChunk ? length - start : kChunk;
    env->GetStringRegion(string, start, count, reinterpret_cast<jchar*>(buffer + carried));
    start += count;
    jsize units = carried + count;
    carried = 0;
    // At the string's very end nothing can follow, so a high surrogate there is not carried and
    // becomes U+FFFD.
    if (start < length && buffer[units - 1] >= 0xD800 && buffer[units - 1] <= 0xDBFF) {
      carried = 1;
      --units;
    }
    appendUtf8(out, std::u16string_view(buffer, static_cast<size_t>(units)));
    // Must follow the append, which still reads buffer[0].
    if (carried) buffer[0] = buffer[units];
  }
  return out;
}

}  // namespace bc::jni
