/*
 * Moves a motorbike along its spline path by writing position and rotation directly, while the
 * rigidbody carries its speed. Awake finds the wheels and records the normal springs and the
 * inertia tensor; SetConfig then supplies path and lane. Each FixedUpdate refreshes the wheel
 * meshes and air flags before UpdatePosition advances the lane change, places the bike, caps its
 * speed and applies the forces. Lane changes work through roteAngle, zRotAngle and xOffset, which
 * carry over from step to step. While connected is false, the springs are restored instead.
 */
#include "chase/vehicles/motoController.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace V07 {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {
// Shrinks toward 0 by step, or reaches it.
float Toward0(float v, float step) { return std::fabs(v) > step ? v - Mathf::Sign(v) * step : 0.0f; }
}  // namespace

// A new scene-set field has to be added to this list, or clones silently get its default. Wheel
// colliders, normal springs and the tensor are left out because Awake finds them again on the
// clone.
motoController::motoController(const motoController& o)
    : AVehicleController(o),
      isEditor(o.isEditor),
      align(o.align),
      totalLane(o.totalLane),
      downforce(o.downforce),
      rot_change_speed(o.rot_change_speed),
      maxZRotAngle(o.maxZRotAngle),
      maxSteerAngle(o.maxSteerAngle),
      highspeedsteerAngle(o.highspeedsteerAngle),
      highspeedsteerAngleAtspeed(o.highspeedsteerAngleAtspeed),
      turnRoundTime(o.turnRoundTime),
      addWheelForce(o.addWheelForce),
      keepBalanceWheelForce(o.keepBalanceWheelForce),
      mesh_frontWheel(o.mesh_frontWheel),
      mesh_rearWheel(o.mesh_rearWheel),
      CoM(o.CoM),
      rearPendulumn(o.rearPendulumn),
      suspensionFront_down(o.suspensionFront_down) {}

// ---- set-up ----

void motoController::Awake() {
  WakeAs(VehicleType::Moto, totalLane);
  roteAngle = 0.0f;
  curMaxSteerAngle = maxSteerAngle;
  rb = GetComponent<engine::Rigidbody>();
  if (engine::Rigidbody* body = rb.Get()) {
    // Read before the centre of mass moves and written back after each move, so the bike keeps the
    // same resistance to turning wherever its centre of mass goes.
    oldTensor = body->InertiaTensor();
    if (CoM) {
      centerOfMassPos = CoM->LocalPosition();
      body->SetCenterOfMass(centerOfMassPos);
      body->SetInertiaTensor(oldTensor);
    }
    body->interpolation = engine::RigidbodyInterpolation::Interpolate;
  }
  engine::Transform* t = GetTransform();
  transform_frontWheel = t->Find("other/wheels/frontwheel");
  transform_rearWheel = t->Find("other/wheels/rearwheel");
  if (engine::Transform* f = transform_frontWheel.Get()) {
    coll_frontWheel = f->GetComponent<engine::WheelCollider>();
    // Taken in the bike's own frame, because ChangeCenterMass uses its z as the limit for shifting
    // the centre of mass.
    m_localPositionWheelFront = t->InverseTransformPoint(f->Position());
  }
  if (engine::Transform* r = transform_rearWheel.Get()) coll_rearWheel = r->GetComponent<engine::WheelCollider>();
  bool ok = false;
  if (coll_frontWheel && coll_rearWheel && mesh_frontWheel && mesh_rearWheel) {
    normalRearSuspSpring = coll_rearWheel->suspensionSpring.spring;
    normalFrontSuspSpring = coll_frontWheel->suspensionSpring.spring;
    // The height between front mesh and fork at rest; FixedUpdate keeps this gap as the wheel
    // travels.
    if (suspensionFront_down)
      suspensionAndFrontWheelLength = mesh_frontWheel->LocalPosition().y - suspensionFront_down->LocalPosition().y;
    FindBodyParts();
    ok = !boxCollider.empty() && ohter && carModel;
  }
  // A missing wheel, mesh or body part ends up here, and the cleared initSuccess makes Update
  // return at once.
  if (!ok) {
    engine::Log::Error("moto controller 初始化 失败");
    initSuccess = false;
  }
}

void motoController::SetConfig(engine::SceneObject* pathObj, int laneIndex) {
  // Path and lane must be in place before Init runs. A null object clears the path.
  path = pathObj ? pathObj->GetComponent<MulHermiteSpline>() : nullptr;
  currentLane = laneIndex;
  Init();
}

