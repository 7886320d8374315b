/*
 * Moves an aircraft along its flight path and, on command, through a dive at a car on that car's
 * own road. Outside an attack, Update advances moveLenght by speed and places the aircraft from
 * that length, upOffset and xOffset, while a running turn shifts xOffset. Poke records the lane
 * and the place relative to the car; Update then switches on pokeStage and lets Follow,
 * DiveAndStrike or UpdateReturnMoveLine set the position instead. moveLenght stands still until
 * CalcReturnMoveLineParam sets it again. A set pokeTarget marks the attack as running, and
 * clearing it hands control back to the flight.
 */
#include "chase/aircraft/AircraftController.h"

#include <cmath>

#include "chase/vehicles/CarController.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

using engine::Quaternion;
using engine::Vector3;

// Stands for "no position given" in CalcPokeTargetPoint. It is passed on unchanged, so IsInvalid
// can compare it exactly.
const Vector3 AircraftController::INVALID_POS{-10000, -10000, -10000};

namespace {
// A horizontal unit vector across the direction: +z gives +x, so a positive offset lies on that
// side. It follows the path's direction, not the flight's, and so does not flip when speed changes
// sign.
Vector3 SideOf(const Vector3& direction) { return Vector3::Cross(Vector3::Up(), direction).Normalized(); }
bool IsInvalid(const Vector3& p) {
  return p.x == AircraftController::INVALID_POS.x && p.y == AircraftController::INVALID_POS.y &&
         p.z == AircraftController::INVALID_POS.z;
}
}  // namespace

// moveLenght, roateFlag, pokeOffset and the component references are left out because Start
// derives them from the copied fields and the copy's own scene object.
AircraftController::AircraftController(const AircraftController& o)
    : Behaviour(o),
      path(o.path),
      curSplineIndex(o.curSplineIndex),
      alpha(o.alpha),
      speed(o.speed),
      downSpeed(o.downSpeed),
      upOffset(o.upOffset),
      xOffset(o.xOffset),
      propeller(o.propeller),
      propellerRotSpeed(o.propellerRotSpeed),
      xRotVector(o.xRotVector) {}

void AircraftController::Start() {
  rb = GetComponent<engine::Rigidbody>();
  for (engine::BoxCollider* b : GetSceneObject()->GetComponents<engine::BoxCollider>()) boxCollider.emplace_back(b);
  engine::Transform* t = GetTransform();
  if (engine::Transform* o = t->Find("other")) ohter = o->GetSceneObject();
  if (engine::Transform* m = t->Find("car_model")) carModel = m->GetSceneObject();
  if (MulHermiteSpline* p = path.Get()) {
    Vector3 direction;
    const Vector3 point = p->Interpolate(curSplineIndex, alpha, direction, true);
    // From here on moveLenght, not alpha, holds the place on the flight path; Follow and
    // CalcPokeTargetPoint overwrite alpha with places on the car's road.
    moveLenght = p->GetPathLength(curSplineIndex) * alpha;
    t->SetPosition(point + Vector3::Up() * upOffset);
    if (direction.SqrMagnitude() > 0.0f) t->SetRotation(Quaternion::LookRotation(direction));
  } else {
    engine::Log::Error("AircraftController on " + Name() + ": no flight path");
  }
  // Picks the side to which the nose swings in a turn. It is read from the starting offset only
  // and stays the same when xOffset is mirrored later.
  if (xOffset > 0.0f) roateFlag = -1;
  // How far the aircraft's origin lies above the stinger's tip. Added to the strike point, it
  // brings the tip, not the origin, onto the car: a tip 1.5 below gives +1.5.
  if (engine::Transform* stinger = t->Find("point/duci_point"))
    pokeOffset = {0, t->Position().y - stinger->Position().y, 0};
}

// A null pathObj clears the path, whereas a speed of zero or less leaves the present value as it
// is.
void AircraftController::SetConfig(engine::SceneObject* pathObj, float s, float ds) {
  path = pathObj ? pathObj->GetComponent<MulHermiteSpline>() : nullptr;
  if (s > 0.0f) SetSpeed(s);
  if (ds > 0.0f) downSpeed = ds;
}

