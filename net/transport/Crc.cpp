#include "net/transport/Crc.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#define KXW_CRC_CLMUL 1
#endif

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

#if KXW_CRC_CLMUL
// From 64 bytes, carry-less multiplication folds four 16-byte lanes at once
// (the bit-reflected folding constants of this polynomial), then one lane,
// then reduces to 32 bits. len is a multiple of 16, at least 64; crc is the
// running register (inverted, as the tables keep it), and so is the result.
#define KXW_CLMUL [[gnu::target("pclmul,sse4.1")]]
KXW_CLMUL inline __m128i Load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
// x folded forward by the constant pair k and joined with the next data d.
KXW_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i d) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), d);
}

KXW_CLMUL uint32_t FoldClmul(const uint8_t* p, size_t len, uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  len -= 64;
  for (; len >= 64; p += 64, len -= 64) {
    x1 = Fold(x1, k1k2, Load(p));
    x2 = Fold(x2, k1k2, Load(p + 16));
    x3 = Fold(x3, k1k2, Load(p + 32));
    x4 = Fold(x4, k1k2, Load(p + 48));
  }
  x1 = Fold(Fold(Fold(x1, k3k4, x2), k3k4, x3), k3k4, x4);
  for (; len >= 16; p += 16, len -= 16) x1 = Fold(x1, k3k4, Load(p));
  // 128 bits to 64, then to 32 by Barrett reduction.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

#undef KXW_CLMUL

const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
#endif

}  // namespace

const std::array<uint32_t, 256> Crc::crcTable = kTables[0];

uint32_t Crc::Crc32(const uint8_t* p, size_t len) {
  uint32_t crc = 0xFFFFFFFFu;
#if KXW_CRC_CLMUL
  if (len >= 64 && kHasClmul) {
    const size_t folded = len & ~size_t{15};
    crc = FoldClmul(p, folded, crc);
    p += folded;
    len -= folded;
  }
#endif
  // Without the folding, zlib's CRC (this one) is faster past a few cache
  // lines; below that its set-up costs more than the tables here.
  if (len >= kZlibFrom) {
    uLong done = ~crc;  // zlib continues from a finished CRC
    while (len > 0) {
      const size_t take = std::min<size_t>(len, 1u << 30);
      done = ::crc32(done, p, static_cast<uInt>(take));
      p += take;
      len -= take;
    }
    return static_cast<uint32_t>(done);
  }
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
