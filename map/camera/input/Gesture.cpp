/*
 * Recognises taps and long taps from a frame's touch list and reports them to keyed listeners.
 * GestureManager::Update walks the groups, tap before long tap, and stops at the first one that
 * fires, so later groups are not updated in that pass. A recognised gesture goes from Invalid
 * through Starting, Running and Ending back to Invalid, and firing one cancels the other if it is
 * in progress. Both gestures and their listeners live in one static State, and the long tap adds
 * the frame's DeltaTime at each update, so Update belongs in the frame loop once per frame.
 */
#include "map/camera/input/Gesture.h"

#include <algorithm>

#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "ui/framework/UIMgr.h"
#include "ui/widgets/controls/KXWImage.h"

namespace {

constexpr float kLongTapDriftSqr = 10.0f;  // about 3.2 pixels

ITouch* SingleTouch(const std::vector<ITouch*>& touches) { return touches.size() == 1 ? touches[0] : nullptr; }

}  // namespace

// The press point is stored in the Touch frame, but only the release frame decides. The distance
// limit is compared in squares and is inclusive.
bool OneFingerTapGesture::Update(const std::vector<ITouch*>& touches) {
  ITouch* t = SingleTouch(touches);
  if (!t) return false;
  if (t->state() == TouchState::Touch) mPressedPosition = t->history().current();
  // A wheel step can arrive as a released touch too; its non-zero scroll delta keeps it from
  // counting as a tap.
  if (t->state() != TouchState::Release || t->scrollDelta().SqrMagnitude() >= 1e-10f) return false;
  bool allowed = !t->isMoved();
  if (allowed) {
    if (auto* mask = engine::SceneObject::FindFirstOfType<KXW::UI::KXWUIMaskLayer>()) allowed = !mask->BlockClick();
  }
  mReleasedPosition = t->history().current();
  return allowed && (mReleasedPosition - mPressedPosition).SqrMagnitude() <= KXW::UIMgr::ClickErrorRangeSqr;
}

// Time builds up over the Touching frames even while the finger is too far from the press point,
// so the gesture fires in the first later frame that is back in range. With frames of 1/16 s, the
// sixteenth Touching frame reaches LONG_TAP_TIME.
bool LongTapGesture::Update(const std::vector<ITouch*>& touches) {
  ITouch* t = SingleTouch(touches);
  if (!t) return false;
  if (t->state() == TouchState::Touch) {
    m_PressedPosition = t->history().current();
    worldPosition = KXW::Map::MapMgr::ConvertScreenPositionToWorldPosition(m_PressedPosition);
    m_Triggered = false;
    m_Counter = 0.0f;
    return false;
  }
  if (t->state() == TouchState::Touching && !m_Triggered) {
    m_Counter += engine::Time::DeltaTime();
    if (m_Counter >= LONG_TAP_TIME && (m_PressedPosition - t->history().current()).SqrMagnitude() < kLongTapDriftSqr) {
      // Only a new press clears this flag. ResetGesture calls the empty base Reset, so a finger
      // that stays down does not fire again.
      m_Triggered = true;
      return true;
    }
  }
  return false;
}

// ---- groups ----

void GestureManager::GestureGroup::AddGestureCallback(GestureType type, GestureCallback callback) {
  std::vector<GestureCallback>* list = GetGestureCallbacks(type);
  if (!list) return;
  if (std::none_of(list->begin(), list->end(), [&](const GestureCallback& c) { return c.key == callback.key; }))
    list->push_back(std::move(callback));
  mEmpty = false;
}

void GestureManager::GestureGroup::RemoveGestureCallback(GestureType type, const engine::EventKey& key) {
  std::vector<GestureCallback>* list = GetGestureCallbacks(type);
  if (!list) return;
  std::erase_if(*list, [&](const GestureCallback& c) { return c.key == key; });
  mEmpty = std::all_of(gestureCallbacks.begin(), gestureCallbacks.end(),
                       [](const auto& entry) { return entry.second.empty(); });
}

std::vector<GestureCallback>* GestureManager::GestureGroup::GetGestureCallbacks(GestureType type) {
  // With operator[] a foreign type would gain a list here, and GetGestureGroup would then match
  // this group for it.
  auto it = gestureCallbacks.find(type);
  return it == gestureCallbacks.end() ? nullptr : &it->second;
}

// ---- the manager ----

