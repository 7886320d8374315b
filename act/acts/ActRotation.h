#pragma once
// Turns an actor toward a direction, a point or another actor through the
// transform tweens, and can turn it back to its starting facing afterwards.
#include <memory>
#include <string>

#include "act/Act.h"
#include "act/ActTypes.h"
#include "engine/math/Vector3.h"

class RotationController;

namespace KXW::Act {

class Actor;

class ActRotation : public Act {
 public:
  ActRotation(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

 private:
  std::shared_ptr<Actor> actor_;
  std::shared_ptr<Actor> targetActor_;
  float duration_;
  RotationType rotationType_;
  engine::Vector3 lookDirection_;
  engine::Vector3 lookPosition_;
  bool lockY_;
  bool restoreRotation_;
  float restoreTime_;
  float restoreDuration_;

  engine::Vector3 direction_ = engine::Vector3::Up();
  engine::Vector3 startForward_;
  std::shared_ptr<RotationController> turn_;
  std::shared_ptr<RotationController> turnBack_;
  bool turningBack_ = false;
  float tick_ = 0;
};

}  // namespace KXW::Act
