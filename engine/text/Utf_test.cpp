/*
 * Pins down the UTF-8 and UTF-16 conversions with literal byte strings and code units, so each
 * expectation can be checked by hand. Most cases use characters of one, two, three and four UTF-8
 * bytes, which take 1, 1, 1 and 2 UTF-16 units, to show where byte offsets, units and code points
 * part ways. The malformed inputs fix how many U+FFFD come out, not merely that some do. The tests
 * share no state.
 */
#include "engine/text/Utf.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::text {
namespace {

TEST(UtfTest, ValidTextConvertsBothWays) {
  const std::string s = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 😀
  const std::u16string u = ToUtf16(s);
  // The four characters give five units because U+1F600 lies above U+FFFF and splits into the pair
  // D83D DE00.
  EXPECT_EQ(u, (std::u16string{u'a', 0x00E9, 0x4E2D, 0xD83D, 0xDE00}));
  EXPECT_EQ(ToUtf8(u), s);
  EXPECT_EQ(Utf16Length(s), 5u);
  EXPECT_EQ(ToUtf8(U'\U0010FFFF'), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(ToUtf16(""), u"");
  // ASCII runs before, between and after wider forms; texts of only the widest units
  const std::string mixed = "ab\xC3\xA9" "cd\xE4\xB8\xAD\xF0\x9F\x98\x80" "ef\xE4\xB8\xAD";
  EXPECT_EQ(ToUtf8(ToUtf16(mixed)), mixed);
  // 2 + 1 + 2 + 1 + 2 + 2 + 1 units: only the emoji counts twice.
  EXPECT_EQ(ToUtf16(mixed).size(), 11u);
  EXPECT_EQ(ToUtf8(std::u16string(100, 0x4E2D)).size(), 300u);
  // A lone surrogate becomes U+FFFD, itself three bytes long, so 100 bad units need as much room
  // as 100 valid wide ones.
  EXPECT_EQ(ToUtf8(std::u16string(100, 0xD800)).size(), 300u);
}

// A lead byte and the continuations that may legally follow it share one replacement. E2 82 is a
// valid start and gives one, while E0 80 can't start any character, so each of its bytes gives its
// own.
TEST(UtfTest, InvalidUtf8ReadsAsReplacementPerMaximalSubpart) {
  const std::u16string R(1, 0xFFFD);
  const struct {
    const char* bytes;
    std::u16string expected;
  } cases[] = {
      {"\xC3", R},                              // truncated two-byte form
      {"\xC3(", R + u"("},                      // bad continuation is not swallowed
      {"\xE2\x82" "a", R + u"a"},               // one replacement for the started form
      {"\xF0\x9F\x98", R},
      {"\xFF", R},
      {"\x80\x80", R + R},                      // stray continuations
      {"\xC0\xAF", R + R},                      // overlong
      {"\xE0\x80\xAF", R + R + R},              // overlong three-byte
      {"\xED\xA0\x80", R + R + R},              // encoded surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},      // above U+10FFFF
      {"x\xF5y", u"x" + R + u"y"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf16(c.bytes), c.expected) << c.bytes;
  EXPECT_EQ(SanitizeUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(UtfTest, LoneSurrogatesEncodeAsReplacement) {
  const std::string R = "\xEF\xBF\xBD";
  EXPECT_EQ(ToUtf8(std::u16string{0xD800}), R);
  // Low before high is not a pair, so each half is replaced separately.
  EXPECT_EQ(ToUtf8(std::u16string{0xDC00, 0xD800}), R + R);
  EXPECT_EQ(ToUtf8(std::u16string{0xD83D, u'x'}), R + "x");
  // the round trip that decides whether a text holds a code point above U+FFFF
  const auto hasSurrogate = [](const std::u16string& u) {
    // ToUtf8 has already turned unpaired halves into U+FFFD, so a surrogate still present here
    // belongs to a real pair.
    for (char16_t c : ToUtf16(ToUtf8(u))) {
      if (IsSurrogate(c)) return true;
    }
    return false;
  };
  EXPECT_FALSE(hasSurrogate(u"中文é"));
  EXPECT_TRUE(hasSurrogate(u"ok\U0001F600"));
  EXPECT_FALSE(hasSurrogate(std::u16string{0xD800, u'a'}));
}

TEST(UtfTest, IndexAndSubstringCountUtf16Units) {
  const std::string s = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" "b";  // a é 中 😀 b
  EXPECT_EQ(Utf16At(s, 0), u'a');
  EXPECT_EQ(Utf16At(s, 2), 0x4E2D);
  EXPECT_EQ(Utf16At(s, 3), 0xD83D);
  EXPECT_EQ(Utf16At(s, 4), 0xDE00);
  EXPECT_EQ(Utf16At(s, 5), u'b');
  // The text has six units, indexes 0 to 5, so 6 is the first index past the end.
  EXPECT_EQ(Utf16At(s, 6), 0);
  const struct {
    std::size_t start, length;
    const char* expected;
  } cases[] = {
      {0, npos, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80" "b"},
      {2, 3, "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {3, 1, "\xEF\xBF\xBD"},  // half a pair
      {4, 2, "\xEF\xBF\xBD" "b"},
      {1, 0, ""},
      {5, 100, "b"},
      {6, 1, ""},
      {99, 1, ""},
  };
  // Starts 3 and 4 fall on the two halves of the emoji, and each half alone reads as U+FFFD.
  for (const auto& c : cases) EXPECT_EQ(Utf16Substring(s, c.start, c.length), c.expected) << c.start;
}

TEST(UtfTest, CodePointWalkAndWhiteSpace) {
  std::vector<char32_t> seen;
  std::vector<std::size_t> offsets;
  const std::string s = "a\xE4\xB8\xAD\xFF\xF0\x9F\x98\x80";
  // The walker keeps only a view, so the string has to outlive it.
  CodePoints points(s);
  for (auto it = points.begin(); it != points.end(); ++it) {
    seen.push_back(*it);
    offsets.push_back(it.Offset());
  }
  EXPECT_EQ(seen, (std::vector<char32_t>{U'a', 0x4E2D, 0xFFFD, 0x1F600}));
  // Offsets count bytes: the three-byte character at 1 puts the invalid byte at 4, which takes one
  // byte and puts the emoji at 5.
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 4, 5}));

  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', char32_t{0x85}, char32_t{0xA0}, char32_t{0x1680},
                     char32_t{0x2000}, char32_t{0x200A}, char32_t{0x2028}, char32_t{0x2029}, char32_t{0x202F},
                     char32_t{0x205F}, char32_t{0x3000}}) {
    EXPECT_TRUE(IsWhiteSpace(c)) << static_cast<uint32_t>(c);
  }
  // 0x84 and 0x200B sit directly beside white space (0x85 and 0x200A), so a range that is off by
  // one fails here.
  for (char32_t c : {U'a', U'_', char32_t{0}, char32_t{0x200B}, char32_t{0xFEFF}, char32_t{0x84}, char32_t{0x200B}}) {
    EXPECT_FALSE(IsWhiteSpace(c)) << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace engine::text
