#pragma once
// One running instance of an act set under a cookie: it creates its acts as
// their start times, points and events come, steps them, ends them, and may
// end once nothing is left to create or run. Acts can run scripts that cancel
// or end their own set while it steps them: acts removed then are kept until
// the step is over, so no act is destroyed under its own call.
#include <memory>
#include <string>
#include <vector>

#include "act/Act.h"
#include "act/ActSetData.h"
#include "act/PropertiesParameter.h"
#include "engine/collections/Dictionary.h"

namespace KXW::Act {

class ActSet {
  // What every step reads, together at the front.
  std::vector<std::shared_ptr<Act>> mActionList;
  size_t mNextCreateIndex = 0;
  size_t timeCount_ = 0;  // the data's time list's length
  int liveActs_ = 0;      // the non-empty entries of mActionList
  int mTriggeredEventCount = 0;
  int mTriggeredEventCountTotal = -1;
  int mTriggerPointCount = 0;
  int walking_ = 0;
  bool compact_ = false;  // a slot was emptied under a step
  bool ended_ = false;

 public:
  using EventParameters = engine::Dictionary<std::string, MixedValuePtr>;

  ActSet(std::string cookie, std::shared_ptr<ActSetData> data, std::shared_ptr<PropertiesParameter> para);
  ~ActSet();
  ActSet(const ActSet&) = delete;
  ActSet& operator=(const ActSet&) = delete;

  std::string Cookie;
  bool IsCanceled = false;
  float LiveTime = 0;
  SpeedControlType TimeType() const { return mRefActSetData->SCType; }
  const std::string& ActSetDataName() const { return mRefActSetData->Name; }
  const std::shared_ptr<ActSetData>& Data() const { return mRefActSetData; }
  PropertiesParameter& Para() { return *mPara; }
  const std::shared_ptr<PropertiesParameter>& ParaPtr() const { return mPara; }
  // The live acts in creation order (an entry is null while a removal waits for the step's end).
  const std::vector<std::shared_ptr<Act>>& Acts() const { return mActionList; }

  void Start();
  void Update(const TimeDeltaInfo& step);
  bool ShouldEnded() const;
  // Ends every live act as cancelled.
  void End();
  void Cancel();
  void TriggerEvent(const std::string& eventName, const EventParameters* parameters);
  void SetTriggerEventMaxCount(const std::string& eventName, int newCount);

 private:
  class Walk;
  void RecalcTriggerEvent();
  void RecalcTriggerPoint();
  void CheckActorPointTrigger(float t);
  bool PassedOver(const ActData& actData) const { return IsCanceled && !actData.CreateWhenCanceled; }
  // Creates, appends and starts an act; the result of its Start, or true when none was made.
  bool CreateAndStart(const ActData& actData);
  // Takes the act at i out of the list; during a step the slot stays, empty, until the step ends.
  void Remove(size_t i);
  void EndAct(Act& act);

  std::shared_ptr<ActSetData> mRefActSetData;
  std::shared_ptr<PropertiesParameter> mPara;
  std::vector<std::shared_ptr<Act>> removed_;
  engine::Dictionary<std::string, int> mTriggeredEventCountMap;
  engine::Dictionary<std::string, size_t> mTriggerPointMap;
  std::vector<std::string> mTriggerPointMapKeys;
};

}  // namespace KXW::Act
