#pragma once
// gzip members (RFC 1952) through zlib: inflating one member into a buffer
// of a size known in advance, and deflating for our own writers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/io/IoError.h"

namespace engine {

// A damaged or cut-short gzip member.
class GzipError : public IoError {
 public:
  using IoError::IoError;
};

// Exactly outputSize bytes: the member's data up to that size; when the
// member ends first, the rest stays zero. Throws GzipError for a damaged member.
std::vector<uint8_t> GzipInflate(std::span<const uint8_t> member, size_t outputSize);
// One gzip member holding data.
std::vector<uint8_t> GzipDeflate(std::span<const uint8_t> data, int level = 6);

}  // namespace engine
