#pragma once
// Feeds a move and a fire direction, as float parameters, to the animation
// controllers of a model's "base" and "gun" parts; the directions are kept
// while disabled and applied again when enabled.
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class ActorMotion : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ActorMotion";

  void SetMoveDirection(float x, float z);
  void SetFireDirection(float x, float z);

  engine::Animator* BaseAnimator() const { return m_BaseAnimator.Get(); }
  engine::Animator* GunAnimator() const { return m_GunAnimator.Get(); }
  const engine::Vector2& MoveDirection() const { return m_MoveDirection; }
  const engine::Vector2& FireDirection() const { return m_FireDirection; }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ActorMotion>(); }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Ref<engine::Animator> m_BaseAnimator;
  engine::Ref<engine::Animator> m_GunAnimator;
  engine::Vector2 m_MoveDirection{0, 1};
  engine::Vector2 m_FireDirection{0, 1};
};
