// Scene and template descriptions come from packages and bundles.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/prefab/SceneDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto d = engine::prefab::SceneDescription::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    auto again = engine::prefab::SceneDescription::Parse(d.ToText());
    if (!(again == d)) __builtin_trap();  // what it writes, it reads back the same
  } catch (const engine::prefab::DescriptionError&) {
  }
  return 0;
}
