#pragma once
// The chase camera's shake: a vehicle's or walker's collision starts a short
// shake, at most one per cool-down. (The rest of the camera follow comes with
// the camera itself.)
#include "engine/scene/Behaviour.h"

class MulCameraPathFollow : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "MulCameraPathFollow";
  float shakeTime = 0.05f;
  float shakeCdTime = 2.0f;
  bool openShake = true;
  float nextCheckTime = 0.0f;
  float currentTime = 0.0f;
  float totalTime = 0.0f;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MulCameraPathFollow>(); }
  // Starts a shake unless the cool-down runs.
  void Trigger();
  void EndShake();
};
