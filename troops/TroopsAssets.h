#pragma once
// The troops' records and layout assets: the detail levels, the per-unit
// record that scripts fill, the formation layout asset and the troop model
// list (".asset" settings assets).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Object.h"

enum class TroopsDetailLevel : int32_t { HD = 0, MD = 1, LD = 2, All = 3, UnSet = 4 };

struct ByteArr {
  std::vector<uint8_t> bytes;
};

// One layout; every array is indexed by slot.
struct TroopData {
  std::vector<engine::Vector2> Pos;  // x along the troop's right, y along its forward
  std::vector<engine::Vector2> CoverDelay;
  std::vector<float> Delay;
  std::vector<ByteArr> Cover;
  std::vector<uint8_t> showLevel;
};

class TroopsData : public engine::Object {
 public:
  static constexpr const char* kTypeName = "TroopsData";
  static void RegisterAssetType();

  std::vector<engine::Vector2> posMC;  // hero slots
  std::vector<TroopData> Troops;      // at least one
  std::vector<engine::Vector2> centerPos;  // [0] normal, [1] rally

  // The layout Troops[k mod count], k = (isRally ? 2 : 0) + (isFire ? 1 : 0).
  const TroopData& Layout(bool isFire, bool isRally) const;
  engine::Vector2 GetPos(int index, bool isFire, bool isMc, bool isRally) const;
  uint8_t GetShowLevel(int index, bool isFire, bool isMc, bool isRally) const;
  // Null when the slot has no cover list.
  const std::vector<uint8_t>* GetCover(int index, bool isFire, bool isRally) const;
  engine::Vector2 GetCoverDelay(int index, bool isFire, bool isRally) const;
  float GetDelay(int index, bool isFire, bool isRally) const;
  engine::Vector2 GetCenterPos(bool isRally) const { return centerPos[isRally ? 1 : 0]; }
};

// The troop model templates by troop type, as template asset paths.
class ModelArray : public engine::Object {
 public:
  static constexpr const char* kTypeName = "ModelArray";
  static void RegisterAssetType();

  std::vector<std::string> object_array;
  // Empty when id is negative or not below the count.
  std::string getSceneObject(int id) const;
};

// One unit as the scripts describe it.
struct SoliderInfo {
  int32_t id = 0;
  int32_t soldierType = 0;
  std::string path;
  int32_t index = 0;
  float atkDelay = 0;
  float atkCD = 0;
  std::vector<std::string> dead_skill_act;
  std::vector<std::string> normal_atk_skill_act;
  int32_t max_atk_count = 0;
  std::string name;
};

struct ArmyInfo {
  int32_t m_army_type = 0;
  int32_t m_army_cnt = 0;
};

struct ArmyInfos {
  std::vector<ArmyInfo> m_troops;
};