void AircraftController::SetSpeed(float s) { speed = std::fabs(s) * (speed < 0.0f ? -1.0f : 1.0f); }

// ---- flight ----

Quaternion AircraftController::CalcDirectionRotate(const Vector3& direction, bool hasXRotate) const {
  // With a negative speed the aircraft flies against the path, so its nose has to point the other
  // way. The tilt and the turn's yaw are multiplied on the right, so they act in the aircraft's
  // own axes after the heading.
  const Vector3 d = speed < 0.0f ? -direction : direction;
  Quaternion q = d.SqrMagnitude() > 0.0f ? Quaternion::LookRotation(d) : Quaternion::Identity();
  if (hasXRotate) q = q * Quaternion::Euler(xRotVector);
  return q * Quaternion::Euler(trunRoundRotation);
}

void AircraftController::UpdateChangeDir() {
  // A request is taken up only when no turn is running. One made in mid-turn stays in changeDir
  // and starts the way back on the update after the turn ends.
  if (changeDir && changeDirXToOffset == kInf) {
    changeDir = false;
    changeDirXToOffset = -xOffset;
  }
  if (changeDirXToOffset == kInf) return;
  const float c = changeDirXToOffset;
  auto finish = [this, c] {
    xOffset = c;
    changeDirXToOffset = kInf;
    trunRoundRotation = Vector3::Zero();
  };
  // A turn asked on the centre line only reverses (the rotation below would divide by 0).
  if (c == 0.0f) {
    speed = -speed;
    finish();
    return;
  }
  const float old = xOffset;
  const float before = c - old;
  const float now = old + (before > 0.0f ? 1.0f : -1.0f) * 10.0f * engine::Time::DeltaTime();
  // Reversed once, on the step that reaches or crosses the centre line.
  if (old != 0.0f && (now == 0.0f || (old > 0.0f) != (now > 0.0f))) speed = -speed;
  xOffset = now;
  const float a = c - now;
  // The yaw grows from 0 to 90 degrees up to the centre line and runs from -90 to 0 after it.
  // Going from 6 to -6 with roateFlag -1, an offset of 5.8 gives a = -11.8, then 0.2, so 3
  // degrees; 0.2 gives 87 and -0.2 gives -87. The reversed speed adds 180 to the last, making 93,
  // so the nose swings on without a jump.
  trunRoundRotation.y = (std::fabs(a) > std::fabs(c) ? a - 2.0f * c : a) * static_cast<float>(roateFlag) / c * 90.0f;
  // Once the remaining way is zero or has changed sign, finish replaces the overshot offset with
  // the exact target.
  if (a == 0.0f || (a > 0.0f) != (before > 0.0f)) finish();
}

void AircraftController::UpdateMoveAlongLine() {
  MulHermiteSpline* p = path.Get();
  if (!p) return;
  // Must come before the advance, as it may reverse speed and change the xOffset and yaw used
  // below.
  UpdateChangeDir();
  moveLenght += speed * engine::Time::DeltaTime();
  engine::Transform* t = GetTransform();
  Vector3 point = t->Position(), direction;
  p->GetPointByLength(curSplineIndex, point, direction, moveLenght);
  t->SetPosition(point + Vector3::Up() * upOffset + SideOf(direction) * xOffset);
  t->SetRotation(CalcDirectionRotate(direction, true));
}

void AircraftController::GetPathPosition(float& x, float& y) {
  x = xOffset;
  y = -1.0f;
  // On the main loop, by identity: the path's last spline may be a temporary one.
  MulHermiteSpline* p = path.Get();
  HermiteSpline* main = p ? p->GetMainSpline() : nullptr;
  HermiteSpline* current = p ? p->GetHermiteSpline(curSplineIndex) : nullptr;
  if (main && current && main->GetInstanceID() == current->GetInstanceID()) y = moveLenght;
}

