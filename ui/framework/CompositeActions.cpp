/*
 * Runs UI actions in order, side by side, repeatedly or tied to another action, and supplies small
 * ones that wait, call back, blend the time scale or set a value at once. The composites pass
 * through UIAction::Update first and do nothing when it returns false. They start children on
 * their own target, mObj, in one update and advance them from a later one, then call Stop when
 * nothing is left. The setters do their work in StartWithTarget and stop there. Clone methods
 * finish through CloneBase or CloneWithTime.
 */
#include "ui/framework/CompositeActions.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/IntervalActions.h"

namespace KXW {
namespace {

// Copies each child, so the new list shares no action object with the old one. The list must hold
// no null entries.
template <class List>
List CloneAll(const List& list) {
  List out;
  out.reserve(list.size());
  for (const auto& a : list) out.push_back(a->Clone());
  return out;
}

// Gives null both for an empty target and for one whose transform is not a RectTransform, so
// callers need a single check.
engine::RectTransform* TargetRect(const ActionTarget& t) {
  return t ? dynamic_cast<engine::RectTransform*>(t->GetTransform()) : nullptr;
}

}  // namespace

bool Sequence::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  if (mActionList.empty()) {
    Stop();
    return true;
  }
  // A copy of the pointer, which keeps the child alive if running it changes the list.
  auto head = mActionList.front();
  if (!head->IsStart()) {
    head->StartWithTarget(mObj);
    return true;
  }
  head->Update(dt);
  if (!head->IsEnd()) return true;
  mActionList.erase(mActionList.begin());
  if (mActionList.empty()) {
    Stop();
    return true;
  }
  // The next child starts in the same update in which the last one ended, but receives its first
  // dt in the following one; time left over is not passed on.
  if (!mActionList.front()->IsStart()) mActionList.front()->StartWithTarget(mObj);
  return true;
}

std::shared_ptr<UIAction> Sequence::Clone() const {
  auto c = std::make_shared<Sequence>();
  // Finished children have been erased, so cloning a sequence that has partly run copies only what
  // remains.
  c->mActionList = CloneAll(mActionList);
  return CloneBase(c);
}

bool Together::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  bool started = false;
  for (const auto& a : mActionList) {
    if (a->IsStart()) continue;
    a->StartWithTarget(mObj);
    started = true;
  }
  // An update that starts any child advances none of them, so children started together also get
  // their first dt together.
  if (started) return true;
  for (const auto& a : mActionList)
    if (!a->IsEnd()) a->Update(dt);
  // Ended children are removed only after the loop, as erasing inside it would break the
  // iteration.
  std::erase_if(mActionList, [](const std::shared_ptr<UIAction>& a) { return a->IsEnd(); });
  if (mActionList.empty()) Stop();
  return true;
}

std::shared_ptr<UIAction> Together::Clone() const {
  auto c = std::make_shared<Together>();
  c->mActionList = CloneAll(mActionList);
  return CloneBase(c);
}

// The backup is cloned before the action has run, so each later round can begin from an unused
// state. It reads mAction because ac has already been moved from, which requires mAction to be
// declared first.
Repeat::Repeat(std::shared_ptr<UIAction> ac, int32_t count)
    : mAction(std::move(ac)), mBackUpsAction(mAction ? mAction->Clone() : nullptr), mCount(count) {}

void Repeat::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (mCount == 0 || !mAction) Stop();
}

bool Repeat::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  if (!mAction) {
    Stop();
    return true;
  }
  if (!mAction->IsStart()) {
    mAction->StartWithTarget(mObj);
    return true;
  }
  mAction->Update(dt);
  if (!mAction->IsEnd()) return true;
  // A count of 2 drops to 1 after the first round, which starts another, and to 0 after the
  // second, which stops. A negative count is never lowered and so repeats without end.
  if (mCount > 0) --mCount;
  if (mCount == 0) {
    Stop();
    return true;
  }
  // The backup itself is never started, only cloned, so it can serve any number of rounds.
  mAction = mBackUpsAction->Clone();
  mAction->StartWithTarget(mObj);
  return true;
}

