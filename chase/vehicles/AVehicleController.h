#pragma once
// The chase vehicles' interface and shared base: the place on the path
// (spline index, fraction, lateral offset), lanes and queued lane changes,
// the speed band and the drive law, nitro, the gear and rev model, the return
// to the main loop, crash hooks, camera shake and trigger contacts with other
// vehicles. Concrete vehicles supply the wheels, the placement and steering.
#include <deque>

#include "chase/camera/MulCameraPathFollow.h"
#include "chase/track/MulHermiteSpline.h"
#include "chase/vehicles/CarAudio.h"
#include "chase/vehicles/ParentPose.h"
#include "chase/vehicles/VehicleTypes.h"
#include "engine/collections/Event.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Behaviour.h"

namespace V07 {

class IVehicleController {
 public:
  virtual ~IVehicleController() = default;
  virtual void Move(float accel, float handbrake) = 0;
  virtual void RoateCar(InputDirection type) = 0;
  virtual void ResetSpeedLimit() = 0;
  virtual float GetXOffset() = 0;
  virtual void SetXOffset(float n) = 0;
  virtual void ReSetPosition() = 0;
  virtual void Immobilized(bool immobily) = 0;
  virtual void ForceSetSpeed(float speed) = 0;
  virtual int GetCurrentLane() = 0;
  virtual int GetDesiredLane() = 0;
  virtual bool IsTurningLeft() = 0;
  virtual bool IsTurningRight() = 0;
  virtual bool laneChangeInProgress() = 0;
  virtual bool IsTrendTurningLeft() = 0;
  virtual bool IsTrendTurningRight() = 0;
  virtual bool TrendLaneChangeInProgress() = 0;
  virtual void Hide() = 0;
  virtual VehicleType GetVehicleType() = 0;
  virtual void SetCameraShake(engine::Transform* cameraController) = 0;
  virtual void MuteEngineAudio(bool isMute) = 0;
  virtual bool FrontWheelIsGround() = 0;
  virtual bool RearWheelIsGround() = 0;
  virtual bool OneWheelIsGround() = 0;
  virtual engine::Vector3 GetCurPathPoint() = 0;
  virtual engine::Vector3 GetPathPointAlphaOffset(float alphaOffset) = 0;
  virtual void GetPathPosition(float& x, float& y) = 0;
  virtual float GetPathLength() = 0;
  virtual void GetSize(float& width, float& length, float& height) = 0;
  virtual bool GetBackCenterPosition(float& x, float& y) = 0;
  virtual bool GetFrontCenterPosition(float& x, float& y) = 0;
};

class AVehicleController : public engine::Behaviour, public IVehicleController {
 public:
  using Vector3 = engine::Vector3;
  // Lane requests waiting beyond this are dropped, as one past the outermost lane is.
  static constexpr size_t kMaxQueuedLaneChanges = 8;

  engine::Ref<NewCarAudio> caraudio;
  VehicleType vehicleType = VehicleType::Undefine;
  LaneInfo laneInfo;
  int currentLane = 0, desiredLane = 0, fromLane = 0, toLane = 0;
  std::deque<InputDirection> inputQueue;
  bool canChangeLane = true;
  float changeLaneCD = 0.2f;
  float lastChangeLaneTime = 0.0f;
  float lastEnterLaneTime = 0.0f;
  InputDirection lastChangeLaneType = InputDirection::Forward;
  bool isAI = false;
  bool stopOperate = false;
  float AccelInput = 0.0f;
  float Handbrake = 0.0f;
  float xOffset = 0.0f;
  float nosMaxSpeed = 100.0f;
  float maxSpeed = 80.0f;
  float midSpeed = 50.0f;
  float minSpeed = 20.0f;
  float inputfrc = 5000.0f;
  float inputbrk = 50000.0f;
  float realNos = 40.0f;
  float normalNos = 40.0f;
  bool useNos = false;
  float brakeNos = 40.0f;
  bool usealpha = true;
  float alpha = 0.0f;
  bool connected = true;
  float originMidSpeed = 0.0f, originMinSpeed = 0.0f, originMaxSpeed = 0.0f;
  MoveType moveType = MoveType::Rigidbody;
  float accSpeed = 10.0f;
  float decSpeed = 1.0f;
  bool forceStop = false;
  Vector3 moveDirection;
  engine::Event<engine::Collider*> delegateOnTriggerEnter;
  bool initSuccess = true;
  bool pathInitSuccess = true;
  engine::Ref<MulHermiteSpline> path;
  float totalMoveSplineLen = 0.0f;
  int curSplineIndex = 0;
  bool directionIsRight = true;
  engine::Ref<engine::Rigidbody> rb;
  float speed = 0.0f;
  float crashOutTime = 0.0f;  // the last knock-off from a spline that is not the main one; 0 = none
  bool beCrash = false;  // a crash reaction is running
  float crashTime = 0.0f;
  int isJiasu = 0;  // the input the crash reaction holds: 1 throttle, 2 brake, 0 none
  // What the wheeled vehicles share: the pause flag, the recovery timers and the body's parts.
  bool isStop = false;
  float stuckBeginTime = 0.0f;  // since when a wheel has been in the air; 0 = all grounded
  float stuckStayTime = 5.0f;
  float beginGotoMainSplineTime = 0.0f;
  engine::Ref<engine::SceneObject> ohter, carModel;
  std::vector<engine::Ref<engine::BoxCollider>> boxCollider;
  float TransformTypeSpeed = 0.0f;
  engine::Ref<MulCameraPathFollow> camerashake;
  int m_GearNum = 0;
  float m_GearFactor = 0.0f;
  int NoOfGears = 5;
  float m_RevRangeBoundary = 1.0f;
  float Revs = 0.0f;

