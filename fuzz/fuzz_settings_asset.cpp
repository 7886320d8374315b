// Settings assets come from bundles: any bytes through the "asset" kind's
// decoding give a typed object or a DescriptionError, nothing else.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/assets/DataAsset.h"
#include "engine/prefab/SceneDescription.h"
#include "map/layers/scale/KeepScale.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepScaleConfig::RegisterAssetType();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto o = engine::DataAssetKinds::Decode("asset", "fuzz", std::span<const uint8_t>(data, size));
    if (!o) __builtin_trap();  // a decoder never gives null
  } catch (const engine::prefab::DescriptionError&) {
  }
  return 0;
}
