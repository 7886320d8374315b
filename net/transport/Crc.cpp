#include "net/transport/Crc.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace Crypto {
namespace {

constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  // Slices 1-7 let eight bytes be folded at once; still one lookup per byte.
  for (uint32_t n = 0; n < 256; ++n) {
    for (int s = 1; s < 8; ++s) t[s][n] = t[0][t[s - 1][n] & 0xFF] ^ (t[s - 1][n] >> 8);
  }
  return t;
}

constexpr auto kTables = MakeTables();

constexpr size_t kZlibFrom = 512;

}  // namespace

const std::array<uint32_t, 256> Crc::crcTable = kTables[0];

uint32_t Crc::Crc32(const uint8_t* p, size_t len) {
  // zlib's CRC is this one; past a few cache lines its folding is faster, below
  // that its set-up costs more than the tables here.
  if (len >= kZlibFrom) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (len > 0) {
      const size_t take = std::min<size_t>(len, 1u << 30);
      crc = ::crc32(crc, p, static_cast<uInt>(take));
      p += take;
      len -= take;
    }
    return static_cast<uint32_t>(crc);
  }
  uint32_t crc = 0xFFFFFFFFu;
  while (len >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= crc;
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
          kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    len -= 8;
  }
  while (len--) crc = crcTable[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

int32_t Crc::Crc32(const Net::Bytes& bytes, int offset, int len) {
  if (len < 0) len = static_cast<int>(bytes.size());
  if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(len) > bytes.size()) {
    throw std::out_of_range("Crc.Crc32: range outside the array");
  }
  return static_cast<int32_t>(Crc32(bytes.data() + offset, static_cast<size_t>(len)));
}

}  // namespace Crypto
