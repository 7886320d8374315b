#pragma once
// The motorbike of the chase scene: two wheel colliders (both driven) under
// the base's drive law. It changes lanes by a yaw offset and a lean, snaps
// position and heading to its lane each physics step, eases its heading for
// a moment after a direction flip, moves its centre of mass with its pitch,
// kicks itself level in the air, and after a knock-off softens and restores
// its springs. Everything runs in Update and FixedUpdate.
#include "chase/vehicles/AVehicleController.h"
#include "engine/physics/WheelCollider.h"

namespace V07 {

class motoController : public AVehicleController {
 public:
  static constexpr const char* kTypeName = "V07.motoController";

  bool isEditor = false;
  bool align = true;
  int totalLane = 5;
  float downforce = 0.5f;
  float rot_change_speed = 10.0f;
  float roteAngle = 0.0f;
  float zRotAngle = 0.0f;
  float maxZRotAngle = 15.0f;
  float maxSteerAngle = 10.0f;
  float highspeedsteerAngle = 10.0f;
  float highspeedsteerAngleAtspeed = 60.0f;
  float curMaxSteerAngle = 10.0f;
  bool oldDirectionIsRight = true;
  float beginTurnRound = 0.0f;
  float turnRoundTime = 0.5f;
  bool frontWheelIsAir = false, rearWheelIsAir = false;
  float wheelXRotAngle = 0.0f;
  float addWheelForce = 2.0f;
  float keepBalanceWheelForce = 0.0f;
  engine::Ref<engine::WheelCollider> coll_frontWheel, coll_rearWheel;
  engine::Ref<engine::Transform> transform_frontWheel, transform_rearWheel;
  engine::Ref<engine::Transform> mesh_frontWheel, mesh_rearWheel;
  Vector3 m_localPositionWheelFront;
  engine::Ref<engine::Transform> CoM;
  Vector3 centerOfMassPos;
  Vector3 oldTensor;
  engine::Ref<engine::Transform> rearPendulumn;
  engine::Ref<engine::Transform> suspensionFront_down;
  float suspensionAndFrontWheelLength = 0.0f;
  float normalFrontSuspSpring = 0.0f, normalRearSuspSpring = 0.0f;
  bool forgeBlocked = true;
  Vector3 wheelCCenter;

  motoController() = default;
  // The scene-set fields; wheels and run-time state start afresh.
  motoController(const motoController& other);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<motoController>(); }

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  void SetConfig(engine::SceneObject* pathObj, int laneIndex);
  void ReSetPosition() override;
  void InitPosition() override;
  void UpdatePosition() override;
  void UpdateChangeLane() override;
  void TurnLeft() override;
  void TurnRight() override;
  void TurnBack() override;
  void ApplyLocalPositionToVisuals(engine::WheelCollider* collider, engine::Transform* mesh) override;
  void ChangeCenterMass() override;
  void KeepVehicleBalance() override;
  void ApplyTorque(float frontBrake, float rearBrake, float frontMotor, float rearMotor) override;
  void BeCrashExpression(InputDirection direction) override;
  bool FrontWheelIsGround() override { return !frontWheelIsAir; }
  bool RearWheelIsGround() override { return !rearWheelIsAir; }
  bool OneWheelIsGround() override { return !frontWheelIsAir || !rearWheelIsAir; }
  bool FrontWheelIsAir() override { return frontWheelIsAir; }
  bool RearWheelIsAir() override { return rearWheelIsAir; }
  bool OneWheelIsAir() override { return frontWheelIsAir || rearWheelIsAir; }

  void CapSpeed();
  void UpdateCrash();
  void AddDownForce();
  void RestoreRearSpring();
  void RestoreFrontSpring(float weakness);

 private:
  void SetFrontSteer(float degrees);
  float FrontSteer() const;
  void DeveloperKeys();
};

}  // namespace V07
