#include "devtools/assets_replace/NetPacker.h"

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
      if (bufferSize < n + 4) {
        auto v = static_cast<uint32_t>(n + 4);
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        const auto size = static_cast<int>(v + 1);
        Bytes grown(static_cast<size_t>(size));
        const int rest = receivedSize - offset;
        std::memcpy(grown.data(), buffer.data() + offset, static_cast<size_t>(rest));
        buffer = std::move(grown);
        receivedSize = rest;
        bufferSize = size;
        offset = 0;
      }
      break;
    }
    push(Bytes(h + 4, h + 4 + n));
    offset += n + 4;
  }
  receivedSize -= offset;
  if (receivedSize > 0 && offset > 0)
    std::memmove(buffer.data(), buffer.data() + offset, static_cast<size_t>(receivedSize));
}

std::optional<asio::ip::address> NetPacker::ParseIpAddressV6(const std::string& text) {
  return NetUtils::ParseIpAddressV6(text);
}

}  // namespace KXW::AssetsReplace
