#pragma once
// Camera tweens and shake: TransformCamera moves and turns its object along a
// smooth-step curve to an end placement and then calls a finish action, and
// shakes it; ShakeCamera is the state behind the shake, a chain of straight
// moves at constant speed between random horizontal offsets, then back to zero.
#include <cstdint>
#include <functional>

#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Transform;
}  // namespace engine

enum class ShakeState : int32_t { Shaking = 0, Ending = 1, End = 2 };

class ShakeCamera {
 public:
  float mTime = 0.0f;
  float mDuration = 0.0f;
  float mSpeed = 0.0f;
  float mRange = 0.0f;
  engine::Vector3 mCurrentOffset;
  engine::Vector3 mTargetOffset;
  ShakeState mState = ShakeState::End;
  bool mEnabled = false;

  bool enabled() const { return mEnabled; }
  // Restarts from a zero offset in any state.
  void StartShaking(float duration, float range, float speed);
  // A random horizontal offset no longer than the range.
  engine::Vector3 GetOffset() const;
  // One frame of the shake: the position plus the current offset.
  engine::Vector3 Update(const engine::Vector3& currentCameraPos);
};

class TransformCamera : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "TransformCamera";
  static constexpr int32_t kPosition = 1;
  static constexpr int32_t kRotation = 2;
  using Action = std::function<void()>;

  // A tween runs (scripts see it as `enabled`; the component's own enabled state is apart).
  bool tweenEnabled = false;
  int32_t m_Mask = 0;  // parts still running
  float m_Elapsed = 0.0f;
  float m_Duration = 0.0f;
  engine::Vector3 m_StartPosition, m_EndPosition;
  engine::Vector3 m_StartEulerAngle, m_EndEulerAngle;
  Action m_FinishAction;
  ::ShakeCamera m_Shake;
  engine::Vector3 mStartPos;

  // Each is ignored while a tween runs. A duration of 0 or less puts the end
  // values on at the first step.
  void MoveToPosition(const engine::Vector3& position, float duration, Action action);
  void MoveToRotation(const engine::Vector3& eulerAngles, float duration, Action action);
  void MoveToPositionRotation(const engine::Vector3& position, const engine::Vector3& eulerAngles, float duration,
                              Action action);
  void TransformToTarget(const engine::Transform* targetTrans, float duration, Action action);
  void ShakeCamera(float duration, float range, float speed);

  // The shake, then the tween; the finish action runs the frame after the end values.
  void Update() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TransformCamera>(); }

 private:
  void Begin(int32_t mask, float duration, Action action);
  // One part's step: false when its bit is clear.
  template <class Apply>
  bool Step(int32_t bit, Apply&& apply);
};
