/*
 * Declares a car that plugs into AVehicleController through overrides, so code that knows just the
 * base can set wheel torques, change lanes and recover the car. The four per-wheel air flags are
 * shared state: the six ground and air queries read nothing else. A wheel's collider, transform,
 * mesh, local position and flags live in separately named members, and the accessors taking a
 * Wheel turn an index into a reference to the right one.
 */
#pragma once
// The four-wheel car of the chase scene: each physics step it puts its body on
// its lane of the path, turns it to the road, caps its speed, drives by the
// base's law, and adds down-force, anti-roll bars, balance pushes in the air
// and a moving centre of mass. Lane changes ramp a yaw offset and move the
// lateral offset across; collisions with other vehicles give short crash
// reactions; three recovery rules put a lost car back on the road.
#include <vector>

#include "chase/vehicles/AVehicleController.h"
#include "engine/collections/Event.h"
#include "engine/physics/WheelCollider.h"

namespace V07 {

class CarController : public AVehicleController {
 public:
  // Scripts pass this same string to GetComponent, so a change here must be made in the scripts as
  // well.
  static constexpr const char* kTypeName = "V07.CarController";
  enum class CarType : int32_t { normal = 0, gangya = 1, fuchouzhe = 2 };
  // Left comes before right and front before rear, so index % 2 gives the side and index / 2 the
  // axle; RearRight, 3, gives 1 and 1.
  enum Wheel { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

  engine::Event<bool> delegateOnRearWheelIsGroundChange;
  engine::Event<bool> delegateOnWheelIsGroundChange;

  bool isEditor = false;
  bool usePhysic = false;
  CarType carType = CarType::normal;
  float driftLength = 5.0f, driftSpeed = 60.0f;
  bool openDrift = false;
  float jump = 1000000.0f;
  float downforce = 0.5f;
  engine::Ref<engine::Transform> backDamping;
  float wheelOriginY = 0.0f;
  bool rearWheelIsGround = false, oneWheelIsGround = false;
  // Yaw offset in degrees, negative to the left. During a left change it moves toward its limit at
  // a fixed rate: 200 degrees per second is 4 degrees in a 0.02 s step.
  float roteAngle = 0.0f;
  bool start = true;
  bool align = true;
  // Taken from a "massCenter" child under "other"; its local position then becomes
  // centerOfMassPos.
  engine::Ref<engine::Transform> massCenter;
  // The inertia tensor before the centre of mass moves, kept so both tensors can be logged.
  Vector3 oldTensor;
  Vector3 centerOfMassPos;
  float wheelXRotAngle = 0.0f;
  float maxSteerAngle = 10.0f;
  float curMaxSteerAngle = 30.0f;
  float highspeedsteerAngle = 10.0f;
  float highspeedsteerAngleAtspeed = 60.0f;
  engine::Ref<engine::WheelCollider> m_WheelColliderFrontLeft, m_WheelColliderFrontRight, m_WheelColliderRearLeft,
      m_WheelColliderRearRight;
  engine::Ref<engine::Transform> m_TransformWheelColliderFrontLeft, m_TransformWheelColliderFrontRight,
      m_TransformWheelColliderRearLeft, m_TransformWheelColliderRearRight;
  engine::Ref<engine::Transform> m_WheelMeshFrontLeft, m_WheelMeshFrontRight, m_WheelMeshRearLeft,
      m_WheelMeshRearRight;  // scene
  Vector3 m_localPositionWheelFrontLeft, m_localPositionWheelFrontRight, m_localPositionWheelRearLeft,
      m_localPositionWheelRearRight;
  std::vector<engine::Ref<engine::WheelCollider>> m_WheelColliderOthers;
  std::vector<engine::Ref<engine::Transform>> m_WheelMeshOthers;
  int totalLane = 3;
  float rot_change_speed = 10.0f;
  float oldIsForward = 1.0f;
  float addWheelForce = 3.0f;
  // Zero, the default, switches the balance pushes off.
  float keepBalanceWheelForce = 0.0f;
  // False until a wheel is found in the air, so a new car counts as grounded.
  bool FrontLeftWheelIsAir = false, FrontRightWheelIsAir = false, RearLeftWheelIsAir = false,
       RearRightWheelIsAir = false;
  bool FrontLeftWheelIsAirFirstTime = true, FrontRightWheelIsAirFirstTime = true, RearLeftWheelIsAirFirstTime = true,
       RearRightWheelIsAirFirstTime = true;
  bool oneWheelIsGroundFirstTime = true;
  std::vector<engine::Ref<engine::SceneObject>> skillLookPoints;
  std::vector<float> skillLookPointsSpeeds;
  engine::Ref<engine::SceneObject> cameraPoint, endCameraPathParentPoint;

