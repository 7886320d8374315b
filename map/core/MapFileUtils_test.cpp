/*
 * Checks the file encodings by writing values to a byte buffer and reading them back, and by
 * feeding hand-made bytes for damaged input. Reads must follow the order of the writes, since each
 * reader keeps one moving position. The last test covers counts that must be refused before any
 * element is read.
 */
#include "map/core/MapFileUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KXW::Map {
namespace {

// Each value becomes four little-endian bytes, which lets a test state a count followed by
// arbitrary data.
std::vector<uint8_t> Ints(std::initializer_list<int32_t> values) {
  engine::ByteWriter w;
  for (int32_t v : values) w.WriteInt32(v);
  return w.Take();
}

TEST(MapFileUtilsTest, StringsRoundTripAndShortOrMissingLengthsGiveEmptyText) {
  engine::ByteWriter w;
  Utils::WriteString(w, "\xC3\xA9");  // é: one character, two bytes
  Utils::WriteString(w, "");
  // Length 2 with the low byte first, the two bytes of é, then a bare length 0 for the empty text.
  EXPECT_EQ(w.Data(), (std::vector<uint8_t>{2, 0, 0, 0, 0xC3, 0xA9, 0, 0, 0, 0}));
  engine::ByteReader r(w.Data());
  EXPECT_EQ(Utils::ReadString(r), "\xC3\xA9");

  for (int32_t n : {0, -5}) {
    // The 99 is there to stay unread: position 4 shows that just the length was consumed.
    const auto bytes = Ints({n, 99});
    engine::ByteReader z(bytes);
    EXPECT_EQ(Utils::ReadString(z), "") << n;
    EXPECT_EQ(z.Position(), 4u) << n;
  }
  // Claims 9 bytes but holds 3, the last of them invalid UTF-8.
  const std::vector<uint8_t> cut{9, 0, 0, 0, 'a', 'b', 0xFF};
  engine::ByteReader c(cut);
  EXPECT_EQ(Utils::ReadString(c), "ab\xEF\xBF\xBD") << "what remains, invalid bytes as U+FFFD";
  // The short string used up the data, so a further read has nothing left.
  EXPECT_THROW(c.ReadInt32(), engine::EndOfDataError);
}

TEST(MapFileUtilsTest, RectsBoundsAndPeek) {
  engine::ByteWriter w;
  Utils::WriteVector2(w, {1, 2});
  // The second corner lies left of the first, so the width is 0 - 1 = -1 while the height is 5 - 2
  // = 3.
  Utils::WriteVector2(w, {0, 5});
  // Here y is the swapped axis, 5 before 2, and ReadBounds sorts it.
  Utils::WriteVector3(w, {1, 5, 3});
  Utils::WriteVector3(w, {4, 2, 6});
  w.WriteInt32(42);
  engine::ByteReader r(w.Data());
  const engine::Rect rect = Utils::ReadRect(r);
  EXPECT_FLOAT_EQ(rect.x, 1);
  EXPECT_FLOAT_EQ(rect.y, 2);
  EXPECT_FLOAT_EQ(rect.width, -1);
  EXPECT_FLOAT_EQ(rect.height, 3);
  const engine::Bounds b = Utils::ReadBounds(r);
  EXPECT_EQ(b.Min(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(b.Max(), engine::Vector3(4, 5, 6));
  // Peeked twice and then read, to show that peeking leaves the position alone.
  EXPECT_EQ(Utils::PeekID(r), 42);
  EXPECT_EQ(Utils::PeekID(r), 42);
  EXPECT_EQ(r.ReadInt32(), 42);

  engine::ByteWriter back;
  Utils::WriteRect(back, rect);
  Utils::WriteBounds(back, b);
  Utils::WriteColor32(back, {1, 2, 3, 4});
  Utils::WriteVector2Int(back, {-7, 8});
  Utils::WriteColor(back, {0.5f, 0.25f, 1, 0});
  engine::ByteReader rb(back.Data());
  const engine::Rect rect2 = Utils::ReadRect(rb);
  EXPECT_FLOAT_EQ(rect2.width, -1);
  EXPECT_EQ(Utils::ReadBounds(rb).Max(), engine::Vector3(4, 5, 6));
  const engine::Color32 c32 = Utils::ReadColor32(rb);
  // One digit per channel, 1 + 20 + 300 + 4000, so any swapped channels would change the sum.
  EXPECT_EQ(c32.r + c32.g * 10 + c32.b * 100 + c32.a * 1000, 4321);
  const engine::Vector2Int v2i = Utils::ReadVector2Int(rb);
  EXPECT_EQ(v2i.x, -7);
  EXPECT_EQ(v2i.y, 8);
  EXPECT_FLOAT_EQ(Utils::ReadColor(rb).g, 0.25f);
}

TEST(MapFileUtilsTest, ArraysRefuseNegativeAndOversizedCounts) {
  engine::ByteWriter w;
  Utils::WriteVector3Array(w, std::vector<engine::Vector3>{{1, 2, 3}});
  Utils::WriteIntArray(w, std::vector<int32_t>{4, 5});
  engine::ByteReader r(w.Data());
  EXPECT_EQ(Utils::ReadVector3Array(r).at(0), engine::Vector3(1, 2, 3));
  EXPECT_EQ(Utils::ReadIntArray(r), (std::vector<int32_t>{4, 5}));

  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The second case has 12 bytes after a count of 2, enough for one point where 24 bytes are
  // needed. The third has nothing after the largest positive count.
  const Case cases[] = {{Ints({-1}), "negative count -1 of points"},
                        {Ints({2, 0, 0, 0}), "count 2 of points exceeds the data left"},
                        {Ints({0x7fffffff}), "exceeds the data left"}};
  for (const Case& c : cases) {
    engine::ByteReader z(c.bytes);
    try {
      Utils::ReadVector3Array(z);
      ADD_FAILURE() << c.reason;
    } catch (const MapFileError& e) {
      // The offset is that of the count, not the position reached after reading it.
      EXPECT_EQ(e.offset(), 0u);
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
    }
  }
}

}  // namespace
}  // namespace KXW::Map
