/*
 * Keeps the level, the level names, the texture limit and the record of level changes in one
 * static struct that the methods share. The level stays a valid index into the names, because both
 * setters that touch it clamp it and an empty name list is refused.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/anim/CallRecord.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

struct QualitySettingsValues {
  std::vector<std::string> names{"Lowest", "Low", "Medium Low", "Medium", "High", "Very High"};
  int level = 5;
  std::vector<QualitySettings::LevelChange> changes;
  int textureLimit = 0;
};

QualitySettingsValues& TheQualitySettings() {
  static QualitySettingsValues s;
  return s;
}

}  // namespace

const std::vector<std::string>& QualitySettings::Names() { return TheQualitySettings().names; }

void QualitySettings::SetNames(std::vector<std::string> names) {
  if (names.empty()) {
    Log::Error("QualitySettings: a project needs at least one quality level");
    return;
  }
  TheQualitySettings().names = std::move(names);
  // Three new names turn level 5 into 2; this adjustment is not recorded as a change.
  TheQualitySettings().level = std::min(TheQualitySettings().level, static_cast<int>(TheQualitySettings().names.size()) - 1);
}

int QualitySettings::GetQualityLevel() { return TheQualitySettings().level; }

void QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges) {
  auto& s = TheQualitySettings();
  s.level = std::clamp(level, 0, static_cast<int>(s.names.size()) - 1);
  // Records the level after clamping: a request for 9 with six names is entered as 5.
  anim::RecordCall(s.changes, LevelChange{s.level, applyExpensiveChanges});
}

const std::vector<QualitySettings::LevelChange>& QualitySettings::Changes() { return TheQualitySettings().changes; }

int QualitySettings::MasterTextureLimit() { return TheQualitySettings().textureLimit; }
void QualitySettings::SetMasterTextureLimit(int limit) { TheQualitySettings().textureLimit = std::max(limit, 0); }

void QualitySettings::ResetForTests() { TheQualitySettings() = QualitySettingsValues(); }

}  // namespace engine
