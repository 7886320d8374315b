// Bytes as the fields of each act record, then the parse, and one decoded act
// set run on recording act kinds for 60 stepped frames: every input gives
// records or a refused load, and the run time keeps its counts.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <set>
#include <span>
#include <string>

#include "SettingsFields.h"
#include "act/ActAssets.h"
#include "act/ActMgr.h"
#include "act/ActTesting.h"
#include "core/log/D.h"
#include "engine/assets/JsonDataAsset.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace KXW::Act;
  static const bool ready = [] {
    RegisterActAssetTypes();
    D::EnableLog = false;
    D::EnableWarning = false;
    D::EnableError = false;
    return true;
  }();
  (void)ready;
  kxwfuzz::DecodeFields(ActAssetFilter::kTypeName, data, size);
  kxwfuzz::DecodeFields(SkillTimeline::kTypeName, data, size);
  auto set = std::dynamic_pointer_cast<KXW::ActSetData>(kxwfuzz::DecodeFields(KXW::ActSetData::kTypeName, data, size));
  if (!set) return 0;
  // Every type word of the set records, a few hundred at most.
  std::set<std::string> kinds;
  for (const auto& act : set->AllActData)
    if (act && kinds.size() < 256) kinds.insert(act->type);
  for (const auto& kind : kinds) ActMgr::RegisterActKind(kind, [](ActSet& s, PropertiesParameter& p) {
    return std::make_shared<testing::ActRecord>(s, p);
  });
  ActMgr::ResetForTests();
  ActMgr::ParseActSetDataProperties(*set);
  ActMgr::ParseActSetDataProperties(*set);  // a second parse finds the same
  testing::FileActSets({set});
  ActMgr::StartActSet(set->Name, "fuzz", {{"hit", "0.5"}, {"target", "t"}});
  for (int i = 0; i < 60; ++i) {
    if (i == 20)
      if (auto* running = ActMgr::DriveMapMain().Find("fuzz"); running && *running) (*running)->TriggerEvent("OnHit", nullptr);
    if (i == 40) ActMgr::CancelActSet("fuzz");
    testing::Frame(1.0f / 30);
    testing::ActRecord::Clear();
  }
  ActMgr::DestroyAllActSet();
  if (ActMgr::LiveActCount() != 0) __builtin_trap();
  ActMgr::ResetForTests();
  for (const auto& kind : kinds) ActMgr::UnregisterActKind(kind);
  return 0;
}
