/*
 * Exercises the block reader without sockets: Feed copies pieces of a byte stream into the
 * context's current window and reports each as a receive. The tests cover uneven splits, the
 * choice between reusing and replacing the pooled buffer, and lengths outside the bounds.
 */
#include "net/transport/BlockReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/transport/NetHelper.h"
#include "net/transport/TransportTesting.h"

namespace {

using Net::Bytes;
using Net::Common::BufferManager;
using Net::Common::RecvContext;
using Net::Tcp::Common::BlockReader;

// Feeds the stream to the reader in pieces of the given sizes, as receives would.
BlockReader::Result Feed(BlockReader& reader, RecvContext& e, const Bytes& stream, std::vector<size_t> pieces,
                         int32_t& length) {
  size_t pos = 0;
  BlockReader::Result r = BlockReader::Result::More;
  for (size_t piece : pieces) {
    // A receive can bring neither more than the window holds nor more than the stream has left.
    const size_t n = std::min({piece, static_cast<size_t>(e.Count), stream.size() - pos});
    std::memcpy(e.Buffer.data() + e.Offset, stream.data() + pos, n);
    pos += n;
    e.BytesTransferred = static_cast<int>(n);
    r = reader.Received(e, length);
    if (r != BlockReader::Result::More) break;
  }
  return r;
}

TEST(BlockReader, ReadsOneBlockThroughAnySplit) {
  std::mt19937 rng(9);
  const Bytes block = Net::TestUtil::RandomBytes(rng, 300);
  const Bytes stream = Net::TestUtil::Concat(Helper::NetHelper::ToBytes(300), block);
  // Each split adds up to 304 bytes, the 4-byte prefix and the 300-byte body, and no piece crosses
  // from prefix to body.
  const std::vector<std::vector<size_t>> splits = {{4, 300}, {1, 1, 1, 1, 300}, {3, 1, 150, 149, 1}, {2, 2, 7, 293}};
  for (const auto& split : splits) {
    RecvContext e;
    BufferManager::Alloc(e);
    BlockReader reader;
    reader.Initialize(e);
    EXPECT_EQ(e.Count, 4);
    int32_t length = 0;
    EXPECT_EQ(Feed(reader, e, stream, split, length), BlockReader::Result::Block);
    EXPECT_EQ(e.Buffer, block);
    EXPECT_EQ(reader.State(), BlockReader::ReadState::Body);
  }
}

TEST(BlockReader, ABlockOfExactlyTheBufferSizeReusesIt) {
  while (BufferManager::Count() > 0) BufferManager::Pop();
  // The pool was drained above, so the counts below come from this test alone.
  RecvContext e;
  BufferManager::Alloc(e);
  const uint8_t* pooled = e.Buffer.data();
  BlockReader reader;
  reader.Initialize(e);
  int32_t length = 0;
  const Bytes head = Helper::NetHelper::ToBytes(4096);
  EXPECT_EQ(Feed(reader, e, head, {4}, length), BlockReader::Result::More);
  // A length of 4096 matches the pooled buffer, which therefore stays in place.
  EXPECT_EQ(e.Buffer.data(), pooled);
  EXPECT_EQ(e.Count, 4096);
  EXPECT_EQ(BufferManager::Count(), 0u);

  RecvContext small;
  BufferManager::Alloc(small);
  BlockReader reader2;
  reader2.Initialize(small);
  EXPECT_EQ(Feed(reader2, small, Helper::NetHelper::ToBytes(128), {4}, length), BlockReader::Result::More);
  EXPECT_EQ(small.Buffer.size(), 128u);
  EXPECT_EQ(BufferManager::Count(), 1u) << "the pooled buffer went back";
}

TEST(BlockReader, RefusesLengthsOutOfBounds) {
  // The first three fall below 1; 4097 and the largest value exceed the maximum.
  for (int32_t bad : {0, -1, INT32_MIN, BlockReader::kMaxBlockLength + 1, INT32_MAX}) {
    RecvContext e;
    BufferManager::Alloc(e);
    BlockReader reader;
    reader.Initialize(e);
    int32_t length = 0;
    EXPECT_EQ(Feed(reader, e, Helper::NetHelper::ToBytes(bad), {4}, length), BlockReader::Result::BadLength) << bad;
    EXPECT_EQ(length, bad);
  }
}

}  // namespace
