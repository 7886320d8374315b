/*
 * Checks the Base64 functions against a table of good and bad texts, then by encoding and decoding
 * back, with a few fixed encodings so that matching errors in both directions cannot hide.
 */
#include "engine/text/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::text {
namespace {

TEST(Base64Test, DecodesPaddedTextAndRefusesWhatIsNotBase64) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  // The binary entry gives its length explicitly, because a string built from the bare literal
  // would end at the leading zero byte.
  const Case cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {" TW\r\nE= \t", "Ma"},  // white space anywhere
      {"AP8=", std::string("\0\xff", 2)},
      {"TWE", std::nullopt},     // not a whole block
      {"TQ=A", std::nullopt},    // padding inside
      {"T===", std::nullopt},    // too much padding
      {"TW!u", std::nullopt},    // foreign character
      {"TWFu-A==", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = DecodeBase64(c.text);
    if (!c.bytes) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), *c.bytes);
  }
}

TEST(Base64Test, EncodesOnOneLineWithPadding) {
  for (const char* text : {"", "M", "Ma", "Man", "hi!"}) {
    const std::string s = text;
    const std::string encoded = EncodeBase64(std::vector<uint8_t>(s.begin(), s.end()));
    auto back = DecodeBase64(encoded);
    ASSERT_TRUE(back) << encoded;
    EXPECT_EQ(std::string(back->begin(), back->end()), s);
  }
  EXPECT_EQ(EncodeBase64({'M'}), "TQ==");
  EXPECT_EQ(EncodeBase64({'h', 'i', '!'}), "aGkh");
  // 100 bytes make 34 groups and so 136 characters, well past the 64 at which OpenSSL's streaming
  // encoder breaks lines.
  const std::vector<uint8_t> big(100, 0xff);
  EXPECT_EQ(EncodeBase64(big).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace engine::text
