#pragma once
// The compression wrapper: a 4-byte big-endian uncompressed size, then one LZ4
// block. The prefix is big-endian whatever the transport's byte order.
#include <cstdint>

#include "net/transport/TransportError.h"

namespace Crypto {

class ZLib {
 public:
  static constexpr int32_t kDefaultMaxLength = 256 * 1024 * 1024;

  // A negative len means the whole array.
  static Net::Bytes Zip(const Net::Bytes& unzip, int offset, int len);
  // Throws Net::TransportError for a short, corrupt or oversized block.
  static Net::Bytes UnZip(const Net::Bytes& zip, int offset, int len);
  static Net::Bytes UnZip(const uint8_t* zip, size_t len);

  // Largest uncompressed size UnZip accepts.
  static int32_t MaxLength();
  static void SetMaxLength(int32_t length);
};

}  // namespace Crypto
