#pragma once
// The chase vehicles' enumerations and configuration records.
#include <cstdint>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace V07 {

enum class VehicleType : int32_t { Undefine = 0, Car = 1, Moto = 2 };
// Transform: advanced along the spline by its own speed value; Rigidbody:
// driven by wheel torques and forces on its body.
enum class MoveType : int32_t { Transform = 0, Rigidbody = 1 };
enum class InputDirection : int32_t { Left = 0, Right = 1, Forward = 2, Back = 3 };

}  // namespace V07

// Where SetConfig places a car.
struct CarPathInfo {
  engine::Ref<engine::SceneObject> path;
  bool usealpha = false;
  float alpha = 0.0f;
  int laneIndex = 0;
  int curSplineIndex = 0;
};

// What SetAllConfig gives a car.
struct MulRBodyWheelCarInitInfo {
  engine::Ref<engine::SceneObject> path;
  float inputfrc = 5000.0f;
  float inputbrk = 50000.0f;
  float drag = 10000.0f;  // applied by nothing
  float nos = 10000.0f;
  bool usealpha = false;
  float alpha = 0.0f;
  float driftLength = 5.0f;
  float driftSpeed = 60.0f;
  bool openDrift = true;
  float maxSpeed = 80.0f;
  float minSpeed = 30.0f;
  float xOffset = 0.0f;
  float maxRoteAngle = 30.0f;  // applied by nothing
  float mass = 3000.0f;
};
