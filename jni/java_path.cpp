/*
 * Copies the Java string's UTF-16 units, scans them up to the first one that rules the path out,
 * then converts them all to UTF-8 whether or not one was found, because the refusal's log line
 * prints the text. The caller's string is therefore overwritten even when the result is false.
 */
#include "jni/java_path.h"

#include "jnikit/text.h"
#include "platform/engine/log.h"

bool pathFromJava(JNIEnv* env, jstring path, const char* what, std::string* chars) {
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
      // Skips the low half, which the next turn would otherwise refuse as lone: D83D DE00 passes,
      // while D83D D83D DE00 is refused at its first unit.
      ++i;  // a pair: one character
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      refused = "a lone surrogate";
    }
  }
  // The conversion appends, so earlier content must go first; an empty path leaves the string
  // empty and gives true.
  chars->clear();
  bc::jni::appendUtf8(*chars, units);
  if (!refused) return true;
  for (char& byte : *chars) {
    if (byte == '\0') byte = '?';  // the log line shows the whole path
  }
  engine::log("%s %s holds %s; no file has such a name", what, chars->c_str(), refused);
  return false;
}
