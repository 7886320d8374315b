#pragma once
// Builds stream bytes by hand for tests: little-endian integers and
// length-prefixed strings, nothing of the format's logic.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::nrbf {

struct StreamBytes {
  std::vector<uint8_t> bytes;

  StreamBytes& U8(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  StreamBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  StreamBytes& I64(int64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  // Seven bits of the length per byte, low bits first, then the UTF-8 bytes.
  StreamBytes& Str(std::string_view s) {
    size_t n = s.size();
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      bytes.push_back(n ? (b | 0x80) : b);
    } while (n);
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // Serialization header: root id, header id -1, version 1.0.
  StreamBytes& Header(int32_t rootId = 1) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
  StreamBytes& End() { return U8(11); }
};

}  // namespace engine::nrbf