  CarController() = default;
  // The scene-set fields; events, wheels and run-time state start afresh.
  CarController(const CarController& other);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CarController>(); }

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  void SetConfig(const CarPathInfo& info);
  void SetAllConfig(const MulRBodyWheelCarInitInfo& configInfo);
  void SetBeginStart(bool value) { start = value; }
  float GetTotalMoveSplineLen() const { return totalMoveSplineLen; }
  // Returns a reference into the car, so it must not be kept longer than the car.
  const std::vector<engine::Ref<engine::SceneObject>>& GetSkillLookPoints() const { return skillLookPoints; }
  const std::vector<float>& GetSkillLookPointsSpeeds() const { return skillLookPointsSpeeds; }
  // Null when the car has no "point" child.
  engine::Ref<engine::SceneObject> GetCameraPoint() const { return cameraPoint; }
  engine::Ref<engine::SceneObject> GetEndCameraPathParentPoint() const { return endCameraPathParentPoint; }
  void SetPathPositionByLen(float len);
  static void ConservationOfMomentum(float mass1, float vel1, float mass2, float vel2, float& vel1Out, float& vel2Out);
  void SetAfterCrashSpeed(float vel, float mass);

  // One touching wheel is enough here, and one lifted wheel is enough for FrontWheelIsAir. With
  // the left wheel up and the right one down both return true, so neither is the negation of the
  // other.
  bool FrontWheelIsGround() override { return !FrontLeftWheelIsAir || !FrontRightWheelIsAir; }
  bool RearWheelIsGround() override { return !RearLeftWheelIsAir || !RearRightWheelIsAir; }
  bool OneWheelIsGround() override { return FrontWheelIsGround() || RearWheelIsGround(); }
  bool FrontWheelIsAir() override { return FrontLeftWheelIsAir || FrontRightWheelIsAir; }
  bool RearWheelIsAir() override { return RearLeftWheelIsAir || RearRightWheelIsAir; }
  // False only when all four wheels are down, which is stricter than OneWheelIsGround being true.
  bool OneWheelIsAir() override { return FrontWheelIsAir() || RearWheelIsAir(); }

  // Brakes come before motors and front before rear; full drive on both axles is (0, 0, f, f).
  void ApplyTorque(float frontBrake, float rearBrake, float frontMotor, float rearMotor) override;
  void TurnLeft() override;
  void TurnRight() override;
  void TurnBack() override;
  void UpdateChangeLane() override;
  void InitPosition() override;
  void UpdatePosition() override;
  void ReSetPosition() override;
  void ApplyLocalPositionToVisuals(engine::WheelCollider* collider, engine::Transform* mesh) override;
  void ChangeCenterMass() override;
  void KeepVehicleBalance() override;
  void BeCrashExpression(InputDirection direction) override;
  void CapSpeed();
  void ApplyAntiRoll();

  // The four wheels' members by position (FrontLeft .. RearRight).
  engine::Ref<engine::WheelCollider>& WheelColliderOf(Wheel w);
  // These return references to the members themselves, so assigning through one replaces the car's
  // wheel part.
  engine::Ref<engine::Transform>& TransformWheelColliderOf(Wheel w);
  engine::Ref<engine::Transform>& WheelMeshOf(Wheel w);
  Vector3& LocalPositionWheelOf(Wheel w);
  bool& WheelIsAirOf(Wheel w);
  bool& WheelIsAirFirstTimeOf(Wheel w);

 private:
  void SetFrontSteer(float degrees);
  float FrontLeftSteer() const;
  void WheelVisualsAndAir();
  void ContactEvents();
  void CrashReaction();
  void DeveloperKeys();
};

}  // namespace V07
