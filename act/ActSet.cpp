/*
 * Runs one act set: Update steps the live acts, advances the live time and creates acts whose time
 * or point has come, while TriggerEvent creates those waiting for an event. Start has to come
 * first, as it fills the point cursors and event totals that creation and ShouldEnded rely on. An
 * act's calls may come back and cancel or end the set, so ended_ is checked again after them.
 * Under a Walk, list positions stay fixed until the outermost one closes.
 */
#include "act/ActSet.h"

#include "act/ActMgr.h"
#include "act/ActTrace.h"
#include "core/log/D.h"
#include "engine/text/Format.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

namespace KXW::Act {

// The record being created right now supplies the cancel flag and class name; without one the act
// keeps its defaults.
Act::Act(ActSet& set, PropertiesParameter& para) : BindActionSet(&set) {
  if (const ActData* data = para.CurrentRefActData) {
    StopWhenCancel = data->StopWhenCancel;
    nodeType_ = data->NodeType;
  }
}

// Marks a step of the act list; when the outermost ends, emptied slots go and removed acts die.
class ActSet::Walk {
 public:
  explicit Walk(ActSet& set) : set_(set) { ++set_.walking_; }
  ~Walk() {
    // Only the outermost walk tidies up. If an act's Update calls End, walking_ goes from 1 to 2
    // and back to 1, so the act stays alive in removed_ until Update's own walk brings the count
    // to 0.
    if (--set_.walking_ > 0 || !set_.compact_) return;
    set_.compact_ = false;
    std::erase(set_.mActionList, nullptr);
    set_.removed_.clear();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

 private:
  ActSet& set_;
};

namespace {

void TraceAct(const ActSet& set, const Act& act, const char* what) {
  if (!ActTrace::Enabled) return;
  std::string line = "act ";
  line += what;
  line += ": ";
  line += act.NodeType();
  line += " of ";
  line += set.ActSetDataName();
  line += " (";
  line += set.Cookie;
  line += ") at live time ";
  line += engine::text::Format("{0:F2}", set.LiveTime);
  ActTrace::Record(std::move(line));
}

}  // namespace

// timeCount_ is declared before mRefActSetData and so is initialised first, while data still holds
// the set; after the move it would read a null pointer.
ActSet::ActSet(std::string cookie, std::shared_ptr<ActSetData> data, std::shared_ptr<PropertiesParameter> para)
    : timeCount_(data->ActDataListTime.size()),
      Cookie(std::move(cookie)),
      mRefActSetData(std::move(data)),
      mPara(std::move(para)) {}

ActSet::~ActSet() = default;

void ActSet::Start() {
  mNextCreateIndex = 0;
  RecalcTriggerEvent();
  RecalcTriggerPoint();
}

void ActSet::EndAct(Act& act) {
  act.End(true);
  act.IsEnded = true;
  TraceAct(*this, act, "ended");
}

void ActSet::Remove(size_t i) {
  // Moving the pointer out leaves a null slot, which the loops skip, and keeps the act alive
  // through DestroyAct.
  std::shared_ptr<Act> act = std::move(mActionList[i]);
  --liveActs_;
  ActMgr::DestroyAct(act.get());
  if (walking_ > 0) {
    compact_ = true;
    removed_.push_back(std::move(act));
  } else {
    mActionList.erase(mActionList.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool ActSet::CreateAndStart(const ActData& actData) {
  std::shared_ptr<Act> act = ActMgr::CreateAct(this, &actData, mPara.get());
  if (!act) return true;
  // The act is listed before its Start runs, so an End called from inside Start finds it.
  // IsStarted is still false then, so it is removed without its own End being called.
  mActionList.push_back(act);
  ++liveActs_;
  TraceAct(*this, *act, "created");
  const bool finished = act->Start();
  act->IsStarted = true;
  return finished;
}

void ActSet::Update(const TimeDeltaInfo& step) {
  if (ended_) return;
  Walk walk(*this);
  // The list only grows under the walk (removals empty their slot), so the indexes below stay valid.
  for (size_t i = mActionList.size(); i-- > 0;) {
    Act* act = mActionList[i].get();
    if (!act) continue;
    // An act is ended one step after it reports being finished: its Update returns true in one
    // step, and the next step calls End(false) and removes it.
    if (act->IsFinished && !act->IsEnded) {
      act->End(false);
      act->IsEnded = true;
      TraceAct(*this, *act, "ended");
      Remove(i);
    } else {
      act->IsFinished = act->Update(step);
    }
  }
  if (ended_) return;
  LiveTime += step.DeltaTime;
  // At most one time act is made per step, so three acts with start 0 need three steps. The
  // comparison is strict: an act at 1.0 waits until the live time is past 1.0.
  if (mNextCreateIndex < timeCount_ && mNextCreateIndex < mRefActSetData->ActDataListTime.size() &&
      LiveTime > mRefActSetData->ActDataListTime[mNextCreateIndex]->StartTime) {
    const ActData& actData = *mRefActSetData->ActDataListTime[mNextCreateIndex];
    // The index moves on before the checks, so a skipped act never gets a second chance: with
    // HideZoom 5, a zoom of 6 at this moment drops it.
    ++mNextCreateIndex;
    const bool hidden = actData.HideZoom > 0 && Map::MapMgr::GetZoom() > actData.HideZoom;
    if (!PassedOver(actData) && !hidden) {
      const size_t at = mActionList.size();
      const bool finished = CreateAndStart(actData);
      // The slot is missing when no act was made and empty when the act was removed during its own
      // Start.
      if (at < mActionList.size() && mActionList[at]) mActionList[at]->IsFinished = finished;
    }
  }
  if (!ended_) CheckActorPointTrigger(LiveTime);
}

void ActSet::CheckActorPointTrigger(float t) {
  if (mTriggerPointCount < 1) return;
  for (const std::string& point : mTriggerPointMapKeys) {
    const auto* list = mRefActSetData->ActDataListPoint.Find(point);
    size_t* index = mTriggerPointMap.Find(point);
    if (!list || !index) continue;
    while (*index < list->size()) {
      const ActData& actData = *(*list)[*index];
      const float startTime = mPara->GetProperty<float>(&actData, "start_time", 0.0f);
      // With the point at 1.0 and an offset of 0.25, the act is due once t reaches 1.25. The list
      // is sorted by offset, so the first act not yet due ends this point's turn.
      if (t - startTime < actData.StartPointOffset) break;
      --mTriggerPointCount;
      ++*index;
      if (!PassedOver(actData)) CreateAndStart(actData);
      if (ended_) return;
    }
  }
}

void ActSet::TriggerEvent(const std::string& eventName, const EventParameters* parameters) {
  const auto* list = mRefActSetData->ActDataListEvent.Find(eventName);
  if (!list || ended_) return;
  if (parameters)
    for (const auto& [name, value] : *parameters) mPara->ExternalParameter.Set(name, value);
  Walk walk(*this);
  for (const auto& actData : *list) {
    // Counts acts, not events: an event with two acts adds 2. Passed-over acts count as well, so a
    // cancelled set can still reach its total.
    ++mTriggeredEventCount;
    if (!PassedOver(*actData)) CreateAndStart(*actData);
    if (ended_) return;
  }
}

// The count does not stop TriggerEvent; it only feeds the total that ShouldEnded waits for.
void ActSet::SetTriggerEventMaxCount(const std::string& eventName, int newCount) {
  if (!mRefActSetData->ActDataListEvent.ContainsKey(eventName)) {
    D::Warning("不存在的TriggerEventName, AS = {0}, Event = {1}", ActSetDataName(), eventName);
    return;
  }
  mTriggeredEventCountMap.Set(eventName, newCount);
  RecalcTriggerEvent();
}

// One event without a count makes the total -1, which holds ShouldEnded at false. Counts of 2 and
// 3 give 5, and a set without events gives 0.
void ActSet::RecalcTriggerEvent() {
  mTriggeredEventCountTotal = 0;
  for (const auto& eventName : mRefActSetData->ActDataListEvent.Keys()) {
    const int* count = mTriggeredEventCountMap.Find(eventName);
    if (!count) {
      mTriggeredEventCountMap.Set(eventName, -1);
      mTriggeredEventCountTotal = -1;
      return;
    }
    // An entry of -1 (unknown) leaves the total unknown.
    if (*count < 0) {
      mTriggeredEventCountTotal = -1;
      return;
    }
    mTriggeredEventCountTotal += *count;
  }
}

void ActSet::RecalcTriggerPoint() {
  mTriggerPointCount = 0;
  mTriggerPointMap.Clear();
  mTriggerPointMapKeys.clear();
  for (const auto& [point, list] : mRefActSetData->ActDataListPoint) {
    mTriggerPointMap.Set(point, 0);
    mTriggerPointCount += static_cast<int>(list.size());
    mTriggerPointMapKeys.push_back(point);
  }
}

bool ActSet::ShouldEnded() const {
  return mNextCreateIndex >= timeCount_ && mTriggeredEventCountTotal != -1 &&
         mTriggeredEventCount >= mTriggeredEventCountTotal && mTriggerPointCount < 1 && liveActs_ == 0;
}

void ActSet::End() {
  // Set before any act is ended, so an Update or TriggerEvent called from an ending act returns at
  // once and creates nothing.
  ended_ = true;
  compact_ = true;
  Walk walk(*this);
  for (size_t i = 0; i < mActionList.size(); ++i) {
    Act* act = mActionList[i].get();
    if (!act) continue;
    if (act->IsStarted && !act->IsEnded) EndAct(*act);
    ActMgr::DestroyAct(act);
    --liveActs_;
    removed_.push_back(std::move(mActionList[i]));
  }
}

void ActSet::Cancel() {
  // Set first, so that PassedOver already filters acts that come due while the others are being
  // ended.
  IsCanceled = true;
  Walk walk(*this);
  for (size_t i = mActionList.size(); i-- > 0;) {
    Act* act = mActionList[i].get();
    if (!act || !act->StopWhenCancel) continue;
    if (act->IsStarted && !act->IsEnded) EndAct(*act);
    Remove(i);
  }
}

}  // namespace KXW::Act
