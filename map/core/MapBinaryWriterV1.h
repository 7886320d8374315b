#pragma once
// Writes a VarnholtData as a version-1 map data file of any minor version
// from 1 to 15, with the reader's gates: fields a minor version lacks are
// left out (they read back as their defaults), and what the file does not
// store (names, generated flags, asset-group names and colours) is dropped.
// It refuses what would not read back as written, naming the record.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Errors.h"
#include "map/core/VarnholtData.h"

namespace KXW::Map {

class MapWriteError : public engine::ArgumentError {
 public:
  using engine::ArgumentError::ArgumentError;
};

class MapBinaryWriterV1 {
 public:
  static constexpr int32_t kHighestMinorVersion = 15;

  struct Options {
    int32_t minorVersion = kHighestMinorVersion;
    bool gzip = false;
    // gzip: bytes between the envelope's sizes and the member.
    std::vector<uint8_t> padding;
    // plain: the leading string, anything but "comp".
    std::string plainTag;
  };

  static std::vector<uint8_t> Write(const config::VarnholtData& data, const Options& options);
  static std::vector<uint8_t> Write(const config::VarnholtData& data) { return Write(data, Options()); }
};

}  // namespace KXW::Map
