// Bytes as a ".asset" settings asset (a TroopsData or a ModelArray, or
// anything else): the decoder gives the object or a description error; a
// TroopsData then answers every layout lookup for indices and flags taken
// from the input's first bytes, and a ModelArray every troop type.
// Seeds: fuzz/seeds/fuzz_troops_layout (the sample's layout and model list).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/assets/JsonDataAsset.h"
#include "engine/runtime/Log.h"
#include "troops/TroopsAssets.h"
#include "troops/TroopsExports.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  RegisterTroopsTypes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<engine::Object> o;
  try {
    o = engine::SettingsAssetTypes::Decode(std::span<const uint8_t>(data, size));
  } catch (const std::exception&) {
    return 0;
  }
  const int base = size > 0 ? static_cast<int8_t>(data[0]) : 0;
  if (auto* d = dynamic_cast<TroopsData*>(o.get())) {
    for (int k = -2; k < 40; ++k) {
      const int index = base + k;
      for (int flags = 0; flags < 8; ++flags) {
        const bool fire = flags & 1, mc = flags & 2, rally = flags & 4;
        d->GetPos(index, fire, mc, rally);
        d->GetShowLevel(index, fire, mc, rally);
        d->GetCover(index, fire, rally);
        d->GetCoverDelay(index, fire, rally);
        d->GetDelay(index, fire, rally);
        d->GetCenterPos(rally);
      }
    }
  } else if (auto* m = dynamic_cast<ModelArray*>(o.get())) {
    for (int k = -2; k < 40; ++k) m->getSceneObject(base + k);
  }
  return 0;
}
