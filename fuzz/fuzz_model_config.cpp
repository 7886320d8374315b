// Any bytes as the model configuration file: a read either takes the whole
// table or keeps the one before, and every lookup on the ids read answers.
// Seeds: fuzz/seeds/fuzz_model_config.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "act/model/ModelMgr.h"
#include "core/log/D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  D::EnableError = false;
  D::EnableWarning = false;
  using KXW::ModelMgr;
  ModelMgr::ResetForTests();
  const bool read = ModelMgr::LoadModelConfigText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read && !ModelMgr::GetAllModelIDs().empty()) __builtin_trap();
  for (const std::string& id : ModelMgr::GetAllModelIDs()) {
    std::shared_ptr<KXW::ModelConfigInfo> mci;
    if (!ModelMgr::GetMci(id, mci) || !mci || mci->ID != id || mci->HitTimes.size() != 10) __builtin_trap();
    ModelMgr::GetModelName(id);
    ModelMgr::GetModelResName(id, KXW::ModelQuality::High);
    ModelMgr::GetModelResName(id, KXW::ModelQuality::Low);
    for (const std::string& key : ModelMgr::HitTimeKeys()) ModelMgr::GetHitTime(id, key);
    ModelMgr::GetAttackSet(id, "remote_set");
    ModelMgr::GetAttackSet(id, "close_set");
    for (const auto& [action, info] : mci->ActionSounds)
      if (ModelMgr::GetActionSoundName(id, action) != info.SoundName) __builtin_trap();
  }
  // Reading the same bytes again gives the same table.
  const auto ids = ModelMgr::GetAllModelIDs();
  if (ModelMgr::LoadModelConfigText(std::string_view(reinterpret_cast<const char*>(data), size)) != read ||
      ModelMgr::GetAllModelIDs() != ids)
    __builtin_trap();
  return 0;
}
