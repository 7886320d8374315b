/*
 * Update drives everything once per frame: the shake writes the position first and the tween
 * second, so a position tween wins while both run. A tween is armed by Begin with a mask of parts;
 * Step eases each part and clears its bit at the end, and a frame that finds no bit left finishes
 * the tween. The shake passes from Shaking through Ending to End and then disables itself.
 */
#include "scene/effects/TransformCamera.h"

#include <utility>

#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"

void ShakeCamera::StartShaking(float duration, float range, float speed) {
  mTime = 0.0f;
  mDuration = duration;
  mRange = range;
  mSpeed = speed;
  mCurrentOffset = engine::Vector3::Zero();
  // Needs mRange, so it comes after the assignment above.
  mTargetOffset = GetOffset();
  mEnabled = true;
  mState = ShakeState::Shaking;
}

engine::Vector3 ShakeCamera::GetOffset() const {
  engine::Vector3 v = engine::Random::Shared().OnUnitSphere() * mRange;
  // Flattening shortens the vector, so lengths vary up to the range: direction (0.6, 0.8, 0) at
  // range 2 gives (1.2, 0, 0).
  v.y = 0.0f;
  return v;
}

engine::Vector3 ShakeCamera::Update(const engine::Vector3& currentCameraPos) {
  if (!mEnabled) return currentCameraPos;
  // The offset is back at its target, zero, so this last frame yields the plain position.
  if (mState == ShakeState::End) {
    mEnabled = false;
    return currentCameraPos + mCurrentOffset;
  }
  const float dt = engine::Time::DeltaTime();
  mTime += dt;
  // Time running out cuts the current leg short and turns it towards zero. The way back comes on
  // top of the duration: an offset of 1 at speed 4 takes another 0.25 seconds.
  if (mTime >= mDuration) {
    mTargetOffset = engine::Vector3::Zero();
    mState = ShakeState::Ending;
  }
  mCurrentOffset = engine::Vector3::MoveTowards(mCurrentOffset, mTargetOffset, mSpeed * dt);
  if (mCurrentOffset == mTargetOffset) {
    if (mState == ShakeState::Ending) {
      mState = ShakeState::End;
    } else {
      mTargetOffset = GetOffset();
    }
  }
  return currentCameraPos + mCurrentOffset;
}

namespace {

// Flat at both ends: 0.25 gives 0.15625, 0.5 gives 0.5.
float SmoothStep01(float t) { return t * t * (3.0f - 2.0f * t); }

engine::Vector3 Between(const engine::Vector3& a, const engine::Vector3& b, float s) { return a + (b - a) * s; }

}  // namespace

// Overwrites any running tween; the callers check tweenEnabled first.
void TransformCamera::Begin(int32_t mask, float duration, Action action) {
  m_FinishAction = std::move(action);
  m_Mask = mask;
  m_Duration = duration;
  m_Elapsed = 0.0f;
  tweenEnabled = true;
}

void TransformCamera::MoveToPosition(const engine::Vector3& position, float duration, Action action) {
  if (tweenEnabled) return;
  m_StartPosition = GetTransform()->Position();
  m_EndPosition = position;
  Begin(kPosition, duration, std::move(action));
}

void TransformCamera::MoveToRotation(const engine::Vector3& eulerAngles, float duration, Action action) {
  if (tweenEnabled) return;
  m_StartEulerAngle = GetTransform()->Rotation().EulerAngles();
  m_EndEulerAngle = eulerAngles;
  Begin(kRotation, duration, std::move(action));
}

void TransformCamera::MoveToPositionRotation(const engine::Vector3& position, const engine::Vector3& eulerAngles,
                                             float duration, Action action) {
  if (tweenEnabled) return;
  m_StartPosition = GetTransform()->Position();
  m_EndPosition = position;
  m_StartEulerAngle = GetTransform()->Rotation().EulerAngles();
  m_EndEulerAngle = eulerAngles;
  Begin(kPosition | kRotation, duration, std::move(action));
}

void TransformCamera::TransformToTarget(const engine::Transform* targetTrans, float duration, Action action) {
  // Tested ahead of the running-tween check, so a dead target throws even when the move would be
  // ignored. The target's placement is read once and not followed.
  if (!engine::Object::IsAlive(targetTrans)) throw engine::NullReferenceError("TransformToTarget: no target");
  MoveToPositionRotation(targetTrans->Position(), targetTrans->Rotation().EulerAngles(), duration, std::move(action));
}

void TransformCamera::ShakeCamera(float duration, float range, float speed) {
  // The fixed base of the whole shake: each frame writes this plus an offset, replacing other
  // moves of the object.
  mStartPos = GetTransform()->Position();
  m_Shake.StartShaking(duration, range, speed);
}

template <class Apply>
bool TransformCamera::Step(int32_t bit, Apply&& apply) {
  if (!(m_Mask & bit)) return false;
  float t = 1.0f;
  // An elapsed time equal to the duration still counts as running, with t = 1. The test for a
  // positive duration also prevents division by zero.
  if (m_Duration > 0.0f && m_Elapsed <= m_Duration) {
    t = m_Elapsed / m_Duration;
  } else {
    // The bit goes, yet this call returns true, which holds the finish action back until the next
    // frame.
    m_Mask &= ~bit;
  }
  apply(SmoothStep01(t));
  return true;
}

void TransformCamera::Update() {
  engine::Transform* t = GetTransform();
  if (m_Shake.enabled()) t->SetPosition(m_Shake.Update(mStartPos));
  if (!tweenEnabled) return;
  m_Elapsed += engine::Time::DeltaTime();
  const bool moved =
      Step(kPosition, [&](float s) { t->SetPosition(Between(m_StartPosition, m_EndPosition, s)); });
  // Kept in its own variable: joining both calls with || would skip the rotation whenever the
  // position moved.
  const bool turned = Step(kRotation, [&](float s) {
    t->SetRotation(engine::Quaternion::Euler(Between(m_StartEulerAngle, m_EndEulerAngle, s)));
  });
  if (moved || turned) return;
  // Cleared before the action runs, or a move started from the action would be ignored.
  tweenEnabled = false;
  // By copy: the action may start the next tween.
  if (Action finish = m_FinishAction) finish();
}