// ---- wheels ----

void motoController::ApplyTorque(float frontBrake, float rearBrake, float frontMotor, float rearMotor) {
  if (engine::WheelCollider* f = coll_frontWheel.Get()) {
    f->SetBrakeTorque(frontBrake);
    f->SetMotorTorque(frontMotor);
  }
  if (engine::WheelCollider* r = coll_rearWheel.Get()) {
    r->SetBrakeTorque(rearBrake);
    r->SetMotorTorque(rearMotor);
  }
}

void motoController::SetFrontSteer(float degrees) {
  if (engine::WheelCollider* f = coll_frontWheel.Get()) f->SetSteerAngle(degrees);
}

float motoController::FrontSteer() const {
  const engine::WheelCollider* f = coll_frontWheel.Get();
  return f ? f->SteerAngle() : 0.0f;
}

void motoController::ApplyLocalPositionToVisuals(engine::WheelCollider* collider, engine::Transform* mesh) {
  if (!collider || !mesh) return;
  const engine::Transform& wt = *collider->GetTransform();
  engine::Matrix4x4 world;
  Quaternion rotation;
  wheelParent_.WorldAndRotation(wt, world, rotation);
  const Vector3 c = world.MultiplyPoint3x4(collider->Center());
  wheelCCenter = c;
  const Vector3 w = collider->WorldPosition(world, rotation);
  meshParent_.SetPosition(*mesh, c + rotation * Vector3::Up() * (c.y - w.y - collider->suspensionDistance));
  if (rb && collider->radius > 0.0f) {
    const float vz = GetTransform()->InverseTransformDirection(rb->Velocity()).z;
    // Distance over circumference gives turns, of which a tenth is shown: with radius 0.35, one
    // metre of travel adds about 16 degrees. Both wheels share this angle, which is wrapped to
    // stay below 360.
    wheelXRotAngle += vz * engine::Time::DeltaTime() / (collider->radius * 2.0f * Mathf::PI) * 360.0f * 0.1f;
    wheelXRotAngle = Mathf::Repeat(wheelXRotAngle, 360.0f);
  }
  mesh->SetLocalRotation(Quaternion::Euler(wheelXRotAngle, collider->SteerAngle(), 0));
  engine::WheelHit hit;
  const bool air = !collider->GetGroundHit(hit);
  // A collider whose object name lacks "rear" counts as the front wheel, so renaming the wheel
  // objects affects these flags as well as the lookup in Awake.
  if (collider->GetSceneObject()->Name().find("rear") != std::string::npos) {
    rearWheelIsAir = air;
  } else {
    frontWheelIsAir = air;
  }
}

void motoController::RestoreRearSpring() {
  engine::WheelCollider* r = coll_rearWheel.Get();
  // Steps of 500 can end slightly below normal: with a normal of 20000, 20700 goes to 20200, then
  // 19700, and stays there.
  if (r && r->suspensionSpring.spring > normalRearSuspSpring) r->suspensionSpring.spring -= 500.0f;
}

void motoController::RestoreFrontSpring(float weakness) {
  engine::WheelCollider* f = coll_frontWheel.Get();
  if (!f) return;
  // The first call drops the spring to weakness and clears the flag, so later calls only stiffen
  // it. From 0 to a normal of 20000 takes 40 calls, as the first one already adds 500.
  if (forgeBlocked) {
    f->suspensionSpring.spring = weakness;
    forgeBlocked = false;
  }
  if (f->suspensionSpring.spring < normalFrontSuspSpring) f->suspensionSpring.spring += 500.0f;
}

// ---- frame and step ----

void motoController::Update() {
  if (!initSuccess || !pathInitSuccess || isStop) return;
  if (isAI) {
    Move(0, 0);
    return;
  }
  DeveloperKeys();
}

void motoController::DeveloperKeys() {
  // A player's hardware keyboard must not drive: the keys need the editor too.
  if (!isEditor || !engine::Application::IsEditor()) return;
  DriveKeys();
}

