/*
 * Keeps one process-wide state from which the frame callbacks, first starts and timed calls of
 * behaviours are run. Register puts a behaviour in the active list and, if it has not started yet,
 * in the start queue; RunPendingStarts marks it started, and from then on the Call and Broadcast
 * passes reach it. Unregister leaves a hole instead of shifting entries, so a callback may enable
 * or disable behaviours while a pass walks the list by index. Timed calls sit in a separate list
 * that Unregister does not touch. Nothing here locks, so all of it must run on one thread.
 */
#include "engine/scene/Behaviour.h"

#include <algorithm>

#include "engine/runtime/Errors.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

struct TimedCall {
  Behaviour* owner;
  std::weak_ptr<Object> alive;
  std::string name;
  std::function<void()> call;
  double due;
  float period;  // 0: once
  uint64_t id;
};

struct BehaviourState {
  // Active and enabled behaviours in the order they were enabled; removed
  // entries are null until the list is compacted between passes.
  std::vector<Behaviour*> active;
  size_t removed = 0;
  int iterating = 0;
  std::vector<std::weak_ptr<Object>> pendingStart;
  std::vector<TimedCall> timed;
  uint64_t nextTimedId = 1;
};

BehaviourState& TheBehaviour() {
  // Never destroyed: components kept alive until exit unregister during static destruction.
  static BehaviourState* s = new BehaviourState();
  return *s;
}

}  // namespace

// Declared outside the unnamed namespace, since Behaviour befriends engine::BehaviourList to let
// it reach slot_ and started_.
struct BehaviourList {
  static void Compact() {
    auto& s = TheBehaviour();
    // Moving entries under a running pass would shift the indexes it walks, so holes stay until
    // the outermost pass has ended.
    if (s.iterating > 0 || s.removed == 0) return;
    size_t out = 0;
    for (Behaviour* b : s.active) {
      if (!b) continue;
      // [A, null, B] becomes [A, B] and B's slot goes from 2 to 1. Without this update Unregister
      // would later clear another behaviour's entry.
      b->slot_ = static_cast<int>(out);
      s.active[out++] = b;
    }
    s.active.resize(out);
    s.removed = 0;
  }

  // Calls f on every behaviour that was active and started when the pass began.
  template <class F>
  static void ForEachActive(const char* what, F f) {
    auto& s = TheBehaviour();
    ++s.iterating;
    // The length is fixed here: a behaviour enabled during the pass lands at n or beyond and waits
    // for the next pass, as does one disabled and enabled again before its turn.
    size_t n = s.active.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = s.active[i];
      if (!b || !b->started_) continue;
      Lifecycle::Call(b, what, [&] { f(b); });
    }
    --s.iterating;
    Compact();
  }
};

namespace {
constexpr auto ForEachActive = [](const char* what, auto f) { BehaviourList::ForEachActive(what, f); };
}  // namespace

// Only the enabled flag is carried over. The copy begins unstarted, unqueued, without a slot or
// routines, so it registers and starts on its own.
Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) { behaviour_ = this; }

Behaviour::~Behaviour() {
  Unregister();
  RoutineRunner::OwnerGone(this);
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SceneObject* o = GetSceneObject();
  // Until the component has woken on an object that can wake, only the flag changes.
  if (!o || IsBeingDestroyed() || IsDestroyed() || !o->CanWake() || !awoken_) return;
  if (enabled && !enableCalled_) Lifecycle::Enable(this);
  else if (!enabled && enableCalled_) Lifecycle::Disable(this);
}

bool Behaviour::IsActiveAndEnabled() const { return enabled_ && enableCalled_; }

void Behaviour::Register() {
  auto& s = TheBehaviour();
  if (slot_ >= 0) return;
  slot_ = static_cast<int>(s.active.size());
  s.active.push_back(this);
  if (!started_ && !startQueued_) {
    startQueued_ = true;
    s.pendingStart.push_back(weak_from_this());
  }
}

// Does nothing when not in the list, so the destructor may call it again. With 4 entries, two
// holes are left alone (4 > 4 fails) and the third compacts.
void Behaviour::Unregister() {
  auto& s = TheBehaviour();
  if (slot_ < 0) return;
  s.active[static_cast<size_t>(slot_)] = nullptr;
  slot_ = -1;
  // Compacting is linear in the list: done once the holes are half of it, so
  // objects leaving and coming back (pools) cost the same however many are active.
  if (++s.removed * 2 > s.active.size()) BehaviourList::Compact();
}

std::shared_ptr<RoutineHandle> Behaviour::StartCoroutine(std::shared_ptr<Enumerator> routine) {
  return RoutineRunner::Start(this, std::move(routine));
}

std::shared_ptr<RoutineHandle> Behaviour::StartCoroutine(Routine routine) {
  return RoutineRunner::Start(this, std::make_shared<Routine>(std::move(routine)));
}

void Behaviour::OnDestroying() {
  // The base runs OnDestroy first, so timed calls which that callback schedules are dropped below
  // too.
  Component::OnDestroying();
  RoutineRunner::StopAll(this);
  CancelInvoke();
}

void Behaviour::StopCoroutine(const std::shared_ptr<RoutineHandle>& handle) { RoutineRunner::Stop(this, handle); }
void Behaviour::StopAllCoroutines() { RoutineRunner::StopAll(this); }

void Behaviour::Invoke(std::string name, std::function<void()> call, float delaySeconds) {
  auto& s = TheBehaviour();
  s.timed.push_back({this, weak_from_this(), std::move(name), std::move(call),
                     Time::GameTimeAsDouble() + std::max(0.0f, delaySeconds), 0.0f, s.nextTimedId++});
}