std::shared_ptr<RoadSegment> AircraftController::LengthSegment(float len, int& index) {
  MulHermiteSpline* p = path.Get();
  HermiteSpline* s = p ? p->GetHermiteSpline(curSplineIndex) : nullptr;
  return s ? s->GetLenSegment(len, index) : nullptr;
}

// Sart clears only isStop; it brings back neither the body, the colliders nor the models.
void AircraftController::Hide() {
  if (engine::SceneObject* o = ohter.Get()) o->SetActive(false);
  if (engine::SceneObject* m = carModel.Get()) m->SetActive(false);
  if (engine::Rigidbody* body = rb.Get()) engine::Object::Destroy(body);
  rb = nullptr;
  for (const auto& b : boxCollider)
    if (engine::BoxCollider* c = b.Get()) c->SetEnabled(false);
  isStop = true;
}

// ---- the attack ----

V07::CarController* AircraftController::TargetCar() {
  // Looked up afresh on each call, since the car may be gone by then. Clearing pokeTarget is what
  // makes PokeIsOver true; pokeStage keeps its last value.
  engine::SceneObject* target = pokeTarget.Get();
  V07::CarController* car = target ? target->GetComponent<V07::CarController>() : nullptr;
  if (!car || !car->path) pokeTarget = nullptr;
  return car && car->path ? car : nullptr;
}

void AircraftController::Poke(engine::SceneObject* targetObj, float warnningTime, float inPokeTime,
                              float inPokeFailedTime) {
  if (pokeTarget) engine::Log::Error("Poke last not finished!");
  // Set before TargetCar, which reads it. A running attack is replaced, and a null target just
  // ends it.
  pokeTarget = targetObj;
  if (!targetObj) return;
  V07::CarController* car = TargetCar();
  if (!car) {
    std::string text = "AircraftController on ";
    text += Name();
    text += ": Poke needs a V07.CarController on a path, ";
    text += targetObj->Name();
    text += " has none";
    engine::Log::Error(text);
    return;
  }
  pokeWarnningEndTime = engine::Time::GameTime() + warnningTime;
  pokeStage = 1;
  pokeTime = inPokeTime;
  pokeFailedTime = inPokeFailedTime;
  // Keeps the offset of the lane the car is in now. The dive aims at this lane, so a car that
  // leaves it in time is missed.
  pokeXOffset = CalcFollowTargetOffsetRotate();
  pokeFinishWaitEndTime = 2.0f;
  pokeSuccess = false;
}

float AircraftController::CalcFollowTargetOffsetRotate() {
  // Records where the aircraft is relative to the car's road: the offset from the nearest road
  // point, the road's direction there, and how far that point trails the car. With the car at 100
  // and the point at 80, pathLenOffset is 20. Follow rebuilds the position from these three.
  V07::CarController* car = TargetCar();
  if (!car) return 0.0f;
  MulHermiteSpline& road = *car->path;
  int idx = car->curSplineIndex;
  float a = 0.0f;
  Vector3 direction;
  const Vector3 here = GetTransform()->Position();
  const Vector3 foot = road.FindNearestPointXZ(idx, here, a, direction, 5, true);
  targetOffset = here - foot;
  targetOffsetDirection = direction;
  float x = 0.0f, y = 0.0f;
  car->GetPathPosition(x, y);
  pathLenOffset = y - a * road.GetPathLength(idx);
  pokeRotate = CalcDirectionRotate(direction, false);
  return car->GetLaneOffset(car->GetCurrentLane());
}

void AircraftController::PokeFollowUpdate() {
  if (V07::CarController* car = TargetCar()) Follow(*car);
}

void AircraftController::Follow(V07::CarController& car) {
  MulHermiteSpline& road = *car.path;
  const Vector3 at = car.GetTransform()->Position();
  int idx = car.curSplineIndex;
  road.FindNearestPointXZ(idx, at, alpha, 5, true);
  const float length = road.GetPathLength(idx);
  float len = length * alpha - pathLenOffset;
  // The road is treated as a loop and wrapped once: on a length of 400, a car at 10 with an offset
  // of 20 gives -10, which becomes 390.
  if (len < 0.0f) {
    len += length;
  } else if (len > length) {
    len -= length;
  }
  Vector3 point, direction;
  road.GetPointByLength(idx, point, direction, len);
  point.y = at.y;
  // The recorded offset is turned by as much as the road has bent since, so the aircraft keeps its
  // side of the road through curves.
  GetTransform()->SetPosition(point + Quaternion::FromToRotation(targetOffsetDirection, direction) * targetOffset);
}

