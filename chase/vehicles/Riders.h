#pragma once
// The people of the chase scene: hands and feet pinned to target points by
// inverse kinematics, the head turned toward a look point, the attack
// animations, and on death a frozen copy in place of the person for 5 s.
// The rider of a motorbike also strips its model's ragdoll parts at start, so
// that the animation alone moves its body. Lower-case initials as scenes and
// scripts name them.
#include <array>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

// What both people components share.
class PersonAnimation : public engine::Behaviour, public engine::AnimatorIKReceiver {
 public:
  bool isDead = false;
  engine::Ref<engine::Animator> myAnimator;
  engine::Ref<engine::Transform> lookPoint;
  engine::Ref<engine::Transform> IK_rightHandTarget, IK_leftHandTarget, IK_rightFootTarget, IK_leftFootTarget;
  int IK_rightHandWeight = 1, IK_leftHandWeight = 1, IK_rightFootWeight = 1, IK_leftFootWeight = 1;

  void Start() override;
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;

  void PlayAnimation(const std::string& aniName);
  void SetLookPoint(engine::Transform* lookP);
  void SetRightHandWeight(int weight) { IK_rightHandWeight = weight; }
  void SetLeftHandWeight(int weight) { IK_leftHandWeight = weight; }
  void SetRightFootWeight(int weight) { IK_rightFootWeight = weight; }
  void SetLeftFootWeight(int weight) { IK_leftFootWeight = weight; }
  void Dead();
};

class peopleAnimatorController : public PersonAnimation {
 public:
  static constexpr const char* kTypeName = "peopleAnimatorController";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<peopleAnimatorController>(); }
};

class motoManController : public PersonAnimation {
 public:
  static constexpr const char* kTypeName = "motoManController";
  std::vector<engine::Ref<engine::CharacterJoint>> characterJoints;
  std::vector<engine::Ref<engine::Collider>> colliders;
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodys;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<motoManController>(); }
  void Start() override;
};
