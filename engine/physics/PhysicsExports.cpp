// The physics components for scene descriptions and for scripts.
#include <tuple>

#include "engine/lua/Class.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerLogger.h"
#include "engine/physics/WheelCollider.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {
namespace {

template <class T>
prefab::ComponentType<T> ColliderType(const char* name) {
  prefab::ComponentType<T> type(name);
  type.Property("enabled", &T::Enabled, &T::SetEnabled).Property("isTrigger", &T::IsTrigger, &T::SetIsTrigger);
  return type;
}

}  // namespace

void RegisterPhysicsTypes() {
  ColliderType<BoxCollider>(BoxCollider::kTypeName)
      .Property("size", &BoxCollider::Size, &BoxCollider::SetSize)
      .Property("center", &BoxCollider::Center, &BoxCollider::SetCenter);
  ColliderType<SphereCollider>(SphereCollider::kTypeName)
      .Property("radius", &SphereCollider::Radius, &SphereCollider::SetRadius)
      .Property("center", &SphereCollider::Center, &SphereCollider::SetCenter);
  ColliderType<CapsuleCollider>(CapsuleCollider::kTypeName)
      .Property("radius", &CapsuleCollider::Radius, &CapsuleCollider::SetRadius)
      .Property("height", &CapsuleCollider::Height, &CapsuleCollider::SetHeight)
      .Property("direction", &CapsuleCollider::Direction, &CapsuleCollider::SetDirection)
      .Property("center", &CapsuleCollider::Center, &CapsuleCollider::SetCenter);
  ColliderType<MeshCollider>(MeshCollider::kTypeName);
  prefab::ComponentType<WheelCollider>(WheelCollider::kTypeName)
      .Property("enabled", &WheelCollider::Enabled, &WheelCollider::SetEnabled)
      .Field("radius", &WheelCollider::radius)
      .Field("suspensionDistance", &WheelCollider::suspensionDistance)
      .Property("center", &WheelCollider::Center, &WheelCollider::SetCenter)
      .Property("spring", [](const WheelCollider& w) { return w.suspensionSpring.spring; },
                [](WheelCollider& w, float v) { w.suspensionSpring.spring = v; })
      .Property("damper", [](const WheelCollider& w) { return w.suspensionSpring.damper; },
                [](WheelCollider& w, float v) { w.suspensionSpring.damper = v; })
      .Property("targetPosition", [](const WheelCollider& w) { return w.suspensionSpring.targetPosition; },
                [](WheelCollider& w, float v) { w.suspensionSpring.targetPosition = v; })
      .Field("sidewaysDamping", &WheelCollider::sidewaysDamping)
      .Property("motorTorque", &WheelCollider::MotorTorque, &WheelCollider::SetMotorTorque)
      .Property("brakeTorque", &WheelCollider::BrakeTorque, &WheelCollider::SetBrakeTorque)
      .Property("steerAngle", &WheelCollider::SteerAngle, &WheelCollider::SetSteerAngle);
  prefab::ComponentType<TriggerLogger>(TriggerLogger::kTypeName).Field("logStay", &TriggerLogger::logStay);
  prefab::ComponentType<Rigidbody>(Rigidbody::kTypeName)
      .Property("mass", &Rigidbody::Mass, &Rigidbody::SetMass)
      .Property("drag", &Rigidbody::Drag, &Rigidbody::SetDrag)
      .Property("angularDrag", &Rigidbody::AngularDrag, &Rigidbody::SetAngularDrag)
      .Property("useGravity", &Rigidbody::UseGravity, &Rigidbody::SetUseGravity)
      .Property("isKinematic", &Rigidbody::IsKinematic, &Rigidbody::SetIsKinematic)
      .Property("centerOfMass", &Rigidbody::CenterOfMass, &Rigidbody::SetCenterOfMass);
  prefab::ComponentType<CharacterJoint>(CharacterJoint::kTypeName)
      .Property("anchor", &CharacterJoint::Anchor, &CharacterJoint::SetAnchor);
  prefab::ComponentType<BoxCollider2D>(BoxCollider2D::kTypeName)
      .Field("size", &BoxCollider2D::size)
      .Field("offset", &BoxCollider2D::offset);
  prefab::ComponentType<CircleCollider2D>(CircleCollider2D::kTypeName)
      .Field("radius", &CircleCollider2D::radius)
      .Field("offset", &CircleCollider2D::offset);
}