struct GestureManager::State {
  std::vector<GestureGroup> groups{GestureGroup(GestureType::kOneFingerTap), GestureGroup(GestureType::LongTap)};
  OneFingerTapGesture tap;
  LongTapGesture longTap;
};

GestureManager::State& GestureManager::state() {
  static State s;
  return s;
}

Gesture* GestureManager::GetGesture(GestureType type) {
  switch (type) {
    case GestureType::kOneFingerTap: return &state().tap;
    case GestureType::LongTap: return &state().longTap;
  }
  return nullptr;
}

GestureManager::GestureGroup* GestureManager::GetGestureGroup(GestureType type) {
  for (GestureGroup& g : state().groups)
    if (g.gestureCallbacks.contains(type)) return &g;
  return nullptr;
}

std::vector<GestureCallback>* GestureManager::GetGestureCallbacks(GestureType type) {
  GestureGroup* g = GetGestureGroup(type);
  return g ? g->GetGestureCallbacks(type) : nullptr;
}

void GestureManager::RegisterGestureListener(GestureType type, GestureCallback callback) {
  if (GestureGroup* g = GetGestureGroup(type)) g->AddGestureCallback(type, std::move(callback));
}

void GestureManager::UnregisterGestureListener(GestureType type, const engine::EventKey& key) {
  if (GestureGroup* g = GetGestureGroup(type)) g->RemoveGestureCallback(type, key);
}

void GestureManager::Update(const std::vector<ITouch*>& touches) {
  for (GestureGroup& group : state().groups) {
    if (group.HasListener() && UpdateGestureGroup(group, touches)) return;
  }
}

bool GestureManager::UpdateGestureGroup(GestureGroup& group, const std::vector<ITouch*>& touches) {
  for (auto& [type, callbacks] : group.gestureCallbacks) {
    Gesture& g = *GetGesture(type);
    // Ending is reported one pass after it was set, without calling Update. A tap recognised in
    // pass 1 reports Starting, pass 2 turns Running into Ending silently, and pass 3 reports
    // Ending and resets.
    if (g.state == GestureState::Ending) return Fire(g, group, callbacks);
    if (g.Update(touches)) {
      if (g.state == GestureState::Invalid) g.state = GestureState::Starting;
      return Fire(g, group, callbacks);
    }
    if (g.state == GestureState::Running) {
      g.state = GestureState::Ending;
    } else {
      // Also runs in each pass where a long tap is still counting, so a Reset override that
      // cleared m_Counter would stop the time from building up.
      ResetGesture(g);
    }
  }
  return false;
}

// The state moves on after the listeners have run, so they still see Starting or Ending. It moves
// on when one throws as well, but then the remaining listeners and the cancelling are skipped.
bool GestureManager::Fire(Gesture& g, GestureGroup& group, const std::vector<GestureCallback>& callbacks) {
  // Over a copy: a callback may register or unregister listeners.
  const std::vector<GestureCallback> snapshot = callbacks;
  auto advance = [&g] {
    if (g.state == GestureState::Starting) {
      g.state = GestureState::Running;
    } else if (g.state == GestureState::Ending) {
      ResetGesture(g);
    }
  };
  try {
    for (const GestureCallback& c : snapshot)
      if (c.fn) c.fn(&g);
  } catch (...) {
    advance();
    throw;
  }
  advance();
  CancelOtherGestures(g, group);
  return true;
}

void GestureManager::ResetGesture(Gesture& g) {
  g.state = GestureState::Invalid;
  g.Reset();
}

// Goes over both types rather than the group, because each group holds a single type. Listeners
// see Cancelled before the reset to Invalid; a gesture already in Ending is cancelled too, so its
// Ending call is dropped.
void GestureManager::CancelOtherGestures(Gesture& g, GestureGroup&) {
  for (GestureType type : {GestureType::kOneFingerTap, GestureType::LongTap}) {
    Gesture& h = *GetGesture(type);
    if (&h == &g || h.state == GestureState::Invalid) continue;
    std::vector<GestureCallback>* list = GetGestureCallbacks(type);
    if (!list) continue;
    h.state = GestureState::Cancelled;
    const std::vector<GestureCallback> snapshot = *list;
    for (const GestureCallback& c : snapshot)
      if (c.fn) c.fn(&h);
    ResetGesture(h);
  }
}

void GestureManager::ResetForTests() { state() = State(); }
