// The receive-side frame splitter fed an arbitrary byte stream in arbitrary
// receive sizes: it delivers exactly the stream's whole frames, in order, or
// stops at a bad length, and never reads or writes outside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/Log.h"
#include "net/transport/NetHelper.h"
#include "net/transport/TCPConnection.h"

using Net::Tcp::Common::TCPConnection;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t seed = data[0] | (uint32_t{data[1]} << 8);
  const uint8_t* stream = data + 2;
  const size_t streamSize = size - 2;
  constexpr int kMaxLength = 1 << 20;

  Net::Common::RecvContext e;
  Net::Common::BufferManager::Alloc(e);
  Net::Bytes rebuilt;
  size_t pos = 0;
  while (pos < streamSize) {
    seed = seed * 1103515245u + 12345u;
    const size_t piece = std::min({static_cast<size_t>(1 + (seed >> 16) % 600), static_cast<size_t>(e.Count),
                                   streamSize - pos});
    std::memcpy(e.Buffer.data() + e.Offset, stream + pos, piece);
    pos += piece;
    int32_t bad = 0;
    const auto r = TCPConnection::SplitPack(
        e, static_cast<int>(piece), 5, kMaxLength,
        [&](const Net::Bytes& b, int offset, int len) {
          if (offset < 4 || len < 5 || len > kMaxLength || static_cast<size_t>(offset + len) > b.size()) std::abort();
          const Net::Bytes head = Helper::NetHelper::ToBytes(len);
          rebuilt.insert(rebuilt.end(), head.begin(), head.end());
          rebuilt.insert(rebuilt.end(), b.begin() + offset, b.begin() + offset + len);
        },
        bad);
    if (r == TCPConnection::SplitResult::BadLength) {
      if (bad >= 5 && bad <= kMaxLength) std::abort();
      break;
    }
    if (e.Offset < 0 || e.Count <= 0 || static_cast<size_t>(e.Offset + e.Count) != e.Buffer.size()) std::abort();
  }
  // What was delivered is the stream's beginning, byte for byte.
  if (rebuilt.size() > streamSize) std::abort();
  if (!rebuilt.empty() && std::memcmp(rebuilt.data(), stream, rebuilt.size()) != 0) std::abort();
  return 0;
}
