// The UTF-8 <-> UTF-16 conversions at their edges, against a reference of the test's own written
// from Unicode's table of well-formed UTF-8 byte sequences: every lead byte's first and last
// valid second byte and the bytes one beyond, truncations, surrogates and code points past
// U+10FFFF in UTF-8, lone surrogates in UTF-16, views that end inside a character, and random
// strings both ways, also through the Java strings of a fake JNI.
#include <gmock/gmock.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "jnikit/refs.h"
#include "jnikit/text.h"
#include "tests/support/fake_jni.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Unicode's table of well-formed byte sequences: a row per range of code points, with the
// range of the lead byte and of the second byte; every later byte is 80..BF. The rows are in
// the order of both their code points and their bytes.
struct Row {
  char32_t first, last;
  unsigned leadLow, leadHigh, secondLow, secondHigh;
  int length;
};
constexpr Row kWellFormed[] = {
    {0x0000, 0x007F, 0x00, 0x7F, 0, 0, 1},           {0x0080, 0x07FF, 0xC2, 0xDF, 0x80, 0xBF, 2},
    {0x0800, 0x0FFF, 0xE0, 0xE0, 0xA0, 0xBF, 3},     {0x1000, 0xCFFF, 0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xD000, 0xD7FF, 0xED, 0xED, 0x80, 0x9F, 3},     {0xE000, 0xFFFF, 0xEE, 0xEF, 0x80, 0xBF, 3},
    {0x10000, 0x3FFFF, 0xF0, 0xF0, 0x90, 0xBF, 4},   {0x40000, 0xFFFFF, 0xF1, 0xF3, 0x80, 0xBF, 4},
    {0x100000, 0x10FFFF, 0xF4, 0xF4, 0x80, 0x8F, 4},
};

unsigned span(unsigned low, unsigned high) { return high - low + 1; }

// How many sequences a row's byte ranges allow; they count its code points one for one.
char32_t sequencesOf(const Row& row) {
  if (row.length == 1) return span(row.leadLow, row.leadHigh);
  char32_t count = span(row.leadLow, row.leadHigh) * span(row.secondLow, row.secondHigh);
  for (int k = 2; k < row.length; ++k) count *= 64;
  return count;
}

std::pair<unsigned, unsigned> rangeOf(const Row& row, int k) {
  if (k == 0) return {row.leadLow, row.leadHigh};
  if (k == 1) return {row.secondLow, row.secondHigh};
  return {0x80, 0xBF};
}

// The code points of `bytes`, each maximal subpart of an ill-formed sequence (the longest start
// of a row's sequence that the bytes give) one U+FFFD. A code point is the row's first plus the
// rank of its bytes among the row's sequences.
std::u32string referenceDecode(std::string_view bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const Row* row = nullptr;
    for (const Row& r : kWellFormed) {
      if (byte(i) >= r.leadLow && byte(i) <= r.leadHigh) row = &r;
    }
    if (!row) {
      out += kReplacement;
      ++i;
      continue;
    }
    int matched = 0;
    char32_t rank = 0;
    while (matched < row->length && i + matched < bytes.size()) {
      const auto [low, high] = rangeOf(*row, matched);
      const unsigned b = byte(i + matched);
      if (b < low || b > high) break;
      rank = rank * span(low, high) + (b - low);
      ++matched;
    }
    out += matched == row->length ? row->first + rank : kReplacement;
    i += static_cast<size_t>(matched);
  }
  return out;
}

// The bytes of a code point that is no surrogate, by its rank in its row.
std::string referenceEncode(char32_t code) {
  for (const Row& row : kWellFormed) {
    if (code < row.first || code > row.last) continue;
    std::string bytes(static_cast<size_t>(row.length), '\0');
    char32_t rank = code - row.first;
    for (int k = row.length - 1; k >= 0; --k) {
      const auto [low, high] = rangeOf(row, k);
      bytes[static_cast<size_t>(k)] = static_cast<char>(low + rank % span(low, high));
      rank /= span(low, high);
    }
    return bytes;
  }
  ADD_FAILURE() << "no row for " << static_cast<unsigned long>(code);
  return {};
}

bool isHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::u16string referenceUtf16(const std::u32string& codes) {
  std::u16string out;
  for (char32_t code : codes) {
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      out += static_cast<char16_t>(0xD800 + (code - 0x10000) / 0x400);
      out += static_cast<char16_t>(0xDC00 + (code - 0x10000) % 0x400);
    }
  }
  return out;
}

// The code points of UTF-16 units, a surrogate that is not part of a pair becoming U+FFFD.
std::u32string referenceCodes(std::u16string_view units) {
  std::u32string out;
  for (size_t i = 0; i < units.size(); ++i) {
    if (isHigh(units[i]) && i + 1 < units.size() && isLow(units[i + 1])) {
      out += 0x10000 + (units[i] - 0xD800) * 0x400 + (units[i + 1] - 0xDC00);
      ++i;
    } else {
      out += isHigh(units[i]) || isLow(units[i]) ? kReplacement : units[i];
    }
  }
  return out;
}