namespace {
void ExportPhysicsTypes() {
  using lua::Class;
  Class<Collider>("engine.Collider")
      .Base<Component>()
      .Property("Enabled", &Collider::Enabled, &Collider::SetEnabled)
      .Property("IsTrigger", &Collider::IsTrigger, &Collider::SetIsTrigger)
      .Property("AttachedRigidbody", &Collider::AttachedRigidbody)
      // centre x, y, z, then size x, y, z
      .Method("GetBounds", [](const Collider& c) {
        Bounds b = c.GetBounds();
        return std::make_tuple(b.center, b.Size());
      })
      .Method("ClosestPoint", &Collider::ClosestPoint);
  Class<BoxCollider>("engine.BoxCollider")
      .Base<Collider>()
      .Method("GetSize", [](const BoxCollider& c) { return c.Size(); })
      .Method("SetSize", &BoxCollider::SetSize)
      .Method("GetCenter", [](const BoxCollider& c) { return c.Center(); })
      .Method("SetCenter", &BoxCollider::SetCenter);
  Class<SphereCollider>("engine.SphereCollider")
      .Base<Collider>()
      .Property("Radius", &SphereCollider::Radius, &SphereCollider::SetRadius)
      .Method("GetCenter", [](const SphereCollider& c) { return c.Center(); })
      .Method("SetCenter", &SphereCollider::SetCenter);
  Class<CapsuleCollider>("engine.CapsuleCollider")
      .Base<Collider>()
      .Property("Radius", &CapsuleCollider::Radius, &CapsuleCollider::SetRadius)
      .Property("Height", &CapsuleCollider::Height, &CapsuleCollider::SetHeight)
      .Property("Direction", &CapsuleCollider::Direction, &CapsuleCollider::SetDirection)
      .Method("GetCenter", [](const CapsuleCollider& c) { return c.Center(); })
      .Method("SetCenter", &CapsuleCollider::SetCenter);
  Class<MeshCollider>("engine.MeshCollider").Base<Collider>();
  using W = WheelCollider;
  Class<W>("engine.WheelCollider")
      .Base<Collider>()
      .Field("Radius", &W::radius)
      .Field("SuspensionDistance", &W::suspensionDistance)
      .Property("MotorTorque", &W::MotorTorque, &W::SetMotorTorque)
      .Property("BrakeTorque", &W::BrakeTorque, &W::SetBrakeTorque)
      .Property("SteerAngle", &W::SteerAngle, &W::SetSteerAngle)
      .Property("IsGrounded", &W::IsGrounded)
      .Property("Rpm", &W::Rpm)
      // position x, y, z, then rotation x, y, z, w
      .Method("GetWorldPose", [](const W& w) {
        Vector3 p;
        Quaternion q;
        w.GetWorldPose(p, q);
        return std::make_tuple(p, q);
      })
      // grounded, then the hit's point x, y, z, normal x, y, z and force
      .Method("GetGroundHit", [](const W& w) {
        WheelHit hit;
        const bool grounded = w.GetGroundHit(hit);
        return std::make_tuple(grounded, hit.point, hit.normal, hit.force);
      });
  lua::Enum<ForceMode>("engine.ForceMode").Value("Force", ForceMode::Force).Value("Impulse", ForceMode::Impulse);
  using R = Rigidbody;
  Class<R>("engine.Rigidbody")
      .Base<Component>()
      .Property("Mass", &R::Mass, &R::SetMass)
      .Property("Drag", &R::Drag, &R::SetDrag)
      .Property("AngularDrag", &R::AngularDrag, &R::SetAngularDrag)
      .Property("UseGravity", &R::UseGravity, &R::SetUseGravity)
      .Property("IsKinematic", &R::IsKinematic, &R::SetIsKinematic)
      .Property("IsSleeping", &R::IsSleeping)
      .Method("GetVelocity", &R::Velocity)
      .Method("SetVelocity", &R::SetVelocity)
      .Method("GetAngularVelocity", &R::AngularVelocity)
      .Method("SetAngularVelocity", &R::SetAngularVelocity)
      .Method("GetCenterOfMass", [](const R& r) { return r.CenterOfMass(); })
      .Method("SetCenterOfMass", &R::SetCenterOfMass)
      .Method("GetInertiaTensor", &R::InertiaTensor)
      .Method("SetInertiaTensor", &R::SetInertiaTensor)
      .Method("GetPosition", &R::Position)
      .Method("GetRotation", &R::Rotation)
      .Method("MovePosition", &R::MovePosition)
      .Method("MoveRotation", &R::MoveRotation)
      .Method("AddForce", [](R& r, Vector3 f) { r.AddForce(f); })
      .Method("AddForce", [](R& r, Vector3 f, ForceMode m) { r.AddForce(f, m); })
      .Method("AddForceAtPosition", [](R& r, Vector3 f, Vector3 p) { r.AddForceAtPosition(f, p); })
      .Method("AddForceAtPosition", [](R& r, Vector3 f, Vector3 p, ForceMode m) { r.AddForceAtPosition(f, p, m); })
      .Method("WakeUp", &R::WakeUp);
}
const lua::Exports kPhysicsExports(&ExportPhysicsTypes);
}  // namespace

// Scenes name these types, so they are known before the first one loads.
const StartupHook kPhysicsTypesHook(StartupPhase::BeforeFirstScene, "PhysicsTypes", [] { RegisterPhysicsTypes(); });

}  // namespace engine