void motoController::FixedUpdate() {
  if (!CanStep()) return;
  // The wheels go first because KeepVehicleBalance, reached through UpdatePosition, reads the air
  // flags set here.
  ApplyLocalPositionToVisuals(coll_frontWheel.Get(), mesh_frontWheel.Get());
  ApplyLocalPositionToVisuals(coll_rearWheel.Get(), mesh_rearWheel.Get());
  CalculateRevs();
  GearChanging();
  UpdatePosition();
  if (engine::Transform* arm = rearPendulumn.Get(); arm && mesh_rearWheel) {
    // The arm's pitch follows the rear wheel's height: a local y of 0.05 gives 5 - 8 = -3 degrees.
    const Vector3 e = arm->LocalEulerAngles();
    arm->SetLocalEulerAngles({mesh_rearWheel->LocalPosition().y * 100.0f - 8.0f, e.y, e.z});
  }
  if (engine::Transform* fork = suspensionFront_down.Get(); fork && mesh_frontWheel) {
    const Vector3 p = fork->LocalPosition();
    fork->SetLocalPosition({p.x, mesh_frontWheel->LocalPosition().y - suspensionAndFrontWheelLength, p.z});
  }
}

void motoController::UpdatePosition() {
  engine::Transform* t = GetTransform();
  const float now = Now();
  if (ResetWhenLost(false)) return;
  const float dt = engine::Time::DeltaTime();
  if (connected) {
    // Runs before the heading is worked out, so this step's roteAngle and zRotAngle go into the
    // target rotation.
    UpdateChangeLane();
    Vector3 direction;
    const Vector3 p = RoadPoint(direction);
    // On the main loop by identity, not "the path's last spline".
    UpdateTotalMoveSplineLen();
    Vector3 road;
    t->SetPosition(LanePoint(p, road));
    CapSpeed();
    if (align) {
      moveDirection = directionIsRight ? road : -road;
      const Vector3 forward = Horizontal(t->Forward()).Normalized();
      float turn = Vector3::Angle(forward, moveDirection);
      // Angle is unsigned, so the cross product supplies the side. A bike 3 degrees right of the
      // road gets turn = -3; with roteAngle = 4 it yaws by 1 and ends 4 degrees right of the road.
      if (Vector3::Cross(forward, moveDirection).y < 0.0f) turn = -turn;
      const float yawStep = roteAngle + turn;
      const Vector3 euler = t->EulerAngles();
      float pitch = Mathf::Repeat(euler.x, 360.0f);
      // Pitch is held within 30 degrees of level: 50 becomes 30, and 300 becomes -30. The spin is
      // stopped too, or it would carry the bike past the limit again.
      if (pitch > 30.0f && pitch < 330.0f) {
        rb->SetAngularVelocity(Vector3::Zero());
        pitch = pitch <= 180.0f ? 30.0f : -30.0f;
      }
      const Quaternion target = Quaternion::Euler(pitch, euler.y, zRotAngle) * Quaternion::Euler(0, yawStep, 0);
      // A direction flip starts a timed ease, since turning about in a single step would be a
      // visible jump. Zero in beginTurnRound means no ease is running.
      if (directionIsRight != oldDirectionIsRight) {
        oldDirectionIsRight = directionIsRight;
        beginTurnRound = now;
      }
      if (beginTurnRound > 0.0f && now - beginTurnRound <= turnRoundTime) {
        t->SetRotation(Quaternion::Slerp(t->Rotation(), target, dt * 5.0f));
      } else {
        beginTurnRound = 0.0f;
        t->SetRotation(target);
        // Turns the velocity by the same yaw as the body, so the bike travels where it points
        // without losing speed.
        rb->SetVelocity(Quaternion::AngleAxis(yawStep, Vector3::Up()) * rb->Velocity());
      }
    }
    UpdateCrash();
    ApplyDrive();
    AddDownForce();
    ChangeCenterMass();
    KeepVehicleBalance();
    const float ms = rb->Velocity().Magnitude();
    rb->SetDrag(ms / 210.0f);
    rb->SetAngularDrag(ms / 20.0f + 7.0f);
  } else {
    RestoreRearSpring();
    RestoreFrontSpring(0.0f);
  }
  TrackAirTime();
}

