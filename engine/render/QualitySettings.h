#pragma once
// The engine's quality levels: the current level, set with or without
// applying expensive changes (each setting recorded), the level names (a
// project setting: six levels, in tier order) and the global texture mip
// limit (0 full size, 1 half, …).
#include <string>
#include <vector>

namespace engine {

class QualitySettings {
 public:
  struct LevelChange {
    int level;
    bool applyExpensiveChanges;
    bool operator==(const LevelChange&) const = default;
  };

  static const std::vector<std::string>& Names();
  // An empty list is refused (logged); the current level is clamped into the new list.
  static void SetNames(std::vector<std::string> names);

  // The last level at start.
  static int GetQualityLevel();
  // Clamped to the levels there are.
  static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
  static const std::vector<LevelChange>& Changes();

  static int MasterTextureLimit();
  static void SetMasterTextureLimit(int limit);  // negative values count as 0

  static void ResetForTests();
};

}  // namespace engine
