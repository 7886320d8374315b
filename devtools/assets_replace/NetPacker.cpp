#include "devtools/assets_replace/NetPacker.h"

#include <algorithm>
#include <cstring>

#include "net/connector/NetUtils.h"

namespace KXW::AssetsReplace {

Bytes NetPacker::Encode(std::span<const uint8_t> bytes) {
  const auto n = static_cast<uint32_t>(bytes.size());
  Bytes out(4 + bytes.size());
  out[0] = static_cast<uint8_t>(n >> 24);
  out[1] = static_cast<uint8_t>(n >> 16);
  out[2] = static_cast<uint8_t>(n >> 8);
  out[3] = static_cast<uint8_t>(n);
  if (!bytes.empty()) std::memcpy(out.data() + 4, bytes.data(), bytes.size());
  return out;
}

void NetPacker::SplitPack(Bytes& buffer, int& receivedSize, int& bufferSize, const std::function<void(Bytes)>& push) {
  int offset = 0;
  int32_t pending = -1;  // the length of the frame in progress, once its header is read
  while (receivedSize - offset > 4) {
    const uint8_t* h = buffer.data() + offset;
    const auto n = static_cast<int32_t>(uint32_t{h[0]} << 24 | uint32_t{h[1]} << 16 | uint32_t{h[2]} << 8 | h[3]);
    if (n < 0 || n > MaxFrameLength) {
      std::string what = "frame length ";
      what += std::to_string(n);
      what += " outside 0..";
      what += std::to_string(MaxFrameLength);
      throw FrameError(what);
    }
    if (receivedSize - offset - 4 < n) {
      pending = n;
      break;
    }
    push(Bytes(h + 4, h + 4 + n));
    offset += n + 4;
  }
  receivedSize -= offset;
  if (receivedSize > 0 && offset > 0)
    std::memmove(buffer.data(), buffer.data() + offset, static_cast<size_t>(receivedSize));
  if (receivedSize < bufferSize) return;
  // A full buffer holds the start of a frame longer than it. It grows with the
  // bytes that arrive, at most to the frame's size: an announced length alone
  // allocates nothing.
  const int64_t needed = pending >= 0 ? int64_t{pending} + 4 : int64_t{bufferSize} + 1;
  const auto size = static_cast<int>(std::min(needed, 2 * int64_t{bufferSize}));
  Bytes grown(static_cast<size_t>(size));
  std::memcpy(grown.data(), buffer.data(), static_cast<size_t>(receivedSize));
  buffer = std::move(grown);
  bufferSize = size;
}

std::optional<asio::ip::address> NetPacker::ParseIpAddressV6(const std::string& text) {
  return NetUtils::ParseIpAddressV6(text);
}

}  // namespace KXW::AssetsReplace