void Behaviour::InvokeRepeating(std::string name, std::function<void()> call, float delaySeconds,
                                float periodSeconds) {
  // Written as a negation so that NaN is refused as well. A period of 0 would read as a single
  // call in RunTimedCalls.
  if (!(periodSeconds > 0.0f)) {
    Log::Error("InvokeRepeating of " + name + " needs a period above 0");
    return;
  }
  auto& s = TheBehaviour();
  s.timed.push_back({this, weak_from_this(), std::move(name), std::move(call),
                     Time::GameTimeAsDouble() + std::max(0.0f, delaySeconds), periodSeconds, s.nextTimedId++});
}

void Behaviour::CancelInvoke() {
  auto& t = TheBehaviour().timed;
  std::erase_if(t, [this](const TimedCall& c) { return c.owner == this; });
}

void Behaviour::CancelInvoke(const std::string& name) {
  auto& t = TheBehaviour().timed;
  std::erase_if(t, [&](const TimedCall& c) { return c.owner == this && c.name == name; });
}

bool Behaviour::IsInvoking() const {
  auto& t = TheBehaviour().timed;
  return std::any_of(t.begin(), t.end(), [this](const TimedCall& c) { return c.owner == this; });
}

bool Behaviour::IsInvoking(const std::string& name) const {
  auto& t = TheBehaviour().timed;
  return std::any_of(t.begin(), t.end(), [&](const TimedCall& c) { return c.owner == this && c.name == name; });
}

void Behaviour::RunPendingStarts() {
  auto& s = TheBehaviour();
  // Starts may enable more behaviours; they start in the same pass.
  for (size_t i = 0; i < s.pendingStart.size(); ++i) {
    auto o = s.pendingStart[i].lock();
    auto* b = static_cast<Behaviour*>(o.get());
    // Cleared even when the start is skipped below: a behaviour disabled before its start must be
    // queued again by its next Register.
    if (b) b->startQueued_ = false;
    if (!b || b->started_ || b->IsDestroyed() || !b->IsActiveAndEnabled()) continue;
    // Set before the call, so that being disabled and enabled inside Start does not queue a second
    // one.
    b->started_ = true;
    Lifecycle::Call(b, "Start", [b] { b->Start(); });
  }
  s.pendingStart.clear();
}

void Behaviour::CallFixedUpdate() {
  ForEachActive("FixedUpdate", [](Behaviour* b) { b->FixedUpdate(); });
}
void Behaviour::CallUpdate() {
  ForEachActive("Update", [](Behaviour* b) { b->Update(); });
}
void Behaviour::CallLateUpdate() {
  ForEachActive("LateUpdate", [](Behaviour* b) { b->LateUpdate(); });
}

void Behaviour::CallDrawDebugShapes() {
  ForEachActive("OnDrawDebugShapes", [](Behaviour* b) { b->OnDrawDebugShapes(); });
}

void Behaviour::CallOnGUI() {
  ForEachActive("OnGUI", [](Behaviour* b) { b->OnGUI(); });
}

void Behaviour::RunTimedCalls(double gameTime) {
  auto& s = TheBehaviour();
  // Calls scheduled during this pass wait for the next one.
  std::vector<uint64_t> due;
  for (const auto& c : s.timed)
    if (c.due <= gameTime) due.push_back(c.id);
  // Calls run in the order they were scheduled, not by due time. Each is looked up again by id on
  // every turn, because a callback may add or cancel calls and so move the entries.
  for (uint64_t id : due) {
    for (;;) {
      auto it = std::find_if(s.timed.begin(), s.timed.end(), [id](const TimedCall& c) { return c.id == id; });
      if (it == s.timed.end()) break;  // cancelled meanwhile
      auto alive = it->alive.lock();
      if (!alive || alive->IsDestroyed()) {
        s.timed.erase(it);
        break;
      }
      // A repeating call catches up within one pass: due at 1.0 with period 0.5 and game time 2.1,
      // it runs for 1.0, 1.5 and 2.0, then stops with due at 2.5.
      if (it->due > gameTime) break;
      Behaviour* owner = it->owner;
      // Copied, and the entry advanced or erased before the call, so that the callback can cancel
      // itself without destroying the function being run.
      std::function<void()> call = it->call;
      if (it->period > 0.0f) it->due += it->period;
      else s.timed.erase(it);
      Lifecycle::Call(owner, "Invoke", call);
    }
  }
}

void Behaviour::BroadcastApplicationPause(bool paused) {
  ForEachActive("OnApplicationPause", [paused](Behaviour* b) { b->OnApplicationPause(paused); });
}
void Behaviour::BroadcastApplicationFocus(bool focused) {
  ForEachActive("OnApplicationFocus", [focused](Behaviour* b) { b->OnApplicationFocus(focused); });
}
void Behaviour::BroadcastApplicationQuit() {
  ForEachActive("OnApplicationQuit", [](Behaviour* b) { b->OnApplicationQuit(); });
}

size_t Behaviour::ActiveCount() { return TheBehaviour().active.size() - TheBehaviour().removed; }

void Behaviour::ResetForTests() {
  auto& s = TheBehaviour();
  // Behaviours may outlive the reset: a stale slot would make Unregister index into the new empty
  // list, and a stale startQueued_ would keep them from being queued again.
  for (Behaviour* b : s.active)
    if (b) b->slot_ = -1;
  for (const auto& w : s.pendingStart)
    if (auto o = w.lock()) static_cast<Behaviour*>(o.get())->startQueued_ = false;
  s = BehaviourState();
}

}  // namespace engine
