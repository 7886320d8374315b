/*
 * Checks the byte order helpers against literal bytes, then a round trip from ByteWriter to
 * ByteReader, then reads that ask for more than is left. Comparing with literal bytes matters, as
 * a round trip alone would also pass if both sides used the same wrong order.
 */
#include "engine/io/ByteReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/io/Endian.h"

namespace engine {
namespace {

TEST(EndianTest, BigEndianLengthPrefixIsHostIndependent) {
  std::vector<uint8_t> out;
  AppendInt32BE(out, 0x01020304);
  // A negative value shows that the sign survives the way through unsigned: -2 is 0xFFFFFFFE.
  AppendInt32BE(out, -2);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE}));
  EXPECT_EQ(ReadInt32BE(out.data()), 0x01020304);
  EXPECT_EQ(ReadInt32BE(out.data() + 4), -2);
  // The same four bytes read in the other order.
  EXPECT_EQ(ReadInt32LE(out.data()), 0x04030201);
  uint8_t le[4];
  WriteInt32LE(le, 0x01020304);
  EXPECT_EQ(std::vector<uint8_t>(le, le + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(ByteReaderTest, ReadsWhatTheWriterWroteInLittleEndian) {
  ByteWriter w;
  w.WriteInt32(-123456);
  w.WriteUInt32(0xA1B2C3D4);
  w.WriteSingle(1.5f);
  w.WriteBoolean(true);
  w.WriteBoolean(false);
  w.WriteByte(0x7F);
  w.WriteBytes(std::vector<uint8_t>{9, 8, 7});
  const std::vector<uint8_t>& d = w.Data();
  // 18 bytes in all: the values lie side by side, with no padding or tags.
  ASSERT_EQ(d.size(), 4u + 4 + 4 + 1 + 1 + 1 + 3);
  EXPECT_EQ(d[4], 0xD4);  // lowest byte first
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 8, d.begin() + 12), (std::vector<uint8_t>{0, 0, 0xC0, 0x3F}));

  // The reader borrows the buffer inside w, so w must stay alive and unwritten while r is used.
  ByteReader r(d);
  EXPECT_EQ(r.ReadInt32(), -123456);
  EXPECT_EQ(r.ReadUInt32(), 0xA1B2C3D4u);
  EXPECT_EQ(r.ReadSingle(), 1.5f);
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_EQ(r.ReadByte(), 0x7F);
  EXPECT_EQ(r.ReadBytes(3), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(r.Remaining(), 0u);
  // Behind the three 4-byte values, where the boolean true lies.
  r.SetPosition(12);
  EXPECT_TRUE(r.ReadBoolean());

  const std::vector<uint8_t> anyNonZero{2};
  EXPECT_TRUE(ByteReader(anyNonZero).ReadBoolean());
}

TEST(ByteReaderTest, EveryReadStopsAtTheEndAndMovesNothing) {
  const std::vector<uint8_t> three{1, 2, 3};
  // Each read needs more than the three bytes there are; SIZE_MAX checks the largest count there
  // is.
  const std::vector<std::function<void(ByteReader&)>> reads = {
      [](ByteReader& r) { r.ReadInt32(); },     [](ByteReader& r) { r.ReadUInt32(); },
      [](ByteReader& r) { r.ReadSingle(); },    [](ByteReader& r) { r.ReadBytes(4); },
      [](ByteReader& r) { r.ReadSpan(SIZE_MAX); },
  };
  for (size_t i = 0; i < reads.size(); ++i) {
    // A fresh reader for each case, so that position 0 afterwards proves this very read moved
    // nothing.
    ByteReader r(three);
    EXPECT_THROW(reads[i](r), EndOfDataError) << "read " << i;
    EXPECT_EQ(r.Position(), 0u) << "read " << i;
  }
  ByteReader r(three);
  // Moving to the end itself is allowed, but then not even one byte is left.
  r.SetPosition(3);
  EXPECT_THROW(r.ReadByte(), EndOfDataError);
  EXPECT_THROW(r.ReadBoolean(), EndOfDataError);
  EXPECT_THROW(r.SetPosition(4), EndOfDataError);
  EXPECT_EQ(r.Position(), 3u);
  // A read of nothing succeeds even at the end, as 0 is not more than the 0 bytes remaining.
  EXPECT_TRUE(r.ReadBytes(0).empty());
}

}  // namespace
}  // namespace engine
