#pragma once
// The act manager: the act sets named by an asset filter, filed by name and
// parsed (the start-time grammar, the property grammar of static "value",
// external "#key", families "$name_%i%" of five external keys and dynamic
// "@formula", into sorted indexes); the act kinds by type word; and the run
// time: a start queue, the main drive map by cookie and the independent list
// of cancelled sets, stepped once per frame. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "act/Act.h"
#include "act/ActSet.h"
#include "act/ActSetData.h"
#include "engine/collections/Dictionary.h"

namespace KXW::Act {

class ActMgr {
 public:
  enum class ActTriggerType : int32_t { Time = 0, Point = 1, Event = 2 };
  using ActMaker = std::function<std::shared_ptr<Act>(ActSet&, PropertiesParameter&)>;
  using ActSoundPlayFn = std::function<void(const std::string&, float, float)>;
  using ActSetDataTable = engine::Dictionary<std::string, std::shared_ptr<ActSetData>>;
  using Args = PropertiesParameter::Args;

  // Act kinds by type word (the class "KXW.Act." + word); each kind registers at start-up.
  static void RegisterActKind(const std::string& typeWord, ActMaker maker);
  static bool HasActKind(const std::string& typeWord);
  static void UnregisterActKind(const std::string& typeWord);

  // Parse.
  static ActTriggerType CheckActTriggerType(const std::string& text);
  // Every set of the table.
  static void ParseActSetData();
  static void ParseActSetData(const std::vector<std::shared_ptr<ActSetData>>& sets);
  static void ParseActSetDataProperties(ActSetData& actSetData);
  static void ParseActDataProperties(ActData& actData, const std::string& actSetName);

  // The table.
  static void Init(const std::string& filterPath, ActSoundPlayFn soundPlay);
  static std::shared_ptr<ActSetDataTable> LoadActAssets(const std::shared_ptr<ActAssetFilter>& filter);
  static void ReloadSkillActionData();
  static void Refresh(ActSetData* actSetData);
  static void Clear();
  static const std::shared_ptr<ActSetDataTable>& ActSetDataMap() { return m_ActSetDataMap; }
  static std::shared_ptr<ActSetData> GetActSetData(const std::string& name);
  static bool ContainsActSetData(const std::string& name);
  static std::vector<std::string> GetAllActSetDataName();
  static std::string GetAllAssetPaths(const std::string& name);
  static const ActSoundPlayFn& ActSoundPlay() { return actSoundPlay_; }

  // Running sets.
  static std::shared_ptr<ActSet> CreateActSet(const std::string& name, const std::string& cookie, Args skillArgs);
  static bool StartActSet(const std::string& name, const std::string& cookie, Args param = {});
  static void CancelActSet(const std::string& cookie);
  static void AddActSetDrive(std::shared_ptr<ActSet> actSet);
  static void DestroyAllActSet();
  static std::shared_ptr<Act> CreateAct(ActSet* actSet, const ActData* actData, PropertiesParameter* para);
  static void DestroyAct(Act* act);
  static void Update();
  static void UpdateIndependent(const TimeDeltaInfo& step);
  static void UpdateMain(const TimeDeltaInfo& step);

  // For tests, traces and the overlay.
  static int LiveActCount() { return liveActs_; }
  static const std::vector<std::shared_ptr<ActSet>>& StartQueue() { return m_ActSetsToBeDriven; }
  static const engine::Dictionary<std::string, std::shared_ptr<ActSet>>& DriveMapMain() { return m_DriveMapMain; }
  static const std::vector<std::shared_ptr<ActSet>>& DriveListIndependent() { return m_DriveListIndependent; }
  static void UseActSetDataMapForTests(std::shared_ptr<ActSetDataTable> table) { m_ActSetDataMap = std::move(table); }
  static void ResetForTests();

 private:
  static void MoveToIndependent(std::shared_ptr<ActSet> actSet);

  static inline std::shared_ptr<ActSetDataTable> m_ActSetDataMap;
  static inline std::shared_ptr<ActAssetFilter> _actAssetFilter;
  static inline std::vector<std::shared_ptr<ActSet>> m_ActSetsToBeDriven;
  static inline engine::Dictionary<std::string, std::shared_ptr<ActSet>> m_DriveMapMain;
  static inline std::vector<std::shared_ptr<ActSet>> m_DriveListIndependent;
  static inline ActSoundPlayFn actSoundPlay_;
  static inline int liveActs_ = 0;
  // While the main map is walked its entries only empty; the cookies leave after the walk.
  static inline bool walkingMain_ = false;
  static inline bool walkingIndependent_ = false;
  static inline std::vector<std::string> drops_;
  // Sets ended by a call made during a walk live until the walk is over.
  static inline std::vector<std::shared_ptr<ActSet>> retired_;
};

}  // namespace KXW::Act
