/*
 * The string helpers are checked for empty parts, Unicode white space, bytes outside ASCII and
 * empty arguments. Non-ASCII input is written as byte escapes, so the expected results do not
 * depend on the source file's encoding.
 */
#include "engine/text/StringUtil.h"

#include <gtest/gtest.h>

namespace engine::text {
namespace {

using Parts = std::vector<std::string>;

// In "a, b,, c" the separator ", " does not match at the first of the two commas, so that comma
// stays in the part "b,".
TEST(StringUtilTest, SplitKeepsOrRemovesEmptyParts) {
  const struct {
    const char* text;
    const char* separator;
    SplitOptions options;
    Parts expected;
  } cases[] = {
      {"a;;b", ";", SplitOptions::None, {"a", "", "b"}},
      {"1;2;", ";", SplitOptions::None, {"1", "2", ""}},
      {"", ";", SplitOptions::None, {""}},
      {"", ";", SplitOptions::RemoveEmptyEntries, {}},
      {"a;;b;", ";", SplitOptions::RemoveEmptyEntries, {"a", "b"}},
      {" a ; ;b", ";", SplitOptions::TrimEntries, {"a", "", "b"}},
      {" a ; ;b", ";", SplitOptions::TrimEntries | SplitOptions::RemoveEmptyEntries, {"a", "b"}},
      {"a, b,, c", ", ", SplitOptions::None, {"a", "b,", "c"}},
      {"x\xEF\xBC\x8Cy", "\xEF\xBC\x8C", SplitOptions::None, {"x", "y"}},  // full-width comma
      {"abc", "", SplitOptions::None, {"abc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.separator, c.options), c.expected) << c.text;
  // The parentheses around the braced list keep the macro from splitting it at its commas.
  EXPECT_EQ(Split("k=v=w", '='), (Parts{"k", "v", "w"}));
}

// The row with 0xFF shows that a byte that is not valid UTF-8 stops the trimming and is kept.
TEST(StringUtilTest, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("\xE3\x80\x80x\xC2\xA0"), "x");  // ideographic space, no-break space
  EXPECT_EQ(Trim("\xE4\xB8\xAD"), "\xE4\xB8\xAD");  // 中 ends in a byte that is not space
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimStart("  a "), "a ");
  EXPECT_EQ(TrimEnd("  a "), "  a");
  EXPECT_EQ(TrimEnd("a\xFF "), "a\xFF");
  EXPECT_EQ(Trim("\"quoted\"", "\""), "quoted");
  EXPECT_EQ(Trim("\"\"", "\""), "");
}

// The bytes C3 A9 are a lower-case letter outside ASCII and must come through ToUpperAscii
// unchanged. An empty search text leaves the input as it is, and joining no parts gives an empty
// string.
TEST(StringUtilTest, CaseReplaceJoin) {
  EXPECT_EQ(ToLowerAscii("Assets/Res/UI.Prefab"), "assets/res/ui.prefab");
  EXPECT_EQ(ToUpperAscii("ab\xC3\xA9"), "AB\xC3\xA9");
  EXPECT_TRUE(EqualsIgnoreCaseAscii("Hello", "hELLO"));
  EXPECT_FALSE(EqualsIgnoreCaseAscii("Hello", "Hell"));
  EXPECT_EQ(Replace("file:///data/x", "file:///", "/"), "/data/x");
  EXPECT_EQ(Replace("aaa", "aa", "b"), "ba");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
  EXPECT_EQ(Join(", ", {"a", "b", "c"}), "a, b, c");
  EXPECT_EQ(Join(", ", {}), "");
  EXPECT_EQ(Join(";", {"only"}), "only");
  EXPECT_TRUE(Contains("dev,dlc_local", "dlc_local"));
}

}  // namespace
}  // namespace engine::text
