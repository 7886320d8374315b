/*
 * Turns two kinds of raw input into lists of touches with a state and a position history.
 * DeviceTouchInput follows engine touches by finger id, while InputSimulator lets mouse buttons 0
 * to 2 act as fingers and carries the wheel on touch 2. Both take their data through
 * ActionTouchState, called by a handler registered with InputMgr or directly. In both, a released
 * touch stays listed until the next round, so that readers get to see its Release state.
 */
#include "map/camera/input/Touch.h"

#include <algorithm>

#include "engine/runtime/Time.h"
#include "ui/framework/InputMgr.h"

// ---- TouchHistory ----

bool TouchHistory::AddPoint(const engine::Vector2& pt) {
  if (IsUnset(mStartPosition)) mStartPosition = pt;
  if (IsUnset(mPrevious) || (pt - mPrevious).SqrMagnitude() > mMinDistance * mMinDistance) {
    mPrevious = IsUnset(mPrevious) ? pt : mCurrent;
    mCurrent = pt;
    return true;
  }
  mPrevious = pt;
  mCurrent = pt;
  return false;
}

// With a direction, returns only the part of the movement along it: a delta of (3, 4) along (2, 0)
// gives (3, 0).
engine::Vector2 TouchHistory::GetDelta(const engine::Vector2& alongDir) const {
  const engine::Vector2 d = mCurrent - mPrevious;
  if (IsUnset(alongDir)) return d;
  const engine::Vector2 n = alongDir.Normalized();
  return n * engine::Vector2::Dot(d, n);
}

void TouchHistory::Clear() {
  mPrevious = mCurrent = mStartPosition = engine::Vector2(0, 0);
}

// ---- device touches ----

void DeviceTouch::Reset() {
  mFingerID = -1;
  mHistory.Clear();
  debugFlagIsSet = false;
}

// The touch stays owned by mTouchies, so the pointer must not be kept beyond the next
// ActionTouchState, which may erase it.
ITouch* DeviceTouchInput::GetTouch(int index) {
  return index >= 0 && index < touchCount() ? mTouchies[static_cast<size_t>(index)].get() : nullptr;
}

void DeviceTouchInput::RegisterTouch() {
  // The handler holds this, so the registration must not outlive the object.
  KXW::InputMgr::RegisterMultiPointTouch(kHandlerId,
                                         [this](const std::vector<engine::Touch>& t) { return ActionTouchState(t); });
}

void DeviceTouchInput::UnRegisterTouch() { KXW::InputMgr::UnRegisterMultiPointTouch(kHandlerId); }

DeviceTouch* DeviceTouchInput::FindTouch(int32_t fingerID) {
  for (auto& t : mTouchies)
    if (t->fingerId() == fingerID) return t.get();
  return nullptr;
}

bool DeviceTouchInput::ActionTouchState(const std::vector<engine::Touch>& touches) {
  // Erasing comes before the flags are cleared, or each touch would be dropped at once. A touch
  // that this call does not report keeps its last state, stays not alive and is erased by the next
  // call.
  std::erase_if(mTouchies, [](const std::unique_ptr<DeviceTouch>& t) { return !t->alive(); });
  for (auto& t : mTouchies) t->SetAlive(false);
  for (const engine::Touch& et : touches) {
    using engine::TouchPhase;
    if (et.phase == TouchPhase::Began) {
      auto t = std::make_unique<DeviceTouch>(et);
      t->SetState(TouchState::Touch);
      t->SetAlive(true);
      t->AddPosition(et.position);
      AddTouch(std::move(t));
      continue;
    }
    DeviceTouch* t = FindTouch(et.fingerId);
    // A finger whose Began was not seen has no entry, and its later phases are ignored.
    if (!t) continue;
    const bool ended = et.phase == TouchPhase::Ended || et.phase == TouchPhase::Canceled;
    t->SetState(ended ? TouchState::Release : TouchState::Touching);
    t->SetAlive(!ended);
    t->AddPosition(et.position);
  }
  return false;
}

// ---- the simulator ----

