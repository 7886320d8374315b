/*
 * Checks integer conversion in both byte orders, range errors and address parsing. The expected
 * bytes assume a little-endian host. The tests set a process-wide switch, which the fixture puts
 * back to false after each test so that no setting leaks into the next one.
 */
#include "net/transport/NetHelper.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Helper::NetHelper;

class NetHelperTest : public ::testing::Test {
 protected:
  void TearDown() override { NetHelper::NetBigEndian = false; }
};

TEST_F(NetHelperTest, IntegersFollowTheByteOrderSwitch) {
  struct Case {
    bool bigEndian;
    int32_t value;
    Net::Bytes bytes;
  };
  const Case cases[] = {
      {false, 6, {0x06, 0x00, 0x00, 0x00}},
      {false, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {false, 0x01020304, {0x04, 0x03, 0x02, 0x01}},
      {true, 6, {0x00, 0x00, 0x00, 0x06}},
      {true, 0x01020304, {0x01, 0x02, 0x03, 0x04}},
      {true, INT32_MIN, {0x80, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    NetHelper::NetBigEndian = c.bigEndian;
    EXPECT_EQ(NetHelper::ToBytes(c.value), c.bytes) << c.value;
    // The leading 0xAA moves the integer to offset 1, so a read that ignored its offset would give
    // a wrong value.
    Net::Bytes framed = {0xAA};
    framed.insert(framed.end(), c.bytes.begin(), c.bytes.end());
    const Net::Bytes before = framed;
    EXPECT_EQ(NetHelper::ToInt32(framed, 1), c.value);
    EXPECT_EQ(framed, before) << "reading must leave the array as it was";
  }
}

TEST_F(NetHelperTest, CheckReverseOnlyWhenOrdersDiffer) {
  Net::Bytes data{1, 2, 3, 4, 5};
  NetHelper::NetBigEndian = false;  // little-endian host: nothing to do
  NetHelper::CheckReverse(data, 1, 3);
  EXPECT_EQ(data, (Net::Bytes{1, 2, 3, 4, 5}));
  NetHelper::NetBigEndian = true;
  NetHelper::CheckReverse(data, 1, 3);
  // Bytes 1 to 3 were 2, 3, 4 and are now 4, 3, 2; both ends stay.
  EXPECT_EQ(data, (Net::Bytes{1, 4, 3, 2, 5}));
  NetHelper::CheckReverse(data, 0, -1);
  EXPECT_EQ(data, (Net::Bytes{5, 2, 3, 4, 1}));
  // Offset 3 plus length 3 is 6, one past the five bytes.
  EXPECT_THROW(NetHelper::CheckReverse(data, 3, 3), std::out_of_range);
}

TEST_F(NetHelperTest, ShortReadsAreRangeErrors) {
  const Net::Bytes three{1, 2, 3};
  EXPECT_THROW(NetHelper::ToInt32(three, 0), std::out_of_range);
  const Net::Bytes five{1, 2, 3, 4, 5};
  // Offset 1 is the last that fits: 1 + 4 = 5. Offset 2 would need a sixth byte.
  EXPECT_NO_THROW(NetHelper::ToInt32(five, 1));
  EXPECT_THROW(NetHelper::ToInt32(five, 2), std::out_of_range);
  EXPECT_THROW(NetHelper::ToInt32(five, -1), std::out_of_range);
}

TEST_F(NetHelperTest, ParseIPAddresses) {
  EXPECT_EQ(NetHelper::ParseIPAddresses("127.0.0.1"),
            std::vector<asio::ip::address>{asio::ip::make_address("127.0.0.1")});
  EXPECT_EQ(NetHelper::ParseIPAddresses("::1"), std::vector<asio::ip::address>{asio::ip::make_address("::1")});
  const auto local = NetHelper::ParseIPAddresses("localhost");
  EXPECT_FALSE(local.empty());
  // A system may map localhost to IPv4, IPv6 or both, so the test asks for loopback addresses
  // instead of an exact list.
  EXPECT_TRUE(std::all_of(local.begin(), local.end(), [](const auto& a) { return a.is_loopback(); }));
  EXPECT_THROW(NetHelper::ParseIPAddresses(""), std::system_error);
}

}  // namespace
