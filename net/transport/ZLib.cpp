/*
 * Packs bytes into a block and restores them: four bytes of uncompressed length, highest byte
 * first, then a raw LZ4 block. Unpacking checks that length before it allocates anything. Ranges
 * outside the array throw std::out_of_range, while data that cannot be packed or restored throws
 * TransportError.
 */
#include "net/transport/ZLib.h"

#include <lz4.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace Crypto {
namespace {

// Limits only what UnZip restores. Zip does not look at it, so a larger input can be packed but is
// refused on the way back.
std::atomic<int32_t> g_MaxLength{ZLib::kDefaultMaxLength};

// An LZ4 block cannot expand one byte into more than 255.
constexpr int64_t kMaxRatio = 255;

// A negative len is replaced, through the reference, by the full array size, so it fits only
// offset 0: with 10 bytes and offset 2, 12 > 10 throws.
void CheckRange(const Net::Bytes& bytes, int offset, int& len, const char* what) {
  if (len < 0) len = static_cast<int>(bytes.size());
  if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(len) > bytes.size()) {
    throw std::out_of_range(std::string(what) + ": range outside the array");
  }
}

}  // namespace

int32_t ZLib::MaxLength() { return g_MaxLength.load(std::memory_order_relaxed); }
void ZLib::SetMaxLength(int32_t length) { g_MaxLength.store(length); }

Net::Bytes ZLib::Zip(const Net::Bytes& unzip, int offset, int len) {
  CheckRange(unzip, offset, len, "ZLib.Zip");
  if (len > LZ4_MAX_INPUT_SIZE) throw Net::TransportError("ZLib.Zip: input too large for LZ4");
  const int bound = LZ4_compressBound(len);
  Net::Bytes out(4 + static_cast<size_t>(bound));
  const uint32_t size = static_cast<uint32_t>(len);
  // A length of 300 is written as 0, 0, 1, 44.
  out[0] = static_cast<uint8_t>(size >> 24);
  out[1] = static_cast<uint8_t>(size >> 16);
  out[2] = static_cast<uint8_t>(size >> 8);
  out[3] = static_cast<uint8_t>(size);
  const char* src = reinterpret_cast<const char*>(unzip.data()) + offset;
  const int written = LZ4_compress_default(src, reinterpret_cast<char*>(out.data()) + 4, len, bound);
  if (written <= 0) throw Net::TransportError("ZLib.Zip: LZ4 compression failed");
  out.resize(4 + static_cast<size_t>(written));
  return out;
}

Net::Bytes ZLib::UnZip(const Net::Bytes& zip, int offset, int len) {
  CheckRange(zip, offset, len, "ZLib.UnZip");
  return UnZip(zip.data() + offset, static_cast<size_t>(len));
}

Net::Bytes ZLib::UnZip(const uint8_t* zip, size_t len) {
  if (len < 4) throw Net::TransportError("ZLib.UnZip: block shorter than its size prefix");
  const int32_t size = static_cast<int32_t>((uint32_t{zip[0]} << 24) | (uint32_t{zip[1]} << 16) |
                                            (uint32_t{zip[2]} << 8) | uint32_t{zip[3]});
  const size_t blockLen = len - 4;
  // A prefix with its top bit set arrives here as a negative size. Two block bytes can yield at
  // most 510, so a prefix of 511 is refused. The last test keeps the cast of blockLen to int in
  // range.
  if (size < 0 || size > MaxLength() || static_cast<int64_t>(size) > static_cast<int64_t>(blockLen) * kMaxRatio ||
      blockLen > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) {
    throw Net::TransportError("ZLib.UnZip: refused uncompressed size " + std::to_string(size));
  }
  Net::Bytes out(static_cast<size_t>(size));
  char dummy = 0;
  // data() of an empty vector may be null, so a size of 0 gets a real address instead.
  char* dst = size > 0 ? reinterpret_cast<char*>(out.data()) : &dummy;
  const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(zip) + 4, dst, static_cast<int>(blockLen), size);
  // Malformed input gives a negative result and a short block a smaller one; both differ from
  // size.
  if (got != size) {
    throw Net::TransportError("ZLib.UnZip: LZ4 block does not decompress to " + std::to_string(size) + " bytes");
  }
  return out;
}

}  // namespace Crypto
