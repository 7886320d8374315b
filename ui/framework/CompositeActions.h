#pragma once
// Actions that arrange other actions in time (sequence, group, repeat, bind),
// call back, wait, move the time scale, or write one value at start. Children
// are stepped by their parent with its delta time and started on its target.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "ui/framework/UIAction.h"

namespace KXW {

class Sequence : public UIAction {
 public:
  void AddAction(std::shared_ptr<UIAction> ac) { mActionList.push_back(std::move(ac)); }
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;
  size_t Remaining() const { return mActionList.size(); }

 private:
  std::vector<std::shared_ptr<UIAction>> mActionList;  // still to play, head first
};

class Together : public UIAction {
 public:
  void AddAction(std::shared_ptr<UIAction> ac) { mActionList.push_back(std::move(ac)); }
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  std::vector<std::shared_ptr<UIAction>> mActionList;  // still running
};

// A count below 0 repeats forever; 0 ends at the start.
class Repeat : public UIAction {
 public:
  Repeat(std::shared_ptr<UIAction> ac, int32_t count);
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  std::shared_ptr<UIAction> mAction, mBackUpsAction;
  int32_t mCount;
};

// Runs the source action for as long as the bound action lives.
class BindAction : public UIAction {
 public:
  BindAction(std::shared_ptr<UIAction> SrcAc, std::shared_ptr<UIAction> tarAc)
      : mBindAction(std::move(tarAc)), mSrcAction(std::move(SrcAc)) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  std::shared_ptr<UIAction> mBindAction, mSrcAction;
};

class CallFunc : public UIAction {
 public:
  using CallFuncEvent = engine::Event<>;
  CallFunc() : mCallBack(std::make_shared<CallFuncEvent>()) {}
  explicit CallFunc(std::function<void()> call) : CallFunc() { mCallBack->Add(std::move(call)); }
  // Shared by clones; clearing it (null) leaves nothing to call.
  std::shared_ptr<CallFuncEvent> mCallBack;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;
};

class DelayAction : public UICostantAction {
 public:
  explicit DelayAction(float time) : UICostantAction(time) {}
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;
};

class EmptyAnimation : public DelayAction {
 public:
  using DelayAction::DelayAction;
  std::shared_ptr<UIAction> Clone() const override;
};

class TimeScaleTo : public UICostantAction {
 public:
  TimeScaleTo(float scale, float time) : UICostantAction(time), mScale(scale) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  float mScale, mOriginScale = 1;
};

class PositionSet : public UIAction {
 public:
  explicit PositionSet(const engine::Vector3& pos) : mCurPos(pos) {}
  explicit PositionSet(const engine::Vector2& pos) : mCurPos(pos.x, pos.y, 0) {}
  void StartWithTarget(const ActionTarget& target) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mCurPos;
};

class RotateSet : public UIAction {
 public:
  explicit RotateSet(const engine::Vector3& rotate) : mCurRotate(rotate) {}
  void StartWithTarget(const ActionTarget& target) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mCurRotate;
};

class ScaleSet : public UIAction {
 public:
  explicit ScaleSet(const engine::Vector3& scale) : mCurScale(scale) {}
  void StartWithTarget(const ActionTarget& target) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mCurScale;
};

class AlphaSet : public UIAction {
 public:
  explicit AlphaSet(float alpha) : mAlpha(alpha) {}
  void StartWithTarget(const ActionTarget& target) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  float mAlpha;
};

}  // namespace KXW
