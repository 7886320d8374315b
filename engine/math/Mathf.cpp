/*
 * Implements one step of a damped spring, with the velocity carried between calls by the caller.
 */
#include "engine/math/Mathf.h"

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  if (!(deltaTime > 0.0f)) return current;
  // The floor prevents a division by zero, and a NaN from Infinity * 0 in maxChange.
  smoothTime = smoothTime > 0.0001f ? smoothTime : 0.0001f;
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Close fit of exp(-x) that stays stable for large steps.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float goal = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // The working target is pulled within maxChange of current; goal keeps the real one.
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  if ((goal - current > 0.0f) == (output > goal)) {  // went past the goal
    output = goal;
    currentVelocity = 0.0f;
  }
  return output;
}

}  // namespace engine
