/*
 * Finds the two animators once in Awake and writes a stored direction to each as a pair of floats.
 * A setter stores and applies together, and OnEnable repeats the write from the stored values.
 */
#include "act/actor/ActorMotion.h"

#include "core/common/Common.h"

namespace {

// The vector's y carries the direction's z.
void Apply(engine::Animator* a, const char* xName, const char* zName, const engine::Vector2& d) {
  a->SetFloat(xName, d.x);
  a->SetFloat(zName, d.y);
}

}  // namespace

void ActorMotion::Awake() {
  engine::SceneObject* self = GetSceneObject();
  m_BaseAnimator = engine::Ref<engine::Animator>(KXW::Common::FindComponentInObjChild<engine::Animator>(self, "base", true));
  m_GunAnimator = engine::Ref<engine::Animator>(KXW::Common::FindComponentInObjChild<engine::Animator>(self, "gun", false));
  m_MoveDirection = {0, 1};
  m_FireDirection = {0, 1};
}

void ActorMotion::OnEnable() {
  if (auto* base = m_BaseAnimator.Get()) Apply(base, "move_dir_x", "move_dir_z", m_MoveDirection);
  if (auto* gun = m_GunAnimator.Get()) Apply(gun, "fire_dir_x", "fire_dir_z", m_FireDirection);
}

void ActorMotion::SetMoveDirection(float x, float z) {
  auto* base = m_BaseAnimator.Get();
  // Without an animator the direction is not stored either, so a call before Awake has no later
  // effect.
  if (!base) return;
  m_MoveDirection = {x, z};
  Apply(base, "move_dir_x", "move_dir_z", m_MoveDirection);
}

void ActorMotion::SetFireDirection(float x, float z) {
  auto* gun = m_GunAnimator.Get();
  if (!gun) return;
  m_FireDirection = {x, z};
  Apply(gun, "fire_dir_x", "fire_dir_z", m_FireDirection);
}