std::string referenceUtf8(std::u16string_view units) {
  std::string out;
  for (char32_t code : referenceCodes(units)) out += referenceEncode(code);
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  char byte[4];
  for (char c : bytes) {
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
    out += byte;
  }
  return out;
}

std::string hex(std::u16string_view units) {
  std::string out;
  char unit[6];
  for (char16_t u : units) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(u));
    out += unit;
  }
  return out;
}

std::string utf8Of(std::u16string_view units) {
  std::string out;
  bc::jni::appendUtf8(out, units);
  return out;
}

// Both conversions of `bytes` and of `units` against the reference, given as views into
// `bytes`' and `units`' own storage so that what lies after the view is there to be misread.
void expectAgrees(std::string_view bytes) {
  EXPECT_EQ(hex(bc::jni::utf16FromUtf8(bytes)), hex(referenceUtf16(referenceDecode(bytes))))
      << "UTF-8 " << hex(bytes);
}
void expectAgrees(std::u16string_view units) {
  EXPECT_EQ(hex(utf8Of(units)), hex(referenceUtf8(units))) << "UTF-16 " << hex(units);
}

TEST(Codec, TheReferenceTableCountsItsCodePoints) {
  char32_t next = 0;
  for (const Row& row : kWellFormed) {
    EXPECT_EQ(row.first, next);
    EXPECT_EQ(row.last - row.first + 1, sequencesOf(row)) << std::hex << row.first;
    next = row.last + 1;
    if (next == 0xD800) next = 0xE000;  // surrogates have no UTF-8
  }
  EXPECT_EQ(next, 0x110000u);
}

// Every row's edges: the lead bytes, the first and last valid second byte and those one beyond,
// the first and last code points, and every truncation, alone, before an ASCII byte and before
// another lead.
TEST(Codec, EveryEdgeOfTheWellFormedTable) {
  std::vector<std::string> edges;
  for (const Row& row : kWellFormed) {
    for (unsigned lead : {row.leadLow, row.leadHigh, row.leadLow - 1, row.leadHigh + 1}) {
      if (lead > 0xFF) continue;
      edges.push_back(std::string(1, static_cast<char>(lead)));
      if (row.length == 1) continue;
      for (unsigned second :
           {row.secondLow, row.secondHigh, row.secondLow - 1, row.secondHigh + 1}) {
        std::string sequence{static_cast<char>(lead), static_cast<char>(second)};
        for (int k = 2; k < row.length; ++k) {
          edges.push_back(sequence);  // truncated
          sequence += k % 2 ? '\xBF' : '\x80';
        }
        edges.push_back(sequence);
        edges.push_back(sequence.substr(0, sequence.size() - 1) + '\xC0');  // last byte broken
      }
    }
    edges.push_back(referenceEncode(row.first));
    edges.push_back(referenceEncode(row.last));
  }
  for (const std::string& edge : edges) {
    for (const std::string& after : {std::string(), std::string("x"), std::string("\xC3")}) {
      const std::string bytes = edge + after;
      SCOPED_TRACE(hex(bytes));
      expectAgrees(std::string_view(bytes));
    }
  }
}

TEST(Codec, NamedEdges) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"U+0000", std::string(1, '\0'), std::u16string(1, u'\0')},
      {"U+007F", "\x7F", u"\x7F"},
      {"U+0080", "\xC2\x80", u"\x80"},
      {"U+07FF", "\xDF\xBF", u"\x7FF"},
      {"U+0800", "\xE0\xA0\x80", u"\x800"},
      {"U+D7FF", "\xED\x9F\xBF", u"\xD7FF"},
      {"U+E000", "\xEE\x80\x80", u"\xE000"},
      {"U+FFFF", "\xEF\xBF\xBF", u"\xFFFF"},
      {"U+10000", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"U+110000", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"surrogate U+D800", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"surrogate U+DFFF", "\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD"},
      {"overlong 2-byte", "\xC1\xBF", u"\xFFFD\xFFFD"},
      {"overlong 3-byte", "\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"},
      {"overlong 4-byte", "\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"lead F5", "\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"lead F7", "\xF7\xBF\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"truncated 4-byte", "\xF0\x90\x80", u"\xFFFD"},
      {"truncated before ASCII", "\xE1\x80x", u"\xFFFDx"},
      {"lone continuation", "\x80", u"\xFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(bc::jni::utf16FromUtf8(c.bytes)), hex(c.units));
    expectAgrees(std::string_view(c.bytes));
  }
}