void motoController::CapSpeed() {
  // Repairs the limits upward in this order: 50, 40, 45 for min, mid and max become 50, 50, 50.
  if (minSpeed < 0.0f) minSpeed = 0.0f;
  if (midSpeed < minSpeed) midSpeed = minSpeed;
  if (maxSpeed < midSpeed) maxSpeed = midSpeed;
  const Vector3 v = rb->Velocity();
  Vector3 h = Horizontal(v);
  // Nitro speeds the bike up, but never past maxSpeed.
  if (useNos && h.Magnitude() * 3.6f > nosMaxSpeed) h = h.Normalized() * (nosMaxSpeed / 3.6f);
  // Only the horizontal part is capped, in km/h, so falls and jumps keep their vertical speed.
  if (h.Magnitude() * 3.6f > maxSpeed) h = h.Normalized() * (maxSpeed / 3.6f);
  if (h.x != v.x || h.z != v.z) rb->SetVelocity({h.x, v.y, h.z});
  const float kmh = h.Magnitude() * 3.6f;
  // Negative when the bike moves against its heading; UpdateChangeLane picks its Move call by this
  // sign.
  speed = Vector3::Angle(h, GetTransform()->Forward()) > 90.0f ? -kmh : kmh;
  // Fades the steering limit with speed: from 10 down to 4 degrees at 60 km/h, a bike at 30 km/h
  // would get 7.
  curMaxSteerAngle = Mathf::Lerp(maxSteerAngle, highspeedsteerAngle, Mathf::Clamp01(kmh / highspeedsteerAngleAtspeed));
}

void motoController::UpdateCrash() {
  if (!beCrash) return;
  const float since = Now() - crashTime;
  // The lean is dropped shortly after the hit, overriding what UpdateChangeLane set earlier in the
  // step.
  if (since > 0.1f) zRotAngle = 0.0f;
  UpdateCrashReaction(since < 0.5f);
}

void motoController::AddDownForce() {
  // Scaling by mass makes the push the same for light and heavy bikes: a downforce of 0.5 at 20
  // m/s gives 10 m/s² along the bike's own down axis.
  rb->AddForce(-GetTransform()->Up() * (downforce * rb->Mass() * rb->Velocity().Magnitude()));
}

void motoController::ChangeCenterMass() {
  const float p = Signed(Mathf::Repeat(GetTransform()->LocalEulerAngles().x, 360.0f));
  // Maps a pitch of -30 to 30 degrees onto 0 to 1, so the centre of mass slides from the front
  // wheel's z to its mirror point behind. Level gives z = 0; with the front wheel at 0.8, a pitch
  // of 15 gives -0.4.
  const float f = Mathf::Clamp01((p / 30.0f + 1.0f) * 0.5f);
  const float zf = m_localPositionWheelFront.z;
  centerOfMassPos.z = Mathf::Lerp(zf, -zf, f);
  if (!CoM || !rb) return;
  CoM->SetLocalPosition(centerOfMassPos);
  rb->SetCenterOfMass(centerOfMassPos);
  rb->SetInertiaTensor(oldTensor);
}

void motoController::KeepVehicleBalance() {
  if (!frontWheelIsAir || !rearWheelIsAir || !connected || !rb) return;
  const float p = Mathf::Repeat(GetTransform()->EulerAngles().x, 360.0f);
  // Within 15 degrees of level nothing is applied. Beyond that the force grows with the tilt:
  // pitches of 48 and 312 both give a fifth of w, at the rear and front wheel respectively.
  if (p <= 15.0f || p >= 345.0f) return;
  const float w = keepBalanceWheelForce * rb->Mass();
  if (p <= 180.0f) {
    AddForceAtWheel(transform_rearWheel.Get(), Mathf::InverseLerp(15, 180, p) * w);
  } else {
    AddForceAtWheel(transform_frontWheel.Get(), (1.0f - Mathf::InverseLerp(180, 345, p)) * w);
  }
}

// ---- lanes ----

void motoController::TurnLeft() {
  AVehicleController::TurnLeft();
  // Subtracting the present yaw aims the wheel relative to the road, not the bike. With a limit of
  // 10, roteAngle 4 and dirInt 1, left gives -14 and right gives 6, each 10 degrees off the road's
  // direction.
  SetFrontSteer(-(curMaxSteerAngle + roteAngle) * static_cast<float>(dirInt()));
}

void motoController::TurnRight() {
  AVehicleController::TurnRight();
  SetFrontSteer((curMaxSteerAngle - roteAngle) * static_cast<float>(dirInt()));
}

void motoController::TurnBack() {
  AVehicleController::TurnBack();
  const float d = static_cast<float>(dirInt());
  // The lanes are compared after the base call, and equal lanes take the right-hand formula.
  SetFrontSteer(toLane < fromLane ? -(curMaxSteerAngle + roteAngle) * d : (curMaxSteerAngle - roteAngle) * d);
}

