/*
 * Drives a person's animator: each IK pass copies the target transforms into the animator's goals,
 * and Dead swaps the person for a short-lived copy. Start fetches the animator that the other
 * methods use; without one, the IK pass, PlayAnimation and the immediate look-at do nothing. The
 * rider's Start runs the shared one first and then disarms the physics parts below it.
 */
#include "chase/vehicles/Riders.h"

#include "engine/input/Input.h"
#include "engine/runtime/Application.h"
#include "engine/scene/SceneObject.h"

using engine::AvatarIKGoal;

void PersonAnimation::Start() {
  myAnimator = GetComponent<engine::Animator>();
  if (engine::Animator* a = myAnimator.Get()) a->SetLayerWeight(2, 0.0f);
}

void PersonAnimation::Update() {
  // A player's hardware keyboard must not kill or swing: the keys need the editor.
  if (!engine::Application::IsEditor()) return;
  using engine::Input;
  // Letters are reached by their distance from A, so 'd' is A + 3; this relies on consecutive key
  // codes.
  const int a = engine::KeyCode::A;
  if (Input::GetKeyDown(a + ('d' - 'a'))) Dead();
  if (Input::GetKeyDown(a + ('r' - 'a'))) PlayAnimation("atk_right");
  if (Input::GetKeyDown(a + ('l' - 'a'))) PlayAnimation("atk_left");
}

void PersonAnimation::OnAnimatorIK(int layerIndex) {
  (void)layerIndex;
  engine::Animator* a = myAnimator.Get();
  if (!a) return;
  const struct {
    AvatarIKGoal goal;
    const engine::Ref<engine::Transform>& target;
    int weight;
  } goals[] = {{AvatarIKGoal::RightHand, IK_rightHandTarget, IK_rightHandWeight},
               {AvatarIKGoal::LeftHand, IK_leftHandTarget, IK_leftHandWeight},
               {AvatarIKGoal::RightFoot, IK_rightFootTarget, IK_rightFootWeight},
               {AvatarIKGoal::LeftFoot, IK_leftFootTarget, IK_leftFootWeight}};
  for (const auto& g : goals) {
    engine::Transform* t = g.target.Get();
    // Without a target no weight is written, not even 0, so the goal's weight member has no
    // effect.
    if (!t) continue;
    a->SetIKPositionWeight(g.goal, static_cast<float>(g.weight));
    a->SetIKRotationWeight(g.goal, static_cast<float>(g.weight));
    a->SetIKPosition(g.goal, t->Position());
    a->SetIKRotation(g.goal, t->Rotation());
  }
  if (engine::Transform* look = lookPoint.Get()) {
    a->SetLookAtPosition(look->Position());
    a->SetLookAtWeight(0.5f);
  }
}

void PersonAnimation::PlayAnimation(const std::string& aniName) {
  if (engine::Animator* a = myAnimator.Get()) a->Play(aniName);
}

void PersonAnimation::SetLookPoint(engine::Transform* lookP) {
  if (!lookP) return;
  lookPoint = lookP;
  // Applied here as well as in OnAnimatorIK, so the new point does not wait for the next IK pass.
  if (engine::Animator* a = myAnimator.Get()) {
    a->SetLookAtPosition(lookP->Position());
    a->SetLookAtWeight(0.5f);
  }
}

void PersonAnimation::Dead() {
  if (isDead) return;
  engine::SceneObject* self = GetSceneObject();
  engine::Transform* t = GetTransform();
  // The copy is taken while the person is still active; after SetActive(false) it would be made
  // from an inactive object.
  engine::SceneObject* copy = engine::SceneObject::Instantiate(self, t->Position(), t->Rotation());
  self->SetActive(false);
  if (engine::Animator* a = copy ? copy->GetComponent<engine::Animator>() : nullptr) a->SetEnabled(false);
  if (copy) engine::Object::Destroy(copy, 5.0f);
}

void motoManController::Start() {
  PersonAnimation::Start();
  // Only the joints are destroyed, which leaves empty references in characterJoints; colliders and
  // bodies stay, switched off or made kinematic.
  for (engine::CharacterJoint* j : GetComponentsInChildren<engine::CharacterJoint>(true)) {
    characterJoints.emplace_back(j);
    engine::Object::Destroy(j);
  }
  for (engine::Collider* c : GetComponentsInChildren<engine::Collider>(true)) {
    colliders.emplace_back(c);
    c->SetEnabled(false);
  }
  for (engine::Rigidbody* r : GetComponentsInChildren<engine::Rigidbody>(true)) {
    rigidbodys.emplace_back(r);
    r->SetUseGravity(false);
    r->SetIsKinematic(true);
  }
}