// UTF-16 to UTF-8: every surrogate that is not part of a pair is U+FFFD, wherever it stands.
TEST(Codec, LoneSurrogatesAndPairsInUtf16) {
  const std::u16string cases[] = {
      u"\xD800",
      u"\xDBFF",
      u"\xDC00",
      u"\xDFFF",
      u"a\xD800",
      u"a\xDC00",
      u"\xD800"
      u"a",
      u"\xDC00\xD800",
      u"\xD800\xDC00",
      u"\xDBFF\xDFFF",
      u"\xD800\xD800\xDC00",
      u"\xD800\xDC00\xDC00",
      u"\xFFFF",
      u"\xE000",
      u"\x7F\x80\x7FF\x800",
  };
  for (const std::u16string& units : cases) {
    SCOPED_TRACE(hex(units));
    expectAgrees(std::u16string_view(units));
  }
  EXPECT_EQ(hex(utf8Of(u"a\xD800")), hex("a\xEF\xBF\xBD"));
  EXPECT_EQ(hex(utf8Of(u"\xDC00")), hex("\xEF\xBF\xBD"));
}

// A view that ends inside a character ends it there: what follows in memory is not read.
TEST(Codec, AViewEndsTheText) {
  const std::string four = "\xF0\x90\x80\x80";
  for (size_t length = 1; length < four.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(hex(bc::jni::utf16FromUtf8(std::string_view(four.data(), length))), hex(u"\xFFFD"));
  }
  const std::u16string pair = u"\xD800\xDC00";
  EXPECT_EQ(hex(utf8Of(std::u16string_view(pair.data(), 1))), hex("\xEF\xBF\xBD"));
}

// Strings of the bytes and units that matter, and of any, cut at a random length so that a read
// past the view meets live data.
TEST(Codec, RandomStringsBothWays) {
  const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
  const char16_t units[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                            0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  std::mt19937 random(20261231);
  for (int round = 0; round < 100000; ++round) {
    std::string text(random() % 16, '\0');
    for (char& c : text) {
      c = static_cast<char>(random() % 3 ? bytes[random() % sizeof bytes] : random() % 256);
    }
    std::u16string wide(random() % 16, u'\0');
    for (char16_t& u : wide) {
      u = static_cast<char16_t>(random() % 3 ? units[random() % (sizeof units / sizeof *units)]
                                             : random() % 0x10000);
    }
    SCOPED_TRACE(round);
    expectAgrees(std::string_view(text.data(), random() % (text.size() + 1)));
    expectAgrees(std::u16string_view(wide.data(), random() % (wide.size() + 1)));
    if (HasFailure()) return;
  }
}

// Through Java strings: a text made for Java holds the reference's units, and a Java string
// comes back as the reference's bytes, also where the reading in pieces splits a pair.
TEST(Codec, ThroughJavaStrings) {
  bctest::FakeJni fake;
  fake.keepTrace = false;
  JNIEnv* env = fake.env();
  const auto unitsOf = [&](jstring string) {
    std::u16string out(static_cast<size_t>(env->GetStringLength(string)), u'\0');
    env->GetStringRegion(string, 0, static_cast<jsize>(out.size()),
                         reinterpret_cast<jchar*>(out.data()));
    return out;
  };
  std::mt19937 random(4099);
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    std::string text(random() % 24, 'a');
    for (char& c : text) {
      if (random() % 3 == 0) c = static_cast<char>(0x80 + random() % 0x80);
      if (random() % 50 == 0) c = '\0';
    }
    const std::string_view upToNul(text.c_str());
    const std::u16string expected = referenceUtf16(referenceDecode(upToNul));
    const bc::jni::LocalRef<jstring> fromString(env, bc::jni::newJavaString(env, text));
    const bc::jni::LocalRef<jstring> fromChars(env, bc::jni::newJavaString(env, text.c_str()));
    EXPECT_EQ(hex(unitsOf(fromString.get())), hex(expected));
    EXPECT_EQ(hex(unitsOf(fromChars.get())), hex(expected));

    std::u16string wide(260 + random() % 400, u'b');
    for (char16_t& u : wide) {
      if (random() % 4 == 0) u = static_cast<char16_t>(0xD800 + random() % 0x800);
    }
    wide[255] = 0xD83D, wide[256] = 0xDE00;  // a pair across the first piece's end
    const bc::jni::LocalRef<jstring> java(
        env, env->NewString(reinterpret_cast<const jchar*>(wide.data()),
                            static_cast<jsize>(wide.size())));
    EXPECT_EQ(hex(bc::jni::utf8FromJava(env, java.get())), hex(referenceUtf8(wide)));
    if (HasFailure()) return;
  }
  EXPECT_THAT(fake.liveLocalRefs(), testing::IsEmpty());
}

}  // namespace