void motoController::UpdateChangeLane() {
  AVehicleController::UpdateChangeLane();
  updateInput();
  const float dt = engine::Time::DeltaTime();
  const float r = rot_change_speed;
  const float m = rb ? rb->Velocity().Magnitude() : 0.0f;
  const float d = static_cast<float>(dirInt());
  int target = toLane;
  const float centre = laneInfo.GetLaneCenter(target);
  const float s = Mathf::Sign(centre - xOffset);
  // At the default rate this is 200 degrees a second, so with a 0.02 s step a yaw of 10 goes to 6,
  // 2 and then 0.
  const float yawStep = dt * r * 20.0f;
  const float cap = curMaxSteerAngle;
  // Yaw offset toward the target lane, and the lateral move it makes.
  if (toLane == fromLane) {
    if (std::fabs(roteAngle) > yawStep) {
      Move(0, 0);
      roteAngle -= Mathf::Sign(roteAngle) * yawStep;
    } else {
      roteAngle = 0.0f;
    }
  } else {
    const bool shortOf = s * d > 0.0f ? roteAngle < cap : roteAngle > -cap;
    // The yaw may overshoot by less than one step and is set to the limit on the next: 4, 8, 12,
    // then 10.
    if (shortOf) roteAngle += s * yawStep * d;
    else roteAngle = s * cap * d;
    if (speed < 0.0f) Move(0, 1);
    else Move(1, 0);
    xOffset += s * dt * 20.0f * std::sin(std::fabs(roteAngle) * Mathf::Deg2Rad);
    // A changed sign means the centre was crossed, so the offset snaps onto it and the change
    // ends. The lean and steering below then start back to 0 in this same step.
    if (Mathf::Sign(centre - xOffset) != s) {
      xOffset = centre;
      fromLane = toLane;
      SetFrontSteer(-s * cap * d);
    }
  }
  // The lean, opposite to s·d.
  const float step = m * dt * r;
  if (fromLane == toLane) {
    zRotAngle = Toward0(zRotAngle, step);
  } else {
    const bool shortOf = s * d > 0.0f ? zRotAngle > -maxZRotAngle : zRotAngle < maxZRotAngle;
    if (shortOf) zRotAngle += -m * s * dt * r * d;
    else zRotAngle = -s * maxZRotAngle * d;
  }
  // The steering.
  const float steer = FrontSteer();
  if (fromLane == toLane) SetFrontSteer(Toward0(steer, step));
  else SetFrontSteer(std::fabs(steer) > step ? steer - m * s * dt * r * d : 0.0f);
}

// ---- placement ----

void motoController::InitPosition() {
  if (!path || !rb) return;
  engine::Transform* t = GetTransform();
  Vector3 direction;
  const Vector3 p = RoadPoint(direction);
  t->SetPosition(p + Vector3::Cross(t->Up(), direction).Normalized() * xOffset);
  const Vector3 euler = t->EulerAngles();
  // Roll is removed before the forward axis is read, so it can't distort the yaw measured against
  // the road.
  t->SetRotation(Quaternion::Euler(euler.x, euler.y, 0));
  const Vector3 forward = Horizontal(t->Forward()), road = Horizontal(direction);
  float a = Vector3::Angle(forward, road);
  if (Vector3::Cross(forward, road).y < 0.0f) a = -a;
  if (!directionIsRight) a += 180.0f;
  t->SetRotation(Quaternion::Euler(euler.x, euler.y + a, 0));
  // Stops the first physics step from taking the starting direction for a flip and easing into it.
  oldDirectionIsRight = directionIsRight;
}

void motoController::ReSetPosition() { ResetAhead(1.0f, true); }

// ---- crashes ----

void motoController::BeCrashExpression(InputDirection direction) {
  // A hit during a running reaction is ignored, so kicks don't pile up.
  if (beCrash || !rb) return;
  // Scaled by mass, so the kick changes the speed of any bike alike: 2 times 400 gives 800.
  const float f = addWheelForce * rb->Mass();
  switch (direction) {
    case InputDirection::Forward:
      AddForceAtWheel(transform_rearWheel.Get(), f);
      isJiasu = 2;
      break;
    case InputDirection::Back:
      AddForceAtWheel(transform_frontWheel.Get(), f);
      isJiasu = 1;
      break;
    case InputDirection::Left:
    case InputDirection::Right:
      AddForceAtWheel(transform_frontWheel.Get(), f);
      AddForceAtWheel(transform_rearWheel.Get(), f);
      break;
    default:
      return;  // not one of the four
  }
  BeginCrashReaction();
}

}  // namespace V07
