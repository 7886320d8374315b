#pragma once
// A rigid body: the colliders on its object and below it (down to another
// body) move together under forces, gravity and contacts. The physics world
// writes the object's pose back after each step; a pose that game code writes
// between steps is a teleport that keeps the velocity.
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

namespace physics {
struct BodyEntry;
class World;
}  // namespace physics

enum class ForceMode {
  Force,    // newtons, over the coming step
  Impulse,  // newton-seconds, at once
};

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

class Rigidbody final : public Component {
 public:
  static constexpr const char* kTypeName = "engine.Rigidbody";
  Rigidbody();
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Rigidbody>(); }

  float Mass() const { return mass_; }
  void SetMass(float mass);  // above 0
  // Linear drag: each step the velocity is multiplied by 1 / (1 + drag * dt).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  // Moved only by game code; pushes dynamic bodies, is not pushed.
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // Kept for game code to read; the world does not interpolate.
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

  Vector3 Velocity() const;
  void SetVelocity(const Vector3& v);
  // Radians per second, in world space.
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(const Vector3& w);

  // In the object's local space; the object's own transform does not move.
  const Vector3& CenterOfMass() const { return centerOfMass_; }
  void SetCenterOfMass(const Vector3& local);
  Vector3 WorldCenterOfMass() const;
  // The diagonal inertia tensor about the centre of mass. Until written it is
  // computed from the colliders; once written, the written one holds.
  Vector3 InertiaTensor() const;
  void SetInertiaTensor(const Vector3& tensor);

  Vector3 Position() const;
  Quaternion Rotation() const;
  // The pose the body takes at the next step (a kinematic body moves there,
  // pushing what it meets; a dynamic one is placed there).
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  // The force and torque gathered for the coming step (forces go to zero after each step).
  Vector3 AccumulatedForce() const;
  Vector3 AccumulatedTorque() const;

  bool IsSleeping() const;
  void WakeUp();

  // The physics world's record of it (opaque outside the physics module).
  physics::BodyEntry& Entry() const { return *entry_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class physics::World;
  bool CheckFinite(const Vector3& v, const char* what) const;

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  Vector3 centerOfMass_;
  Vector3 inertiaTensor_;
  bool inertiaWritten_ = false;
  std::unique_ptr<physics::BodyEntry> entry_;
};

// A joint between a body and another (or the world) that can be destroyed;
// it keeps the two anchors together and lets them turn.
class CharacterJoint final : public Component {
 public:
  static constexpr const char* kTypeName = "engine.CharacterJoint";
  CharacterJoint();
  ~CharacterJoint() override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<CharacterJoint>(); }
  CharacterJoint(const CharacterJoint& other);

  // Null: the joint holds its body to the world.
  Rigidbody* ConnectedBody() const;
  void SetConnectedBody(Rigidbody* body);
  // In the body's local space.
  const Vector3& Anchor() const { return anchor_; }
  void SetAnchor(const Vector3& anchor);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics::World;
  Ref<Rigidbody> connected_;
  Vector3 anchor_;
  bool dirty_ = true;
  bool registered_ = false;
  struct Constraint;
  std::unique_ptr<Constraint> constraint_;
};

}  // namespace engine