  AVehicleController() = default;
  AVehicleController(const AVehicleController& other);

  // ---- properties ----
  bool IsAI() const { return isAI; }
  void SetIsAI(bool ai) { isAI = ai; }
  float GetAccelInput() const { return AccelInput; }
  float NosMaxSpeed() const { return nosMaxSpeed; }
  void SetNosMaxSpeed(float v) { nosMaxSpeed = v; }
  float MinSpeed() const { return minSpeed; }
  void SetMinSpeed(float v) { minSpeed = v; }
  float MaxSpeed() const { return maxSpeed; }
  void SetMaxSpeed(float v) { maxSpeed = v; }
  float MidSpeed() const { return midSpeed; }
  // 0 while immobilised, else clamped into [minSpeed, maxSpeed].
  void SetMidSpeed(float v);
  bool DirectionIsRight() const { return directionIsRight; }
  void SetDirectionIsRight(bool right) { directionIsRight = right; }
  int dirInt() const { return directionIsRight ? 1 : -1; }
  int CurSplineIndex() const { return curSplineIndex; }
  float LastEnterLaneTime() const { return lastEnterLaneTime; }
  float Speed() const { return speed; }
  float Mass() const;
  void SetMass(float m);
  // Horizontal speed of the body in km/h; 0 without a body.
  float currentSpeed() const;
  float RigidBodySpeed() const;

  // ---- the interface ----
  void Move(float accel, float handbrake) override;
  void RoateCar(InputDirection type) override;
  void ResetSpeedLimit() override;
  float GetXOffset() override { return xOffset; }
  void SetXOffset(float n) override { xOffset = n; }
  void Immobilized(bool immobily) override;
  void ForceSetSpeed(float speed) override;
  int GetCurrentLane() override { return currentLane; }
  int GetDesiredLane() override { return desiredLane; }
  virtual float GetLaneOffset(int laneIndex);
  bool IsTurningLeft() override { return desiredLane < currentLane; }
  bool IsTurningRight() override { return currentLane < desiredLane; }
  bool laneChangeInProgress() override { return currentLane != desiredLane; }
  bool IsTrendTurningLeft() override { return toLane < fromLane; }
  bool IsTrendTurningRight() override { return fromLane < toLane; }
  bool TrendLaneChangeInProgress() override { return fromLane != toLane; }
  VehicleType GetVehicleType() override { return vehicleType; }
  void SetCameraShake(engine::Transform* cameraController) override;
  void MuteEngineAudio(bool isMute) override;
  Vector3 GetCurPathPoint() override;
  Vector3 GetPathPointAlphaOffset(float alphaOffset) override;
  void GetPathPosition(float& x, float& y) override;
  float GetPathLength() override;
  void GetSize(float& width, float& length, float& height) override;
  bool GetBackCenterPosition(float& x, float& y) override;
  bool GetFrontCenterPosition(float& x, float& y) override;

  HermiteSpline* GetCurSpline();
  HermiteSpline* GetMainSpline();
  // On the main loop, by instance id.
  bool OnMainSpline();
  // The distance along the main loop while on it, else -1.
  void UpdateTotalMoveSplineLen();
  bool DirectionIsRealRight() const;
  bool CheckAlphaIsBig(float targetAlpha) const;
  void ShakeCamera();
  void Stop() { isStop = true; }
  void Sart() { isStop = false; }
  // Deactivates "other" and "car_model", drops the body, disables the boxes and stops.
  void Hide() override;