std::shared_ptr<UIAction> Repeat::Clone() const { return CloneBase(std::make_shared<Repeat>(mAction, mCount)); }

// Only the source is started here. The bound action is merely watched: Update stops the source as
// soon as the bound one has ended.
void BindAction::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (mSrcAction) mSrcAction->StartWithTarget(target);
  if (!mSrcAction || !mBindAction) Stop();
}

bool BindAction::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  if (!mBindAction || mBindAction->IsEnd() || !mSrcAction || mSrcAction->IsEnd()) {
    if (mSrcAction) mSrcAction->Stop();
    Stop();
    return true;
  }
  mSrcAction->Update(dt);
  return true;
}

std::shared_ptr<UIAction> BindAction::Clone() const {
  return CloneBase(std::make_shared<BindAction>(mSrcAction, mBindAction));
}

bool CallFunc::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  Stop();  // first: a failing callback still ends the action
  // The local copy keeps the callback alive during the call, even if the call clears mCallBack.
  if (auto callback = mCallBack) callback->Invoke();
  return true;
}

std::shared_ptr<UIAction> CallFunc::Clone() const {
  auto c = std::make_shared<CallFunc>();
  c->mCallBack = mCallBack;
  return CloneBase(c);
}

bool DelayAction::Update(float dt) {
  // The step is empty because only the passing of time matters.
  return TimedStep(dt, [](float) {});
}

std::shared_ptr<UIAction> DelayAction::Clone() const {
  return CloneWithTime(std::make_shared<DelayAction>(mDuration));
}

std::shared_ptr<UIAction> EmptyAnimation::Clone() const {
  return CloneWithTime(std::make_shared<EmptyAnimation>(mDuration));
}

void TimeScaleTo::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  // Read at the start and not at construction, so the blend begins from the scale in force at that
  // moment.
  mOriginScale = engine::Time::TimeScale();
}

bool TimeScaleTo::Update(float dt) {
  // From an original scale of 1 toward 0, a p of 0.25 sets 0.75. The scale is global and is not
  // put back by this code afterwards.
  return TimedStep(dt, [&](float p) { engine::Time::SetTimeScale(engine::Mathf::Lerp(mOriginScale, mScale, p)); });
}

std::shared_ptr<UIAction> TimeScaleTo::Clone() const {
  auto c = std::make_shared<TimeScaleTo>(mScale, mDuration);
  c->mCurTime = mCurTime;
  c->mOriginScale = mOriginScale;
  return CloneBase(c);
}

void PositionSet::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  // Only x and y are applied. Without a RectTransform it warns and still stops, so a sequence
  // holding it can move on.
  if (auto* rt = TargetRect(target)) rt->anchoredPosition = {mCurPos.x, mCurPos.y};
  else engine::Log::Warning("MoveTo Action Need RectTransform component.");
  Stop();
}

std::shared_ptr<UIAction> PositionSet::Clone() const { return CloneBase(std::make_shared<PositionSet>(mCurPos)); }

void RotateSet::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (auto* rt = TargetRect(target)) rt->SetLocalEulerAngles(mCurRotate);
  else engine::Log::Warning("MoveTo Action Need RectTransform component.");
  Stop();
}

std::shared_ptr<UIAction> RotateSet::Clone() const { return CloneBase(std::make_shared<RotateSet>(mCurRotate)); }

void ScaleSet::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  // Any transform will do here, so there is no cast; an empty target is passed over without a
  // warning.
  if (target) target->GetTransform()->SetLocalScale(mCurScale);
  Stop();
}

std::shared_ptr<UIAction> ScaleSet::Clone() const { return CloneBase(std::make_shared<ScaleSet>(mCurScale)); }

void AlphaSet::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  const ActionGraphic g = ActionGraphic::SpriteFirst(target.Get());
  if (g.Found()) g.SetAlpha(mAlpha);
  else engine::Log::Warning("MoveTo Action Need Text ,Image,RawImage component.");
  // Reached whether or not a graphic was found, so a missing one cannot hold up the action's
  // parent.
  Stop();
}

std::shared_ptr<UIAction> AlphaSet::Clone() const { return CloneBase(std::make_shared<AlphaSet>(mAlpha)); }

}  // namespace KXW
