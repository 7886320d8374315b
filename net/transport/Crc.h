#pragma once
// The transport's CRC-32 (reflected polynomial 0xEDB88320, the one of zlib).
#include <array>
#include <cstddef>
#include <cstdint>

#include "net/transport/TransportError.h"

namespace Crypto {

class Crc {
 public:
  static const std::array<uint32_t, 256> crcTable;

  // CRC of len bytes at offset (a negative len means the whole array), as a
  // signed integer holding the CRC's bits. Throws std::out_of_range outside the array.
  static int32_t Crc32(const Net::Bytes& bytes, int offset, int len);
  static uint32_t Crc32(const uint8_t* data, size_t len);
};

}  // namespace Crypto
