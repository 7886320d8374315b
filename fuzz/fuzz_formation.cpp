// Any bytes as a formation ".asset": a decode either gives a formation within
// the size limits or fails with a DescriptionError, and every slot prints.
// Seeds: fuzz/seeds/fuzz_formation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "act/SkillExports.h"
#include "act/formation/Formation.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/runtime/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Log::SetConsoleEcho(false);
    RegisterSkillTypes();
    return true;
  }();
  (void)ready;
  std::shared_ptr<engine::Object> asset;
  try {
    asset = engine::SettingsAssetTypes::Decode(std::span<const uint8_t>(data, size));
  } catch (const engine::prefab::DescriptionError&) {
    return 0;
  }
  auto* f = dynamic_cast<KXW::Formation*>(asset.get());
  if (!f) return 0;
  if (f->slotFormations.size() > KXW::Formation::kMaxSlots) __builtin_trap();
  for (const KXW::SlotFormation& slot : f->slotFormations) {
    if (slot.unitsPosition.size() > KXW::Formation::kMaxUnitsPerSlot) __builtin_trap();
    if (slot.ToString().rfind("[Formation] ", 0) != 0) __builtin_trap();
  }
  return 0;
}
