#pragma once
// The act records as ".asset" settings assets: {"type": "KXW.ActSetData" (or
// "KXW.Act.ActAssetFilter", "KXW.Act.SkillTimeline"), "fields": {…}}.
// Records above the size limits fail their load.

namespace KXW::Act {

inline constexpr int kMaxActsPerSet = 10'000;
inline constexpr int kMaxPropertiesPerAct = 1'000;
inline constexpr int kMaxEntries = 10'000;

void RegisterActAssetTypes();

}  // namespace KXW::Act
