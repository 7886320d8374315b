/*
 * Checks inflating and deflating against each other, then against the gzip program of the system.
 * A round trip alone could hide a mistake shared by both directions, so the last test inflates a
 * member that GzipDeflate did not write.
 */
#include "engine/io/Gzip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"

namespace engine {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(GzipTest, InflatesIntoABufferOfTheGivenSize) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "tile " + std::to_string(i % 17) + ";";
  const auto member = GzipDeflate(Bytes(text));
  // 1f 8b is the mark that opens a gzip member.
  EXPECT_EQ(member[0], 0x1f);
  EXPECT_EQ(member[1], 0x8b);
  EXPECT_EQ(GzipInflate(member, text.size()), Bytes(text));

  auto longer = GzipInflate(member, text.size() + 10);
  EXPECT_EQ(std::vector<uint8_t>(longer.begin(), longer.begin() + static_cast<long>(text.size())), Bytes(text));
  EXPECT_EQ(std::vector<uint8_t>(longer.end() - 10, longer.end()), std::vector<uint8_t>(10, 0)) << "zeros after";

  EXPECT_EQ(GzipInflate(member, 4), Bytes("tile")) << "what lies beyond the size is never read";
  EXPECT_TRUE(GzipInflate(member, 0).empty());
  EXPECT_EQ(GzipInflate(GzipDeflate({}), 3), std::vector<uint8_t>(3, 0));
}

TEST(GzipTest, DamagedOrShortMembersRaise) {
  const auto member = GzipDeflate(Bytes(std::string(1000, 'x') + "end"));
  // Byte 12 lies past the ten-byte header, in the compressed data; byte 0 belongs to the gzip
  // mark; the cut copy lacks its second half.
  auto damaged = member;
  damaged[12] ^= 0xff;
  auto badHeader = member;
  badHeader[0] = 0;
  const std::vector<uint8_t> cut(member.begin(), member.begin() + static_cast<long>(member.size() / 2));
  for (const auto& bytes : {damaged, badHeader, cut, std::vector<uint8_t>{}}) {
    // 1003 is the true size, 1000 + 3, so the errors come from the bytes and not from a wrong
    // size.
    EXPECT_THROW(GzipInflate(bytes, 1003), GzipError);
  }
}

TEST(GzipTest, ReadsWhatTheSystemGzipWrites) {
  TempFolder temp("kxw-gzip");
  const std::string plain = temp.Path() + "/body";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 1000) + ",";
  File::WriteAllText(plain, text);
  // gzip replaces body with body.gz; -n leaves the name and time out of the header.
  ASSERT_EQ(std::system(("gzip -9 -n '" + plain + "'").c_str()), 0);
  const auto member = File::ReadAllBytes(plain + ".gz");
  EXPECT_EQ(GzipInflate(member, text.size()), Bytes(text));
}

}  // namespace
}  // namespace engine
