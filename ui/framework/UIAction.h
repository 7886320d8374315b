#pragma once
// UI actions animate UI objects over time. An action is built, handed with a
// target to the runner (UIActionMgr::RunAction), and stepped once per frame
// until it ends or its target is destroyed. Actions are shared: scripts, the
// runner and composites hold the same objects.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW {

using ActionTarget = engine::Ref<engine::SceneObject>;

// Every destruction and every free of an engine object moves this count (a
// replaced transform is destroyed too). While it stands still, an object seen
// alive is still alive and keeps its transform, so a step need not read it.
[[gnu::always_inline]] inline uint64_t ObjectChanges() { return engine::Object::WakeChanges() + engine::Object::FreedCount(); }

// The fields a step reads begin a cache line of their own, after the ones it
// does not (name, tag, target handle), with room for about 50 bytes of a
// subclass's step state: a timed action's step then touches two lines of it,
// that one and the vtable pointer's. With a thousand running actions the
// lines missed are most of a step's cost.
class UIAction : public std::enable_shared_from_this<UIAction> {
 public:
  virtual ~UIAction() = default;

  // Asks for the lines a step reads, ahead of the step.
  void Prefetch() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&mIsEnd);
  }

  // When paused nothing happens: the action stays unstarted, and subclasses
  // skip their start work too.
  virtual void StartWithTarget(const ActionTarget& target);
  // The base step: false when paused; true while the target lives; a target
  // gone stops the action and gives false. Subclasses step only after true.
  virtual bool Update(float /*dt*/) { return Step(); }
  void Stop() { mIsEnd = true; }
  virtual std::shared_ptr<UIAction> Clone() const;

  bool IsEnd() const { return mIsEnd; }
  bool IsStart() const { return mIsStart; }
  bool GetPause() const { return mPause; }
  void SetPause(bool paused) { mPause = paused; }
  const ActionTarget& GetTarget() const { return mObj; }
  void SetUnScaleTime(bool unscaled) { unScaleTime = unscaled; }
  bool UnScaleTime() const { return unScaleTime; }
  // This frame's unscaled delta on unscaled time, else the scaled one.
  float GetDeltaTime() const;

 protected:
  // The base step, inline: subclasses call it on every frame of every action.
  // The live target, or null when paused or when the target is gone (stopped).
  [[gnu::always_inline]] engine::SceneObject* StepTarget() { return StepTarget(ObjectChanges()); }
  // The same with ObjectChanges() read by the caller.
  [[gnu::always_inline]] engine::SceneObject* StepTarget(uint64_t changes) {
    if (mPause) return nullptr;
    if (seen_ && seenAt_ == changes) return seen_;
    seenAt_ = changes;
    if ((seen_ = mObj.Get())) return seen_;
    Stop();
    return nullptr;
  }
  bool Step() { return StepTarget() != nullptr; }
  // The base start; false when paused (the subclass then does nothing).
  bool StartBase(const ActionTarget& target);
  // Copies name, target, tag, ended and started; never paused or unscaled time.
  void CopyBase(UIAction& to) const;
  template <class T>
  std::shared_ptr<T> CloneBase(std::shared_ptr<T> copy) const {
    CopyBase(*copy);
    return copy;
  }

  ActionTarget mObj;

 public:
  std::string mName;
  int32_t mTag = 0;

 protected:
  alignas(64) bool mIsEnd = false;
  bool mIsStart = false;
  bool mPause = false;
  bool unScaleTime = false;

 private:
  engine::SceneObject* seen_ = nullptr;  // the target as last seen alive, at seenAt_
  uint64_t seenAt_ = 0;
};

// The base of the timed actions: a duration, elapsed time clamped to it,
// linear progress and an exact end. A duration of 0 (or less) ends in the
// first step with progress 1.
class UICostantAction : public UIAction {
 public:
  UICostantAction() = default;
  explicit UICostantAction(float duration) : mDuration(duration) {}
  float GetDuration() const { return mDuration; }
  void SetDuration(float d) { mDuration = d; }
  float CurTime() const { return mCurTime; }
  std::shared_ptr<UIAction> Clone() const override;

 protected:
  // Adds dt to the elapsed time, clamped to the duration; the progress.
  float Advance(float dt) {
    mCurTime += dt;
    if (mCurTime > mDuration) mCurTime = mDuration;
    return mDuration == 0 ? 1.0f : mCurTime / mDuration;
  }
  // Stops when the elapsed time has reached the duration.
  void EndWhenDone() {
    if (mCurTime == mDuration) Stop();
  }
  // One timed step: the base step, the progress written through `write`
  // (with the live target and ObjectChanges() when it takes them), the end.
  template <class F>
  bool TimedStep(float dt, F&& write) {
    const uint64_t changes = ObjectChanges();
    engine::SceneObject* o = StepTarget(changes);
    if (!o) return false;
    if constexpr (std::is_invocable_v<F&, float, engine::SceneObject*, uint64_t>) write(Advance(dt), o, changes);
    else write(Advance(dt));
    EndWhenDone();
    return true;
  }

  // A clone that keeps this action's elapsed time, with the base fields.
  template <class T>
  std::shared_ptr<UIAction> CloneWithTime(std::shared_ptr<T> copy) const {
    copy->mCurTime = mCurTime;
    return CloneBase(copy);
  }

  float mDuration = 0;
  float mCurTime = 0;
};

struct UIActionItem {
  ActionTarget target;
  std::shared_ptr<UIAction> action;
  bool operator==(const UIActionItem& o) const { return target == o.target && action == o.action; }
};

}  // namespace KXW
