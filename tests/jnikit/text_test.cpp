// The text measure that decides how a text goes to Java, against its plain definition: where the
// first NUL ends the text, and whether every byte before it is ASCII.
#include "jnikit/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

bc::jni::TextExtent plainMeasure(const std::string& text) {
  size_t length = text.find('\0');
  if (length == std::string::npos) length = text.size();
  bool ascii = true;
  for (size_t i = 0; i < length; ++i) ascii = ascii && static_cast<unsigned char>(text[i]) < 0x80;
  return {length, ascii};
}

TEST(MeasureText, AgreesWithThePlainDefinition) {
  // Every word position and tail, with the bytes that matter on each side of the word tests:
  // NUL, the last and first bytes on each side of 0x80, 0x01 (a borrow in the zero test) and
  // 0xFF.
  const char alphabet[] = {'a', '\0', '\x7f', '\x80', '\x01', '\xff'};
  std::mt19937 random(5489);
  for (int round = 0; round < 200000; ++round) {
    std::string text(random() % 40, 'x');
    for (char& c : text) {
      if (random() % 4 == 0) c = alphabet[random() % sizeof alphabet];
    }
    const bc::jni::TextExtent expected = plainMeasure(text);
    const bc::jni::TextExtent measured = bc::jni::measureText(text.data(), text.size());
    ASSERT_EQ(measured.length, expected.length) << round;
    ASSERT_EQ(measured.ascii, expected.ascii) << round;
  }
}

// A C string at every alignment, with bytes before it and after its NUL that must not count.
TEST(MeasureText, CStringsAgreeWithThePlainDefinitionAtEveryAlignment) {
  const char alphabet[] = {'a', '\x7f', '\x80', '\x01', '\xff', '\xe9'};
  std::mt19937 random(743757);
  alignas(8) char buffer[64];
  for (int round = 0; round < 100000; ++round) {
    for (char& c : buffer) c = random() % 2 ? '\0' : '\xff';  // what lies around the text
    const size_t offset = random() % 8;
    std::string text(random() % 40, 'x');
    for (char& c : text) {
      if (random() % 4 == 0) c = alphabet[random() % sizeof alphabet];
    }
    std::memcpy(buffer + offset, text.c_str(), text.size() + 1);
    const bc::jni::TextExtent expected = plainMeasure(text);
    const bc::jni::TextExtent measured = bc::jni::measureCString(buffer + offset);
    ASSERT_EQ(measured.length, expected.length) << round;
    ASSERT_EQ(measured.ascii, expected.ascii) << round;
  }
}

// Each C string at the end of a heap block of its own size, at every alignment: the sanitizer
// build sees a read past its NUL.
TEST(MeasureText, CStringsAreReadNoFurtherThanTheirEnds) {
  std::mt19937 random(99991);
  for (int round = 0; round < 20000; ++round) {
    const size_t offset = random() % 8;
    std::string text(random() % 40, 'x');
    for (char& c : text) {
      if (random() % 4 == 0) c = static_cast<char>(0x80 + random() % 0x80);
    }
    const auto block = std::make_unique<char[]>(offset + text.size() + 1);
    std::memcpy(block.get() + offset, text.c_str(), text.size() + 1);
    const bc::jni::TextExtent measured = bc::jni::measureCString(block.get() + offset);
    ASSERT_EQ(measured.length, text.size()) << round;
    ASSERT_EQ(measured.ascii, plainMeasure(text).ascii) << round;
  }
}

TEST(MeasureText, EdgesOfTheWord) {
  struct Case {
    std::string text;
    size_t length;
    bool ascii;
  } cases[] = {
      {"", 0, true},
      {"plain text, longer than a word", 30, true},
      {std::string("abcdefg\0h", 9), 7, true},
      {std::string("abcdefgh\0\xff", 10), 8, true},  // non-ASCII after the NUL
      {std::string("\0\xe9", 2), 0, true},
      {"abcdefgh\xc3\xa9", 10, false},
      {std::string("\xc3\xa9\0x", 4), 2, false},
      {std::string("ab\x01\x01\x01\x01\x01\x01\x01\0", 10), 9, true},  // borrows in the zero test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    const bc::jni::TextExtent measured = bc::jni::measureText(c.text.data(), c.text.size());
    EXPECT_EQ(measured.length, c.length);
    EXPECT_EQ(measured.ascii, c.ascii);
  }
}

}  // namespace
