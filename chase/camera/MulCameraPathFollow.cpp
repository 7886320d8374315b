#include "chase/camera/MulCameraPathFollow.h"

#include "engine/runtime/Time.h"

void MulCameraPathFollow::Trigger() {
  const float now = engine::Time::GameTime();
  if (now < nextCheckTime) return;
  nextCheckTime = now + shakeCdTime;
  if (openShake) totalTime = currentTime = shakeTime;
}

void MulCameraPathFollow::EndShake() { currentTime = totalTime = 0.0f; }
