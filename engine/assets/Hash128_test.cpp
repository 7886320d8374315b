/*
 * Pins down the text form, the digest and the ordering of content hashes, since file names and
 * cache look-ups depend on all hashes of the same bytes being written alike.
 */
#include "engine/assets/Hash128.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace engine {
namespace {

TEST(Hash128Test, ParsesExactlyThirtyTwoHexDigits) {
  struct Case { const char* text; bool valid; const char* canonical; };
  // The cases with a leading space and with a final g have the right length, so the check of each
  // digit has to refuse them.
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", true, "0123456789abcdef0123456789abcdef"},
      {"0123456789ABCDEF0123456789ABCDEF", true, "0123456789abcdef0123456789abcdef"},
      {"00000000000000000000000000000000", true, "00000000000000000000000000000000"},
      {"0123456789abcdef0123456789abcde", false, ""},    // 31 digits
      {"0123456789abcdef0123456789abcdef0", false, ""},  // 33
      {"0123456789abcdef0123456789abcdeg", false, ""},
      {" 123456789abcdef0123456789abcdef", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    auto h = Hash128::TryParse(c.text);
    ASSERT_EQ(h.has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(h->ToString(), c.canonical);
      EXPECT_EQ(Hash128::Parse(c.text), *h);
    } else {
      // Parse turns a failure into the zero hash, which is also what 32 zeros give; a caller who
      // must tell the two apart needs TryParse.
      EXPECT_EQ(Hash128::Parse(c.text), Hash128());
    }
  }
  EXPECT_FALSE(Hash128().IsValid());
  // One set bit in the last byte is enough to make a hash valid.
  EXPECT_TRUE(Hash128::Parse("00000000000000000000000000000001").IsValid());
}

TEST(Hash128Test, ContentHashIsMd5) {
  struct Case { const char* bytes; const char* md5; };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  // The view ends before the terminating null, so "abc" is hashed as three bytes.
  for (const Case& c : cases) EXPECT_EQ(Hash128::Compute(std::string_view(c.bytes)).ToString(), c.md5);
}

TEST(Hash128Test, ComparesByValue) {
  Hash128 a = Hash128::Parse("000000000000000000000000000000ff");
  Hash128 b = Hash128::Parse("000000000000000000000000000000FF");
  // It begins with byte 01 where the first hash has 00, so it sorts later although its last byte,
  // 0f, is smaller than ff.
  Hash128 c = Hash128::Parse("0100000000000000000000000000000f");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_LT(a, c);  // the first byte counts most
  std::unordered_set<Hash128> set{a, b, c};
  // The first two are equal and must also hash alike, so the set keeps one of them.
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace engine
