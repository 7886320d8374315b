#pragma once
// A wheel on a rigid body: one ray down the wheel's up axis per step finds the
// ground; a spring and damper hold the body up (with the wheel's share of its
// weight, so it rests at the spring's target), motor torque drives it, brake
// torque slows it without ever reversing it, and a weak sideways damping
// steadies it without fighting game code that sets the pose.
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"

namespace engine {

struct JointSpring {
  float spring = 35000.0f;     // newtons per metre of compression
  float damper = 4500.0f;      // newtons per metre per second
  float targetPosition = 0.5f;  // rest point: 0 fully extended, 1 fully compressed
};

struct WheelHit {
  Vector3 point;
  Vector3 normal;
  Vector3 forwardDir;
  Vector3 sidewaysDir;
  // The suspension force, in newtons.
  float force = 0.0f;
  Collider* collider = nullptr;
};

class WheelCollider final : public Collider {
 public:
  WheelCollider* AsWheel() override { return this; }
  static constexpr const char* kTypeName = "engine.WheelCollider";
  static constexpr float kMaxBrakeTorque = 50000.0f;
  WheelCollider() = default;
  WheelCollider(const WheelCollider&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<WheelCollider>(); }

  float radius = 0.5f;
  float suspensionDistance = 0.3f;
  JointSpring suspensionSpring;
  // Sideways velocity lost per second, as a fraction; weak on purpose.
  float sidewaysDamping = 1.0f;

  const Vector3& Center() const { return center_; }
  void SetCenter(const Vector3& center);
  // Newton-metres; negative drives backwards.
  float MotorTorque() const { return motorTorque_; }
  void SetMotorTorque(float torque);
  // 0 to kMaxBrakeTorque newton-metres.
  float BrakeTorque() const { return brakeTorque_; }
  void SetBrakeTorque(float torque);
  // Degrees about the wheel's up axis; positive turns right.
  float SteerAngle() const { return steerAngle_; }
  void SetSteerAngle(float degrees);

  // This step's ground contact; false (and hit untouched) in the air.
  bool IsGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit& hit) const;
  // The wheel's centre after suspension travel, turned by steer and spin.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  // The pose's position alone, for callers that turn the wheel themselves.
  Vector3 WorldPosition() const;
  // The same from the wheel transform's world matrix and rotation, for a
  // caller that has them at hand.
  Vector3 WorldPosition(const Matrix4x4& world, const Quaternion& rotation) const;
  // Revolutions per minute of the rolling wheel.
  float Rpm() const { return rpm_; }

 protected:
  Bounds ComputeBounds() const override;

 private:
  friend class physics::World;
  Vector3 center_;
  float motorTorque_ = 0.0f;
  float brakeTorque_ = 0.0f;
  float steerAngle_ = 0.0f;
  // Written by the world each step.
  bool grounded_ = false;
  WheelHit hit_;  // its collider is read from hitCollider_
  Ref<Collider> hitCollider_;
  float travel_ = 0.0f;  // centre below its rest top, 0 .. suspensionDistance
  float spin_ = 0.0f;    // degrees
  float rpm_ = 0.0f;
  bool posed_ = false;
};

}  // namespace engine
