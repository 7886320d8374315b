#pragma once
// The model configuration: names, resources by quality, hit times, action
// sounds and attack sets of every model id, read from
// "Assets/Res/Combat/Data/model_config.xml". Name and resource lookups of
// unknown ids fall back to the default model. A read builds a whole new table
// and only then replaces the old one, so a bad file changes nothing. Main
// thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KXW {

enum class ModelQuality { High = 1, Low = 2 };

class ModelSoundEffectInfo {
 public:
  std::string ActionName;
  std::string SoundName;
};

class ModelConfigInfo {
 public:
  std::string ID;
  std::string Name;
  std::string ResLow;
  std::string ResHigh;
  std::string DisplayModel;
  float BattleScale = 1.0f;
  float IntroScale = 1.0f;
  float InverseMBS = 1.0f;
  std::map<std::string, float> HitTimes;
  std::map<std::string, ModelSoundEffectInfo> ActionSounds;
  std::map<std::string, std::string> AtkSet;

  // "" (logged) for a quality outside the enumeration.
  std::string GetModelResName(ModelQuality quality) const;
};

class ModelMgr {
 public:
  static constexpr const char* PREWARNING = "[ModelMgr] ";
  static constexpr const char* kConfigPath = "Assets/Res/Combat/Data/model_config.xml";
  // The hit-time keys every record holds, in file order.
  static const std::vector<std::string>& HitTimeKeys();

  static void Init();
  // False (logged) when the file is missing or malformed; the table is then unchanged.
  static bool LoadAllModelConfig();
  static void ReloadModelConfig();
  // The reader itself, over the file's text.
  static bool LoadModelConfigText(std::string_view text);

  static bool GetMci(const std::string& id, std::shared_ptr<ModelConfigInfo>& mci);
  static bool Contains(const std::string& id);
  static std::string GetModelName(const std::string& id);
  static std::string GetModelResName(const std::string& id, ModelQuality quality);
  static float GetHitTime(const std::string& id, const std::string& hitName);
  // Empty when the id or the key is missing (scripts see nil).
  static std::optional<std::string> GetAttackSet(const std::string& id, const std::string& attName);
  static std::string GetActionSoundName(const std::string& id, const std::string& actionName);
  static std::vector<std::string> GetAllModelIDs();

  static const std::shared_ptr<ModelConfigInfo>& DefaultMci() { return defaultMci_; }
  static const std::string& DefaultModelId() { return m_DefaultModelId; }

  static void ResetForTests();

 private:
  struct Table {
    std::unordered_map<std::string, std::shared_ptr<ModelConfigInfo>> byId;
    std::vector<std::string> order;
  };
  static const ModelConfigInfo* Find(const std::string& id);

  static inline std::string m_DefaultModelId;
  static inline Table _modelConfigInfoMap;
  static inline std::shared_ptr<ModelConfigInfo> defaultMci_;
};

}  // namespace KXW
