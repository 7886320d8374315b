#include "engine/render/QualitySettings.h"

#include <algorithm>

#include "engine/anim/CallRecord.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

struct State {
  std::vector<std::string> names{"Lowest", "Low", "Medium Low", "Medium", "High", "Very High"};
  int level = 5;
  std::vector<QualitySettings::LevelChange> changes;
  int textureLimit = 0;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

const std::vector<std::string>& QualitySettings::Names() { return S().names; }

void QualitySettings::SetNames(std::vector<std::string> names) {
  if (names.empty()) {
    Log::Error("QualitySettings: a project needs at least one quality level");
    return;
  }
  S().names = std::move(names);
  S().level = std::min(S().level, static_cast<int>(S().names.size()) - 1);
}

int QualitySettings::GetQualityLevel() { return S().level; }

void QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges) {
  auto& s = S();
  s.level = std::clamp(level, 0, static_cast<int>(s.names.size()) - 1);
  anim::RecordCall(s.changes, LevelChange{s.level, applyExpensiveChanges});
}

const std::vector<QualitySettings::LevelChange>& QualitySettings::Changes() { return S().changes; }

int QualitySettings::MasterTextureLimit() { return S().textureLimit; }
void QualitySettings::SetMasterTextureLimit(int limit) { S().textureLimit = std::max(limit, 0); }

void QualitySettings::ResetForTests() { S() = State(); }

}  // namespace engine
