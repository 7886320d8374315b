/*
 * Checks both directions of the byte-array text, the digest's letter case and the address lookups.
 * Logged warnings are part of the expected results, so the order of calls matters where a test
 * counts them. What depends on the machine, such as the hardware address, is checked for its form
 * only.
 */
#include "net/connector/NetUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "net/connector/ConnectorTesting.h"

namespace KXW {
namespace {

using Net::Bytes;
using NetUtilsTest = testing::ConnectorFixture;

TEST_F(NetUtilsTest, ByteArraysAsTextInEachBase) {
  const Bytes data{0, 10, 255};
  struct Case {
    int base;
    std::string text;
  };
  for (const Case& c : {Case{16, "[00, 0A, FF]"}, Case{10, "[0, 10, 255]"},
                        Case{2, "[00000000, 00001010, 11111111]"}}) {
    EXPECT_EQ(NetUtils::ByteArray2String(&data, c.base), c.text) << c.base;
  }
  const Bytes none;
  EXPECT_EQ(NetUtils::ByteArray2String(&none, 16), "[]");
  EXPECT_EQ(NetUtils::ByteArray2String(nullptr, 16), "");
  // Has to precede the base 8 calls below, which log; it shows that a null array is silent.
  EXPECT_TRUE(Messages(KDBLogType::Warning).empty());
  EXPECT_EQ(NetUtils::ByteArray2String(&data, 8), "");
  EXPECT_EQ(NetUtils::String2ByteArray("1", 8), Bytes{});
  // Both directions log the same text, hence two equal messages.
  EXPECT_EQ(Messages(KDBLogType::Warning), (std::vector<std::string>(2, "NetUtils.ByteArray2LogString() error, n = 8")));
}

TEST_F(NetUtilsTest, TextBackToBytes) {
  struct Case {
    std::string text;
    int base;
    Bytes bytes;
  };
  // Blank parts and empty text read as 0, and nine binary digits keep their low byte: 257 becomes
  // 1.
  for (const Case& c : {Case{"0A, ,FF", 16, {0x0A, 0, 0xFF}}, Case{"100000001", 2, {1}},
                        Case{" 0, 10 ,255", 10, {0, 10, 255}}, Case{"", 16, {0}}, Case{"ff", 16, {0xFF}}}) {
    EXPECT_EQ(NetUtils::String2ByteArray(c.text, c.base), c.bytes) << c.text;
  }
  EXPECT_THROW(NetUtils::String2ByteArray("[00, 0A]", 16), std::invalid_argument);
  EXPECT_THROW(NetUtils::String2ByteArray("12", 2), std::invalid_argument);
  EXPECT_THROW(NetUtils::String2ByteArray("-1", 10), std::invalid_argument);
  EXPECT_THROW(NetUtils::String2ByteArray("256", 10), std::out_of_range);
  EXPECT_THROW(NetUtils::String2ByteArray("100", 16), std::out_of_range);
  // Thirty-three ones are one bit more than base 2 admits.
  EXPECT_THROW(NetUtils::String2ByteArray(std::string(33, '1'), 2), std::out_of_range);
}

TEST_F(NetUtilsTest, Md5IsUpperCaseHex) {
  EXPECT_EQ(NetUtils::GetMd5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(NetUtils::GetMd5("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(NetUtilsTest, AddressLookups) {
  EXPECT_EQ(NetUtils::ParseIpAddressV6("127.0.0.1")->to_string(), "127.0.0.1");
  EXPECT_EQ(NetUtils::ParseIpAddressV6("::1")->to_string(), "::1");
  EXPECT_FALSE(NetUtils::ParseIpAddressV6("no-such-host.invalid").has_value());
  // The two literals log nothing, so the one warning comes from the failed lookup.
  EXPECT_EQ(Messages(KDBLogType::Warning).size(), 1u);
  const std::string mac = NetUtils::GetMacAddress();
  EXPECT_TRUE(mac.empty() || mac.find_first_not_of("0123456789ABCDEF") == std::string::npos) << mac;
}

}  // namespace
}  // namespace KXW
