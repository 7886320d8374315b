#pragma once
// An enemy aircraft of the chase scene. It flies its own multi-spline flight
// path at a lateral and a height offset, turns round by crossing to the
// mirrored offset, and on command makes a staged dive attack on a car:
// 1 warning while shadowing the car, 2 the dive to the strike point, 3 the
// strike (held after a miss), 4 the climb back to the flight line, 5 two
// seconds of shadowing, 6 the glide back onto its offset; then it flies on.
// Runs once per frame, on game time.
#include <limits>
#include <memory>
#include <vector>

#include "chase/track/MulHermiteSpline.h"
#include "engine/collections/Event.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace V07 {
class CarController;
}

class AircraftController : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  using Quaternion = engine::Quaternion;
  static constexpr const char* kTypeName = "AircraftController";
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  static const Vector3 INVALID_POS;

  engine::Ref<MulHermiteSpline> path;
  int curSplineIndex = 0;
  float alpha = 0.0f;
  float moveLenght = 0.0f;
  float speed = 50.0f;
  float downSpeed = 50.0f;
  float upOffset = 0.0f;
  float xOffset = 6.0f;
  engine::Ref<engine::Transform> propeller;
  float propellerRotSpeed = 50000.0f;
  Vector3 xRotVector{20, 0, 0};
  bool changeDir = false;
  float changeDirXToOffset = kInf;
  Vector3 trunRoundRotation;
  int roateFlag = 1;
  engine::Ref<engine::SceneObject> pokeTarget;
  int pokeStage = 0;
  float pokeWarnningEndTime = 0.0f;
  float pokeTime = 0.0f, pokeFailedTime = 0.0f;
  float pokeEndTime = 0.0f;
  float pokeFinishWaitEndTime = 0.0f;
  float pokeXOffset = 0.0f;
  bool pokeSuccess = false;
  Vector3 pokeOffset;
  Quaternion pokeRotate = Quaternion::Identity();
  Vector3 targetOffset, targetOffsetDirection;
  float pathLenOffset = 0.0f;
  Vector3 returnLinePosition = INVALID_POS;
  Quaternion returnLinePosBeginRotate = Quaternion::Identity(), returnLinePosRotate = Quaternion::Identity();
  float returnLinePosDistance = 0.0f;
  engine::Ref<engine::SceneObject> ohter, carModel;
  std::vector<engine::Ref<engine::BoxCollider>> boxCollider;
  engine::Ref<engine::Rigidbody> rb;
  bool isStop = false;
  engine::Event<engine::Collider*> delegateOnTriggerEnter;

  AircraftController() = default;
  // The scene-set fields; the event's listeners and run-time state start afresh.
  AircraftController(const AircraftController& other);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AircraftController>(); }

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;

  void SetConfig(engine::SceneObject* pathObj, float s, float ds);
  float Speed() const { return speed; }
  // Keeps the flight direction: the size of s with the sign of the speed.
  void SetSpeed(float s);
  float DownSpeed() const { return downSpeed; }
  void SetDownSpeed(float s) { downSpeed = s; }
  void Poke(engine::SceneObject* targetObj, float warnningTime, float inPokeTime, float inPokeFailedTime);
  bool PokeIsOver() const { return !pokeTarget; }
  // The stage; up to stage 3 also the strike point and the road's heading there.
  int GetWillPokePoint(float& x, float& y, float& z, float& rx, float& ry, float& rz, float& rw);
  void TurnRound() { changeDir = true; }
  bool TurnRoundIsOver() const { return !changeDir && changeDirXToOffset == kInf; }
  // x the lateral offset; y the distance flown while on the main loop, else -1.
  void GetPathPosition(float& x, float& y);
  std::shared_ptr<RoadSegment> LengthSegment(float len, int& index);
  void Hide();
  void Stop() { isStop = true; }
  void Sart() { isStop = false; }

  Quaternion CalcDirectionRotate(const Vector3& direction, bool hasXRotate) const;
  void UpdateMoveAlongLine();
  void UpdateChangeDir();
  float CalcFollowTargetOffsetRotate();
  void PokeFollowUpdate();
  Vector3 CalcPokeTargetPoint(Quaternion& dir, const Vector3& pos);
  void CalcReturnMoveLineParam(bool useOffset);
  bool UpdateReturnMoveLine(bool updateRotate);

 private:
  // The target's car; a target without one ends the attack.
  V07::CarController* TargetCar();
  // PokeFollowUpdate with the target's car already found.
  void Follow(V07::CarController& car);
  void DiveAndStrike(V07::CarController& car);
  void Contact(engine::Collider* other);
};
