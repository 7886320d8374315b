/*
 * Checks the size-prefixed LZ4 wrapper from both sides: blocks it wrote are read back by it and by
 * the LZ4 library itself, and blocks built by hand with a chosen prefix must be accepted or
 * refused. The maximum length and the transport byte order are static settings, so the fixture
 * puts both back after each test.
 */
#include "net/transport/ZLib.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include "net/transport/NetHelper.h"
#include "net/transport/TransportTesting.h"

namespace {

using Crypto::ZLib;
using Net::Bytes;

class ZLibTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ZLib::SetMaxLength(ZLib::kDefaultMaxLength);
    Helper::NetHelper::NetBigEndian = false;
  }
};

// Takes the claimed size as given, true or not. Through the unsigned cast -1 becomes FF FF FF FF,
// and 1000 becomes 00 00 03 E8.
Bytes Prefixed(int32_t size, const Bytes& block) {
  const uint32_t u = static_cast<uint32_t>(size);
  Bytes out{static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

Bytes RawLz4(const Bytes& data) {
  // The bound is the worst case for this input, so the compression can't run out of room; the
  // buffer is then cut to the n bytes written.
  Bytes block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
  const int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(block.data()),
                                     static_cast<int>(data.size()), static_cast<int>(block.size()));
  block.resize(static_cast<size_t>(n));
  return block;
}

TEST_F(ZLibTest, RoundTripsAndWritesABigEndianSizeWhateverTheTransportOrder) {
  std::mt19937 rng(3);
  const Bytes samples[] = {Bytes{}, Bytes{42}, Bytes(100'000, 'x'), Net::TestUtil::RandomBytes(rng, 10'000)};
  for (bool transportBigEndian : {false, true}) {
    Helper::NetHelper::NetBigEndian = transportBigEndian;
    for (const Bytes& data : samples) {
      const Bytes zip = ZLib::Zip(data, 0, -1);
      ASSERT_GE(zip.size(), 4u);
      EXPECT_EQ(Bytes(zip.begin(), zip.begin() + 4), Bytes(Prefixed(static_cast<int32_t>(data.size()), {})));
      EXPECT_EQ(ZLib::UnZip(zip, 0, -1), data);
      // The block after the prefix is plain LZ4: the library itself reads it back.
      Bytes plain(data.size() + 1);
      // The output has one spare byte, so it is not empty even for the empty sample, and a block
      // that decoded to one byte too many would show in n.
      const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(zip.data()) + 4,
                                        reinterpret_cast<char*>(plain.data()), static_cast<int>(zip.size() - 4),
                                        static_cast<int>(plain.size()));
      ASSERT_EQ(n, static_cast<int>(data.size()));
      plain.resize(data.size());
      EXPECT_EQ(plain, data);
    }
  }
}

TEST_F(ZLibTest, OffsetsAndLengthsSelectTheRange) {
  const Bytes data{9, 9, 1, 2, 3, 4, 9};
  const Bytes zip = ZLib::Zip(data, 2, 4);
  EXPECT_EQ(ZLib::UnZip(zip, 0, -1), (Bytes{1, 2, 3, 4}));
  Bytes framed{0xEE, 0xEE};
  framed.insert(framed.end(), zip.begin(), zip.end());
  framed.push_back(0xEE);
  EXPECT_EQ(ZLib::UnZip(framed, 2, static_cast<int>(zip.size())), (Bytes{1, 2, 3, 4}));
  // Five bytes from offset 5 would end at 10, past the seven there are.
  EXPECT_THROW(ZLib::Zip(data, 5, 5), std::out_of_range);
}

TEST_F(ZLibTest, RefusesBadBlocks) {
  const Bytes data(1000, 'a');
  const Bytes block = RawLz4(data);
  ZLib::SetMaxLength(4096);
  struct Case {
    const char* name;
    Bytes zip;
  };
  // The sizes sit next to the limits: 1001 and 999 miss the true 1000 by one, and 4097 is one over
  // the maximum with an otherwise good block.
  const Case cases[] = {
      {"shorter than the prefix", Bytes{0, 0, 1}},
      {"size says more", Prefixed(1001, block)},
      {"size says less", Prefixed(999, block)},
      {"negative size", Prefixed(-1, block)},
      {"above the maximum", Prefixed(4097, RawLz4(Bytes(4097, 'a')))},
      {"more than the block could hold", Prefixed(4000, Bytes{0x00})},
      {"corrupt block", Prefixed(1000, Bytes{0xF0, 0x01, 0x02})},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ZLib::UnZip(c.zip, 0, -1), Net::TransportError) << c.name;
  }
  // With its true size the same block passes, so the wrong-size cases were refused for their
  // prefix alone.
  EXPECT_EQ(ZLib::UnZip(Prefixed(1000, block), 0, -1), data);
}

}  // namespace
