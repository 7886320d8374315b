#pragma once
// The authored records of the act system: act sets and their acts with raw
// text properties, the filter listing the act sets to load, and skill
// timelines chaining act sets. The act manager's parse fills an act set's
// indexes and each act's property tables; running sets only read them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "act/ActTypes.h"
#include "core/mixed/MixedValue.h"
#include "engine/collections/Dictionary.h"
#include "engine/scene/Object.h"

namespace KXW {

struct ActPropertyData {
  std::string name;
  std::string value;
  std::string type;
  bool operator==(const ActPropertyData&) const = default;
};

class ActData {
 public:
  // An argument key or formula with its type word.
  using KeyAndType = std::pair<std::string, std::string>;

  ActData() = default;
  explicit ActData(std::string typeWord) : type(std::move(typeWord)) {}
  ActData(const ActData& other) { Set(other); }
  ActData& operator=(const ActData& other) {
    Set(other);
    return *this;
  }

  std::string type;
  std::string RawStartTime = "0";
  std::vector<ActPropertyData> RawProperties;
  float HideZoom = 0;
  bool Enable = true;
  bool StopWhenCancel = false;
  bool CreateWhenCanceled = false;

  // Parsed.
  std::string NodeType;  // the act class's full name; empty when unresolved
  float StartTime = 0;
  std::string StartEvent;
  std::string StartPoint;
  float StartPointOffset = 0;
  engine::Dictionary<std::string, MixedValuePtr> StaticProperties;
  engine::Dictionary<std::string, KeyAndType> ExternalProperties;
  engine::Dictionary<std::string, KeyAndType> DynamicProperties;

  // The raw properties, start text, type word and flags of other; not HideZoom nor the parsed fields.
  void Set(const ActData& other);
  void AddRawProperty(std::string name, std::string value, std::string typeWord);
  const ActPropertyData* GetRawProperty(const std::string& name) const;
  bool ContainsProperty(const std::string& name) const { return GetRawProperty(name) != nullptr; }
  // By start time, or by point offset when both are point acts.
  static int Compare(const ActData& left, const ActData& right);
  void Clear();
  // (property name, argument key) pairs, for editors.
  std::vector<std::pair<std::string, std::string>> GetExternalPropertyPairs() const;
};

class ActSetData : public engine::Object {
 public:
  static constexpr const char* kTypeName = "KXW.ActSetData";

  std::string Name;
  Act::SpeedControlType SCType = Act::SpeedControlType::SCT_CONSTANT;
  std::vector<std::shared_ptr<ActData>> AllActData;
  std::string Description;

  // Parsed indexes.
  std::vector<std::shared_ptr<ActData>> ActDataListTime;
  engine::Dictionary<std::string, std::vector<std::shared_ptr<ActData>>> ActDataListPoint;
  engine::Dictionary<std::string, std::vector<std::shared_ptr<ActData>>> ActDataListEvent;

  void AddActData(std::shared_ptr<ActData> actData) { AllActData.push_back(std::move(actData)); }
  void Clear();
  std::vector<std::string> GetAllExternalPropertyKeys() const;
};

namespace Act {

struct ActAsset {
  std::string path;
  bool excluded = false;
};

class ActAssetFilter : public engine::Object {
 public:
  static constexpr const char* kTypeName = "KXW.Act.ActAssetFilter";
  std::vector<ActAsset> assets;
};

struct ExternalArgPair {
  ExternalArgPair() = default;
  ExternalArgPair(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  std::string name;
  std::string value;
};

class SkillTimelineItem {
 public:
  SkillTimelineItem() = default;
  // Not the tags.
  SkillTimelineItem(const SkillTimelineItem& other)
      : actSetData(other.actSetData),
        time(other.time),
        enable(other.enable),
        active(other.active),
        externalArgsActive(other.externalArgsActive),
        externalArgs(other.externalArgs) {}
  SkillTimelineItem& operator=(const SkillTimelineItem&) = default;

  std::optional<std::string> tags;
  std::string actSetData;  // the act set's asset path; empty for none
  float time = 0;
  bool enable = true;
  bool active = false;
  bool externalArgsActive = false;
  std::vector<ExternalArgPair> externalArgs;

  // A later pair of the same name wins.
  std::map<std::string, std::string> GetExternalArgs() const;
  static int Compare(const SkillTimelineItem& left, const SkillTimelineItem& right);
};

class SkillTimeline : public engine::Object {
 public:
  static constexpr const char* kTypeName = "KXW.Act.SkillTimeline";
  std::string skillName;
  std::string id;
  std::vector<std::shared_ptr<SkillTimelineItem>> actSets;

  int Count() const { return static_cast<int>(actSets.size()); }
  const std::shared_ptr<SkillTimelineItem>& operator[](int i) const { return actSets.at(static_cast<size_t>(i)); }
  // Ascending time.
  void Sort();
};

// An editor's description of an act property (the run time reads none).
struct ActProperty {
  enum class Type { Bool, Int, Float, Vector3, Vector3Array };
  ActProperty(std::string name, bool value, std::string description);
  ActProperty(std::string name, int value, std::string description);
  ActProperty(std::string name, float value, std::string description);
  ActProperty(std::string name, engine::Vector3 value, std::string description);
  ActProperty(std::string name, std::vector<engine::Vector3> value, std::string description);
  void Init(std::string name, Type type, std::string description);

  std::string Name;
  Type ValueType = Type::Bool;
  std::string Description;
  MixedValuePtr DefaultValue;
};

// Marks act classes for editors.
struct CustomAct {};

// Editor helpers: one clipboard for an act and one for a timeline item, and a heap profile.
class ActDataUtility {
 public:
  static void CopyAct(const ActData& actData);
  static void CopySkillTimelineItem(const SkillTimelineItem& item);
  static bool CanPaste() { return actBoard_ != nullptr; }
  static bool CanPasteSkillTimelineItem() { return itemBoard_ != nullptr; }
  static void PasteActValues(ActData* actData);
  static void PasteActAsNew(ActSetData* actSetData);
  static void PasteSkillTimelineItemAsNew(SkillTimeline* timeline);
  static void ClearPasteBoard() { actBoard_.reset(); }
  static void StartMemoryProfile(const std::string& identifier);
  static void FinishMemoryProfile();
  static void ResetForTests();

 private:
  static inline std::shared_ptr<ActData> actBoard_;
  static inline std::shared_ptr<SkillTimelineItem> itemBoard_;
  static inline bool profiling_ = false;
  static inline std::string profileId_;
  static inline size_t profileHeap_ = 0;
};

}  // namespace Act
}  // namespace KXW
