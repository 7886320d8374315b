// Any text as a kxw-map description: a map configuration (which the writer
// writes or refuses) or a DescriptionError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "map/core/MapBinaryWriterV1.h"
#include "tools/kxw-map/MapDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto map = kxwmap::ReadDescription(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
      KXW::Map::MapBinaryWriterV1::Write(*map);
    } catch (const KXW::Map::MapWriteError&) {
    }
    map->OnDestroy();
  } catch (const kxwmap::DescriptionError&) {
  }
  return 0;
}