void TouchSimulator::SetValueUpdateTime(float time) {
  // A last time of 0 means no value yet, so the first update after a Reset gives a delta of 0
  // rather than the whole game time.
  mDeltaTime = mLastValueSetTime == 0.0f ? 0.0f : time - mLastValueSetTime;
  mLastValueSetTime = time;
}

void TouchSimulator::Reset() {
  mHistory.Clear();
  mLastValueSetTime = 0.0f;
  debugFlagIsSet = false;
}

InputSimulator::InputSimulator() {
  for (int i = 0; i < 3; ++i) mTouches[static_cast<size_t>(i)] = std::make_unique<TouchSimulator>(i);
}

ITouch* InputSimulator::GetTouch(int index) {
  return index >= 0 && index < touchCount() ? mValidTouches[static_cast<size_t>(index)] : nullptr;
}

void InputSimulator::RegisterTouch() {
  KXW::InputMgr::ResisterMouseWheel(kHandlerId, [this](const engine::Vector3& p, const engine::Vector2& d, int id,
                                                       int state) { return ActionTouchState(p, d, id, state); });
}

void InputSimulator::UnRegisterTouch() { KXW::InputMgr::UnResisterMouseWheel(kHandlerId); }

bool InputSimulator::ActionTouchState(const engine::Vector3& mousePosition, const engine::Vector2& mouseDelta,
                                      int32_t fingerID, int32_t touchState) {
  if (fingerID < 0 || fingerID > 2) return false;
  // Id 0 opens a round: it drops the touches that ended in the last one and empties the valid
  // list. Ids 1 and 2 must follow it, or their entries would be cleared again.
  if (fingerID == 0) RemovePendingTouches();
  TouchSimulator& t = touch(fingerID);
  const engine::Vector2 pos(mousePosition.x, mousePosition.y);
  if (touchState == 3) {
    t.SetState(TouchState::Release);
    mPendingTouches.push_back(fingerID);
  } else if (touchState == 2) {
    // Holding does not set active, so a button whose press was not seen stays out of the valid
    // list.
    t.SetState(TouchState::Touching);
  } else if (touchState == 1) {
    t.SetState(TouchState::Touch);
    t.active = true;
  }
  if (touchState >= 1 && touchState <= 3) {
    t.SetValueUpdateTime(engine::Time::GameTime());
    t.AddPosition(pos, t.state());
  }
  // A wheel step activates touch 2 without any button and lasts one round. The search keeps id 2
  // from being listed twice when the button is released in the same call.
  if (fingerID == 2 && mouseDelta.y != 0.0f) {
    t.active = true;
    t.SetScrollDelta(mouseDelta);
    t.AddPosition(pos, t.state());
    if (std::find(mPendingTouches.begin(), mPendingTouches.end(), 2) == mPendingTouches.end())
      mPendingTouches.push_back(2);
  }
  if (t.active) mValidTouches.push_back(&t);
  return false;
}

void InputSimulator::RemovePendingTouches() {
  for (int32_t id : mPendingTouches) {
    touch(id).Reset();
    touch(id).active = false;
  }
  mPendingTouches.clear();
  mValidTouches.clear();
  // TouchSimulator::Reset leaves the scroll delta alone, so it is cleared here; otherwise an old
  // wheel step would still mark the next release of button 2.
  touch(2).SetScrollDelta(engine::Vector2(0, 0));
}

void InputSimulator::FeedMouse() {
  using engine::Input;
  const engine::Vector3 pos = Input::MousePosition();
  for (int id = 0; id < 3; ++id) {
    int state = 0;
    // Press and release are tested before the held state, so a frame that reports an edge together
    // with held counts as the edge.
    if (Input::GetMouseButtonDown(id)) {
      state = 1;
    } else if (Input::GetMouseButtonUp(id)) {
      state = 3;
    } else if (Input::GetMouseButton(id)) {
      state = 2;
    }
    ActionTouchState(pos, id == 2 ? Input::MouseScrollDelta() : engine::Vector2(0, 0), id, state);
  }
}