  // When the component starts.
  void Start() override { Init(); }

  // ---- for the concrete vehicle ----
  // False after a failed set-up or without a path (no step runs until a path
  // is given), else the lane's centre and the place on the path.
  virtual bool Init();
  virtual void UseNos();
  virtual void UseBrakeNos();
  virtual void OpenNos(bool open);
  virtual void ChangeAlpha();
  virtual void InitPosition() = 0;
  virtual void UpdatePosition() = 0;
  virtual void UpdateChangeLane();
  virtual void EvtOnSwipeLeft();
  virtual void EvtOnSwipeRight();
  virtual void updateInput();
  virtual void TurnLeft();
  virtual void TurnRight();
  virtual void TurnBack();
  virtual void ApplyLocalPositionToVisuals(engine::WheelCollider* collider, engine::Transform* mesh);
  virtual void AddForceAtWheel(engine::Transform* wheel, float force);
  virtual void ChangeCenterMass() {}
  virtual void KeepVehicleBalance() {}
  virtual void ApplyTorque(float frontBrake, float rearBrake, float frontMotor, float rearMotor) = 0;
  virtual void ApplyDrive();
  // Speeds after a hit from ahead or behind, then the crash expression.
  virtual void OnCrash(AVehicleController* other);
  virtual void BeCrashExpression(InputDirection direction);
  virtual void GoBackToNearestPointOfMainSpline();
  virtual void CreateTempHermite();
  virtual bool FrontWheelIsAir() = 0;
  virtual bool RearWheelIsAir() = 0;
  virtual bool OneWheelIsAir() = 0;
  virtual void CalculateRevs();
  virtual void CalculateGearFactor();
  virtual float CurveFactor(float factor) { return 1.0f - (1.0f - factor) * (1.0f - factor); }
  virtual void GearChanging();
  virtual float ULerp(float from, float to, float value) { return (1.0f - value) * from + value * to; }
  // A collider in the vehicle's trigger: the contact event, then the contact
  // rules of the car and the motorbike: knock-offs between splines, turning
  // back from or being hit by a lane change, then OnCrash.
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;

 protected:
  // The first wake-up steps: sound, type, lane count, the recorded speed bands.
  void WakeAs(VehicleType type, int lanes);
  static float Now();  // game time
  static Vector3 Horizontal(const Vector3& v) { return {v.x, 0.0f, v.z}; }
  // 0..360 to -180..180.
  static float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }
  // Whether the physics step has what it works with.
  bool CanStep() const { return initSuccess && pathInitSuccess && !isStop && rb && path; }
  // The box colliders and the children "other" and "car_model".
  void FindBodyParts();
  // The resets of a lost vehicle: fallen below -10, a wheel too long in the
  // air, the way back after a knock-off and its time-out. True when it was reset.
  bool ResetWhenLost(bool logFalls);
  // The air timer, after the step's work.
  void TrackAirTime();
  // Keeps only the yaw of the body's rotation.
  void KeepYaw();
  // The road point at the vehicle and the road's direction there: by alpha
  // once when usealpha asks (the rotation then keeps only its yaw), else the
  // nearest point.
  Vector3 RoadPoint(Vector3& direction);
  // The point of the vehicle's lane beside road point p, at the vehicle's
  // height, and the road's horizontal direction towards a point 0.01 ahead.
  Vector3 LanePoint(const Vector3& p, Vector3& road);
  // Back on the road 10 m ahead, lifted, at rest; updateIndex lets the road
  // query move the spline index and alpha.
  void ResetAhead(float lift, bool updateIndex);
  // The keys that drive and change lanes (editor only; the caller checks).
  void DriveKeys();
  // The vehicle of a collider on the "player" or "monster" layer.
  AVehicleController* VehicleOf(engine::Collider* other) const;
  // Starts the crash reaction that isJiasu names.
  void BeginCrashReaction();
  // The crash reaction each step: while `holding`, the input isJiasu names;
  // after that the input is released and the reaction ends.
  void UpdateCrashReaction(bool holding);
  // A continuous force of p times the mass along v.
  void Push(const Vector3& v, float p);
  NewCarAudio* Audio() const { return caraudio.Get(); }
  void ReportVehicleContact(engine::Collider* other);
  // WheelCollider::WorldPosition, with the wheels' parent read once a step.
  Vector3 WheelPosition(const engine::WheelCollider& wheel);

  // The parents of the wheel colliders and of the wheel meshes.
  ParentPose wheelParent_, meshParent_;
};

}  // namespace V07