Vector3 AircraftController::CalcPokeTargetPoint(Quaternion& dir, const Vector3& pos) {
  V07::CarController* car = TargetCar();
  if (!car) {
    dir = Quaternion::Identity();
    return Vector3::Zero();
  }
  const Vector3 at = car->GetTransform()->Position();
  int idx = car->curSplineIndex;
  Vector3 direction;
  Vector3 point = car->path->FindNearestPointXZ(idx, IsInvalid(pos) ? at : pos, alpha, direction, 5, true);
  point.y = at.y;
  // Shifted to the lane stored in pokeXOffset, not to where the car is across the road.
  point += SideOf(direction) * pokeXOffset;
  dir = direction.SqrMagnitude() > 0.0f ? Quaternion::LookRotation(direction) : Quaternion::Identity();
  return point;
}

void AircraftController::DiveAndStrike(V07::CarController& car) {
  const float dt = engine::Time::DeltaTime();
  float width = 0, length = 0, height = 0;
  car.GetSize(width, length, height);
  // After a hit the aim drifts from the lane's offset to the car's real one, so the aircraft stays
  // on it. This has to precede the target's calculation.
  if (pokeSuccess) pokeXOffset = engine::Mathf::Lerp(pokeXOffset, car.GetXOffset(), dt * 5.0f);
  Quaternion heading;
  const Vector3 target = CalcPokeTargetPoint(heading, INVALID_POS) + pokeOffset + Vector3::Up() * height;
  engine::Transform* t = GetTransform();
  // The car's speed is divided by 3.6, from km/h to m/s, and added so that a car driving away
  // cannot outrun the dive: 72 km/h adds 20 m/s to downSpeed.
  float step = (downSpeed + car.currentSpeed() / 3.6f) * dt;
  const float distance = Vector3::Distance(t->Position(), target);
  if (step > distance) {
    step = distance;
    // The exact comparison works because both sides come from GetLaneOffset, and pokeXOffset is
    // not blended before a hit.
    if (pokeStage == 2) {
      // Hit only when the car is still in the lane it was in when the attack began.
      pokeSuccess = car.GetLaneOffset(car.GetCurrentLane()) == pokeXOffset;
      pokeEndTime = engine::Time::GameTime() + (pokeSuccess ? pokeTime : pokeFailedTime);
      pokeStage = 3;
    }
  }
  // On a miss the stage is already 3 and pokeSuccess false, so even the last step is not made and
  // the aircraft hangs short of the point.
  if (pokeStage == 2 || pokeSuccess) t->SetPosition(Vector3::MoveTowards(t->Position(), target, step));
  if (pokeStage == 3 && engine::Time::GameTime() > pokeEndTime) {
    pokeStage = 4;
    CalcReturnMoveLineParam(false);
  }
}

// Fixes the end point and rotation of a straight return and moves moveLenght to the nearest path
// point, from which the flight resumes. The end point leaves out upOffset, which the next
// UpdateMoveAlongLine adds.
void AircraftController::CalcReturnMoveLineParam(bool useOffset) {
  MulHermiteSpline* p = path.Get();
  if (!p) return;
  engine::Transform* t = GetTransform();
  float a = 0.0f;
  Vector3 direction;
  const Vector3 point = p->FindNearestPointXZ(curSplineIndex, t->Position(), a, direction, 5, true);
  returnLinePosition = useOffset ? point + SideOf(direction) * xOffset : point;
  returnLinePosBeginRotate = t->Rotation();
  returnLinePosRotate = CalcDirectionRotate(direction, true);
  returnLinePosDistance = Vector3::Distance(t->Position(), returnLinePosition);
  moveLenght = p->GetPathLength(curSplineIndex) * a;
}

