/*
 * Compares the CRC with fixed values and with zlib, and checks the lookup table and the range
 * errors. The calls use the array overload, which passes its work on to the pointer one.
 */
#include "net/transport/Crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

using Crypto::Crc;

TEST(Crc, AbcIsTheStandardCheckValue) {
  const Net::Bytes abc{'a', 'b', 'c'};
  // The signed and unsigned forms hold the same bits: 891568578 is 0x352441C2.
  EXPECT_EQ(Crc::Crc32(abc, 0, -1), 891568578);
  EXPECT_EQ(static_cast<uint32_t>(Crc::Crc32(abc, 0, 3)), 0x352441C2u);
}

TEST(Crc, TableIsTheReflectedPolynomial) {
  EXPECT_EQ(Crc::crcTable[0], 0u);
  EXPECT_EQ(Crc::crcTable[1], 0x77073096u);
  EXPECT_EQ(Crc::crcTable[128], 0xEDB88320u);
  EXPECT_EQ(Crc::crcTable[255], 0x2D02EF8Du);
}

TEST(Crc, MatchesZlibOverLengthsAndOffsets) {
  std::mt19937 rng(7);
  Net::Bytes data(70'000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // The lengths sit around the 8-byte step and the 64-byte folding threshold; 79, for example,
  // folds 64 bytes and leaves 15 for the tables.
  for (int len : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 143, 191, 1000, 4096, 65'537}) {
    for (int offset : {0, 1, 3, 5}) {
      const uint32_t expected = static_cast<uint32_t>(::crc32(0L, data.data() + offset, static_cast<uInt>(len)));
      EXPECT_EQ(static_cast<uint32_t>(Crc::Crc32(data, offset, len)), expected) << "len " << len << " offset " << offset;
    }
  }
}

TEST(Crc, NegativeLengthMeansWholeArrayAndRangesAreChecked) {
  const Net::Bytes data{1, 2, 3, 4, 5};
  EXPECT_EQ(Crc::Crc32(data, 0, -1), Crc::Crc32(data, 0, 5));
  // The negative length becomes 5, and 1 + 5 runs past the end.
  EXPECT_THROW(Crc::Crc32(data, 1, -1), std::out_of_range);
  EXPECT_THROW(Crc::Crc32(data, 3, 3), std::out_of_range);
  EXPECT_THROW(Crc::Crc32(data, -1, 1), std::out_of_range);
}

}  // namespace
