/*
 * Stores a wheel's inputs and turns what the world wrote in its step into ground hits and poses.
 * The setters drop non-finite values and apply no force themselves. Travel and spin are as old as
 * the last step, while a new steer angle shows in the pose at once.
 */
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/World.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Transform.h"

namespace engine {

void WheelCollider::SetCenter(const Vector3& center) {
  if (!CheckFinite(center, "center")) return;
  center_ = center;
}

void WheelCollider::SetMotorTorque(float torque) {
  if (!CheckFinite(torque, "motor torque")) return;
  motorTorque_ = torque;
}

void WheelCollider::SetBrakeTorque(float torque) {
  if (!CheckFinite(torque, "brake torque")) return;
  // A negative torque becomes 0, and 60000 becomes 50000.
  brakeTorque_ = std::clamp(torque, 0.0f, kMaxBrakeTorque);
}

void WheelCollider::SetSteerAngle(float degrees) {
  if (!CheckFinite(degrees, "steer angle")) return;
  steerAngle_ = degrees;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  hit.collider = hitCollider_.Get();
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const Transform* t = GetTransform();
  if (!t) return;
  position = WorldPosition();
  // Read from the right: spin about the axle, then steer, then the object's own rotation.
  rotation = t->Rotation() * Quaternion::Euler(0, steerAngle_, 0) * Quaternion::Euler(spin_, 0, 0);
}

Vector3 WheelCollider::WorldPosition() const {
  const Transform* t = GetTransform();
  if (!t) return Vector3();
  return WorldPosition(t->LocalToWorldMatrix(), t->Rotation());
}

Vector3 WheelCollider::WorldPosition(const Matrix4x4& world, const Quaternion& rotation) const {
  // Until posed_ is set, the wheel hangs fully extended; a negative distance counts as 0.
  const float travel = posed_ ? travel_ : std::max(0.0f, suspensionDistance);
  return world.MultiplyPoint3x4(center_) - rotation * Vector3::Up() * travel;
}

Bounds WheelCollider::ComputeBounds() const {
  Vector3 p;
  Quaternion q;
  GetWorldPose(p, q);
  return Bounds(p, Vector3::One() * (2.0f * std::fabs(radius)));
}

}  // namespace engine