bool AircraftController::UpdateReturnMoveLine(bool updateRotate) {
  engine::Transform* t = GetTransform();
  const float remaining = Vector3::Distance(t->Position(), returnLinePosition);
  const float step = downSpeed * engine::Time::DeltaTime();
  const bool done = remaining <= step;
  t->SetPosition(done ? returnLinePosition : Vector3::MoveTowards(t->Position(), returnLinePosition, step));
  if (updateRotate) {
    // A return of no distance ends with its end rotation.
    const float left = Vector3::Distance(t->Position(), returnLinePosition);
    // Blends by the share of the way covered: 10 left of 40 gives 0.75. The final snap leaves 0
    // and so gives exactly 1.
    t->SetRotation(returnLinePosDistance > 0.0f
                       ? Quaternion::Slerp(returnLinePosBeginRotate, returnLinePosRotate,
                                           (returnLinePosDistance - left) / returnLinePosDistance)
                       : returnLinePosRotate);
  }
  return done;
}

void AircraftController::Update() {
  if (isStop) return;
  const float dt = engine::Time::DeltaTime();
  if (engine::Transform* p = propeller.Get()) p->Rotate(Vector3::Forward(), propellerRotSpeed * dt);
  V07::CarController* car = pokeTarget ? TargetCar() : nullptr;
  if (!car) {
    UpdateMoveAlongLine();
    return;
  }
  const float now = engine::Time::GameTime();
  switch (pokeStage) {
    case 1:
      Follow(*car);
      if (pokeWarnningEndTime <= now) pokeStage = 2;
      break;
    case 2:
    case 3:
      DiveAndStrike(*car);
      break;
    case 4:
      if (UpdateReturnMoveLine(false)) {
        pokeStage = 5;
        // Takes the offsets again from the place the climb ended; with the old ones Follow would
        // jump back to where the attack began.
        CalcFollowTargetOffsetRotate();
        pokeFinishWaitEndTime = now + 2.0f;
      }
      break;
    case 5:
      Follow(*car);
      if (now > pokeFinishWaitEndTime) {
        pokeStage = 6;
        CalcReturnMoveLineParam(true);
      }
      break;
    case 6:
      if (UpdateReturnMoveLine(true)) pokeTarget = nullptr;
      break;
    default:
      break;
  }
  if (pokeStage >= 1 && pokeStage <= 3)
    GetTransform()->SetRotation(Quaternion::Slerp(GetTransform()->Rotation(), pokeRotate, dt * 10.0f));
}

int AircraftController::GetWillPokePoint(float& x, float& y, float& z, float& rx, float& ry, float& rz, float& rw) {
  x = y = z = rx = ry = rz = rw = 0.0f;
  // Past stage 3 all seven values stay zero, rw included. Without a target in an earlier stage the
  // rotation is the identity, so rw is 1.
  if (pokeStage > 3) return pokeStage;
  Quaternion q;
  const Vector3 p = CalcPokeTargetPoint(q, pokeStage == 3 ? GetTransform()->Position() : INVALID_POS);
  x = p.x;
  y = p.y;
  z = p.z;
  rx = q.x;
  ry = q.y;
  rz = q.z;
  rw = q.w;
  return pokeStage;
}

// ---- contacts ----

void AircraftController::Contact(engine::Collider* other) {
  engine::SceneObject* o = other ? other->GetSceneObject() : nullptr;
  if (!o) return;
  static const int player = engine::Layers::NameToLayer("player"), monster = engine::Layers::NameToLayer("monster");
  // Stay reports here as well as Enter, so listeners can hear the same collider many times during
  // one contact.
  if (o->Layer() == player || o->Layer() == monster) delegateOnTriggerEnter.Invoke(other);
}

void AircraftController::OnTriggerEnter(engine::Collider* other) { Contact(other); }
void AircraftController::OnTriggerStay(engine::Collider* other) { Contact(other); }
