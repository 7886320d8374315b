/*
 * Turns an actor by handing a direction to LocationMgr and watching the returned controller. Start
 * picks the direction and remembers the current facing. Update then either waits for the turn to
 * finish or, when restoring is on, waits out restoreTime_ and starts a second turn back to that
 * facing.
 */
#include "act/acts/ActRotation.h"

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "act/location/LocationMgr.h"

namespace KXW::Act {

ActRotation::ActRotation(ActSet& set, PropertiesParameter& para) : Act(set, para) {
  actor_ = ActorMgr::GetActor(para.GetProperty<std::string>("actor", ""));
  targetActor_ = ActorMgr::GetActor(para.GetProperty<std::string>("target_actor", ""));
  duration_ = para.GetProperty<float>("duration", 1.0f);
  rotationType_ = para.GetProperty<RotationType>("rotation_type", RotationType::LookTarget);
  lookDirection_ = para.GetProperty<engine::Vector3>("look_direction", engine::Vector3::Forward());
  lookPosition_ = para.GetProperty<engine::Vector3>("look_position", engine::Vector3::Zero());
  lockY_ = para.GetProperty<bool>("lock_y", true);
  restoreRotation_ = para.GetProperty<bool>("restore_rotation", false);
  restoreTime_ = para.GetProperty<float>("restore_time", 1.0f);
  restoreDuration_ = para.GetProperty<float>("restore_duration", 0.5f);
}

bool ActRotation::Start() {
  engine::Transform* t = actor_ ? actor_->ActorTransform() : nullptr;
  if (!t) return true;
  switch (rotationType_) {
    case RotationType::LookDirection:
      direction_ = lookDirection_;
      break;
    case RotationType::LookAt:
      direction_ = (lookPosition_ - t->Position()).Normalized();
      break;
    case RotationType::LookTarget: {
      engine::Transform* target = targetActor_ ? targetActor_->ActorTransform() : nullptr;
      if (!target) return true;
      direction_ = (target->Position() - t->Position()).Normalized();
      break;
    }
  }
  // Flattened after normalising, so the vector may be shorter than one: (0, 0.6, 0.8) becomes (0,
  // 0, 0.8).
  if (lockY_) direction_.y = 0;
  // Read before the turn begins; afterwards the original facing would be lost.
  startForward_ = t->Forward();
  turn_ = LocationMgr::LookRotation(t, direction_, duration_);
  return false;
}

bool ActRotation::Update(const TimeDeltaInfo& delta) {
  if (!actor_ || !actor_->IsLoaded()) return true;
  if (!restoreRotation_) return !turn_ || turn_->IsFinished;
  tick_ += delta.DeltaTime;
  // The time runs from the start of the act, not from the end of the turn, so a restoreTime_ below
  // duration_ cuts the turn short.
  if (tick_ < restoreTime_) return false;
  if (turningBack_) return !turnBack_ || turnBack_->IsFinished;
  // The first controller is removed before the second is created, so the two do not pull the actor
  // in different directions.
  LocationMgr::RemoveController(turn_);
  turnBack_ = LocationMgr::LookRotation(actor_->ActorTransform(), startForward_, restoreDuration_);
  turningBack_ = true;
  return false;
}

void ActRotation::End(bool isCancel) {
  Act::End(isCancel);
  turn_.reset();
  turnBack_.reset();
}

}  // namespace KXW::Act
