// Any bytes as a map data file: the reader gives a map or the empty data and
// one error line; nothing else escapes and nothing stays registered.
// Seeds: fuzz/seeds/fuzz_map_file (every minor version, both envelopes, cut files).
#include <cstddef>
#include <cstdint>
#include <span>

#include "map/core/MapBinaryImporter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MapBinaryImporterManager::MaxOriginalFileSize = 1 << 20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto map = MapBinaryImporterManager::LoadFromBytes(std::span<const uint8_t>(data, size), "fuzz/map.bytes");
  map->OnDestroy();
  return 0;
}
