/*
 * Moves a wheeled car along a spline road, with lane changes, speed limits, crash reactions and
 * stabilising forces. Awake gathers the parts, SetConfig or SetAllConfig supplies the path, and
 * from then on FixedUpdate does the work: wheel contacts and their events first, then revs and
 * gears, then placement on the road, and anti-roll last. A lane change is carried between steps by
 * fromLane, toLane, xOffset and roteAngle, which the turn methods and UpdateChangeLane share.
 * Update itself only holds back waiting AI cars and reads the editor's keys.
 */
#include "chase/vehicles/CarController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"

namespace V07 {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

// The paths are indexed by Wheel, so their order must match the enumeration, as in the member
// tables below.
const char* const kWheelPaths[4] = {
    "other/wheel_collider/wheel_collider_front_left", "other/wheel_collider/wheel_collider_front_right",
    "other/wheel_collider/wheel_collider_rear_left", "other/wheel_collider/wheel_collider_rear_right"};

std::string VectorText(const Vector3& v) { return engine::text::Format("({0:F6}, {1:F6}, {2:F6})", v.x, v.y, v.z); }

constexpr CarController::Wheel kWheels[4] = {CarController::FrontLeft, CarController::FrontRight,
                                             CarController::RearLeft, CarController::RearRight};

// The named members of each wheel, in the order of the Wheel enumeration.
template <class M>
using WheelMembers = M CarController::*const[4];
constexpr WheelMembers<engine::Ref<engine::WheelCollider>> kColliders = {
    &CarController::m_WheelColliderFrontLeft, &CarController::m_WheelColliderFrontRight,
    &CarController::m_WheelColliderRearLeft, &CarController::m_WheelColliderRearRight};
constexpr WheelMembers<engine::Ref<engine::Transform>> kColliderTransforms = {
    &CarController::m_TransformWheelColliderFrontLeft, &CarController::m_TransformWheelColliderFrontRight,
    &CarController::m_TransformWheelColliderRearLeft, &CarController::m_TransformWheelColliderRearRight};
constexpr WheelMembers<engine::Ref<engine::Transform>> kMeshes = {
    &CarController::m_WheelMeshFrontLeft, &CarController::m_WheelMeshFrontRight, &CarController::m_WheelMeshRearLeft,
    &CarController::m_WheelMeshRearRight};
constexpr WheelMembers<Vector3> kLocalPositions = {
    &CarController::m_localPositionWheelFrontLeft, &CarController::m_localPositionWheelFrontRight,
    &CarController::m_localPositionWheelRearLeft, &CarController::m_localPositionWheelRearRight};
constexpr WheelMembers<bool> kInAir = {&CarController::FrontLeftWheelIsAir, &CarController::FrontRightWheelIsAir,
                                       &CarController::RearLeftWheelIsAir, &CarController::RearRightWheelIsAir};
constexpr WheelMembers<bool> kInAirFirstTime = {
    &CarController::FrontLeftWheelIsAirFirstTime, &CarController::FrontRightWheelIsAirFirstTime,
    &CarController::RearLeftWheelIsAirFirstTime, &CarController::RearRightWheelIsAirFirstTime};

}  // namespace

// The accessors turn a wheel index into a reference to the named member, so loops can both read
// and assign it while the members keep their separate names.
engine::Ref<engine::WheelCollider>& CarController::WheelColliderOf(Wheel w) { return this->*kColliders[w]; }
engine::Ref<engine::Transform>& CarController::TransformWheelColliderOf(Wheel w) {
  return this->*kColliderTransforms[w];
}
engine::Ref<engine::Transform>& CarController::WheelMeshOf(Wheel w) { return this->*kMeshes[w]; }
Vector3& CarController::LocalPositionWheelOf(Wheel w) { return this->*kLocalPositions[w]; }
bool& CarController::WheelIsAirOf(Wheel w) { return this->*kInAir[w]; }
bool& CarController::WheelIsAirFirstTimeOf(Wheel w) { return this->*kInAirFirstTime[w]; }

// ---- set-up ----

CarController::CarController(const CarController& o)
    : AVehicleController(o),
      isEditor(o.isEditor),
      usePhysic(o.usePhysic),
      carType(o.carType),
      jump(o.jump),
      downforce(o.downforce),
      backDamping(o.backDamping),
      align(o.align),
      maxSteerAngle(o.maxSteerAngle),
      highspeedsteerAngle(o.highspeedsteerAngle),
      highspeedsteerAngleAtspeed(o.highspeedsteerAngleAtspeed),
      m_WheelMeshFrontLeft(o.m_WheelMeshFrontLeft),
      m_WheelMeshFrontRight(o.m_WheelMeshFrontRight),
      m_WheelMeshRearLeft(o.m_WheelMeshRearLeft),
      m_WheelMeshRearRight(o.m_WheelMeshRearRight),
      m_WheelColliderOthers(o.m_WheelColliderOthers),
      m_WheelMeshOthers(o.m_WheelMeshOthers),
      totalLane(o.totalLane),
      rot_change_speed(o.rot_change_speed),
      addWheelForce(o.addWheelForce),
      keepBalanceWheelForce(o.keepBalanceWheelForce) {}

void CarController::Awake() {
  WakeAs(VehicleType::Car, totalLane);
  roteAngle = 0.0f;
  curMaxSteerAngle = maxSteerAngle;

  engine::Transform* t = GetTransform();
  FindBodyParts();
  engine::Transform* other = t->Find("other");

  skillLookPoints.clear();
  skillLookPointsSpeeds.clear();
  if (other) {
    engine::Transform* look = other->Find("skillLookPoints");
    // A car without look points gets a holder with one default point, so the list below is filled
    // from the same place in both cases.
    if (!look) {
      engine::SceneObject* holder = engine::SceneObject::Create("skillLookPoints");
      holder->GetTransform()->SetParent(other, false);
      engine::SceneObject* point = engine::SceneObject::Create("skillLookPoint_1");
      point->GetTransform()->SetParent(holder->GetTransform(), false);
      point->GetTransform()->SetLocalPosition({4.13f, 2.2f, -2.49f});
      point->GetTransform()->SetLocalEulerAngles({-0.934f, -35.7f, -5.29f});
      look = holder->GetTransform();
    }
    for (size_t i = 0; i < look->ChildCount(); ++i) {
      skillLookPoints.emplace_back(look->GetChild(i)->GetSceneObject());
      // One speed is added for each point, which keeps the two lists the same length and index.
      skillLookPointsSpeeds.push_back(1.0f);
    }
  }
  if (engine::Transform* point = t->Find("point")) {
    // Finds the named child or makes it. The given position applies only to a child made here; an
    // existing one keeps its own placement.
    auto child = [&](const char* name, Vector3 at) {
      if (engine::Transform* c = point->Find(name)) return c->GetSceneObject();
      engine::SceneObject* made = engine::SceneObject::Create(name);
      made->GetTransform()->SetParent(point, false);
      made->GetTransform()->SetLocalPosition(at);
      return made;
    };
    cameraPoint = child("camera_point", {0, 2, 0});
    endCameraPathParentPoint = child("end_camera_path_parent_point", {0, 0, 0});
  }

  for (Wheel i : kWheels) {
    engine::Transform* w = t->Find(kWheelPaths[i]);
    if (!w) continue;
    TransformWheelColliderOf(i) = w;
    LocalPositionWheelOf(i) = t->InverseTransformPoint(w->Position());
    WheelColliderOf(i) = w->GetComponent<engine::WheelCollider>();
    // The rear left wheel comes before the rear right one in kWheels, so its collider has already
    // been looked up when its resting height is taken here. WheelVisualsAndAir measures the
    // damper's stretch against that height.
    if (i == RearRight && carType == CarType::gangya) {
      if (!backDamping) {
        engine::Log::Error("钢牙需要配置后轮减震杆backdamping");
        initSuccess = false;
        return;
      }
      Vector3 p;
      if (m_WheelColliderRearLeft) p = m_WheelColliderRearLeft->WorldPosition();
      wheelOriginY = t->InverseTransformPoint(p).y;
    }
  }
  // A wheel that was not found above only gets skipped there; this check is what turns a missing
  // collider or mesh into a failed set-up.
  for (Wheel i : kWheels) {
    if (!WheelColliderOf(i) || !WheelMeshOf(i)) {
      engine::Log::Error("car controller 初始化 失败");
      initSuccess = false;
      return;
    }
  }
  rb = GetComponent<engine::Rigidbody>();
  if (rb) {
    // The tensor is read before the centre of mass moves and written back afterwards, so the car's
    // resistance to turning stays that of the original body. ChangeCenterMass restores the same
    // value each time it shifts the centre.
    oldTensor = rb->InertiaTensor();
    if (engine::Transform* mc = t->Find("other/massCenter")) {
      massCenter = mc;
      centerOfMassPos = mc->LocalPosition();
      rb->SetCenterOfMass(centerOfMassPos);
      engine::Log::Info("newTensor===" + VectorText(rb->InertiaTensor()) + "         oldTensor==" + VectorText(oldTensor));
      rb->SetInertiaTensor(oldTensor);
    }
  }
  if (engine::Transform* extra = t->Find("other/other_colider")) extra->GetSceneObject()->SetActive(false);
  for (const auto& b : boxCollider)
    if (b) b->SetEnabled(true);
}

void CarController::SetConfig(const CarPathInfo& info) {
  engine::Log::Info("SetConfig " + Name());
  path = info.path ? info.path->GetComponent<MulHermiteSpline>() : nullptr;
  usealpha = info.usealpha;
  alpha = info.alpha;
  currentLane = info.laneIndex;
  curSplineIndex = info.curSplineIndex;
  Init();
}

void CarController::SetAllConfig(const MulRBodyWheelCarInitInfo& c) {
  path = c.path ? c.path->GetComponent<MulHermiteSpline>() : nullptr;
  inputfrc = c.inputfrc;
  inputbrk = c.inputbrk;
  normalNos = c.nos;
  usealpha = c.usealpha;
  alpha = c.alpha;
  driftLength = c.driftLength;
  driftSpeed = c.driftSpeed;
  openDrift = c.openDrift;
  maxSpeed = c.maxSpeed;
  minSpeed = c.minSpeed;
  xOffset = c.xOffset;
  rb = GetComponent<engine::Rigidbody>();
  // The mass is set before Init runs, so anything there that reads the body sees the configured
  // value.
  if (rb) rb->SetMass(c.mass);
  Init();
}

void CarController::SetPathPositionByLen(float len) {
  if (!path) return;
  Vector3 point, direction;
  path->GetPointByLength(curSplineIndex, point, direction, len);
  engine::Transform* t = GetTransform();
  // Up crossed with the road direction points to the +x side of a road running along +z, so a
  // positive xOffset places the car on that side.
  const Vector3 side = Vector3::Cross(t->Up(), direction).Normalized();
  t->SetPositionAndRotation(point + side * xOffset, Quaternion::LookRotation(direction));
  totalMoveSplineLen = len;
}

void CarController::ConservationOfMomentum(float mass1, float vel1, float mass2, float vel2, float& vel1Out,
                                           float& vel2Out) {
  // These are the formulas for a head-on elastic collision, which keep both momentum and kinetic
  // energy. A mass of 1000 at 60 meeting 3000 at 20 comes out at 0 and 40. The masses must not add
  // up to zero.
  vel1Out = ((mass1 - mass2) * vel1 + 2 * mass2 * vel2) / (mass1 + mass2);
  vel2Out = (2 * mass1 * vel1 + (mass2 - mass1) * vel2) / (mass1 + mass2);
}

void CarController::SetAfterCrashSpeed(float vel, float mass) {
  float out1 = 0, out2 = 0;
  ConservationOfMomentum(Mass(), speed, mass, vel, out1, out2);
  // Only this car's result is applied; the other car has to work out its own from its side.
  ForceSetSpeed(out1);
}

// ---- wheels ----

void CarController::ApplyTorque(float frontBrake, float rearBrake, float frontMotor, float rearMotor) {
  // Slots 0 and 1 are the front wheels and 2 and 3 the rear ones, matching the Wheel values used
  // as indices.
  const float brakes[4] = {frontBrake, frontBrake, rearBrake, rearBrake};
  const float motors[4] = {frontMotor, frontMotor, rearMotor, rearMotor};
  for (Wheel i : kWheels)
    if (auto* w = WheelColliderOf(i).Get()) w->SetBrakeTorque(brakes[i]);
  for (Wheel i : kWheels)
    if (auto* w = WheelColliderOf(i).Get()) w->SetMotorTorque(motors[i]);
}

void CarController::SetFrontSteer(float degrees) {
  for (Wheel i : {FrontLeft, FrontRight})
    if (auto* w = WheelColliderOf(i).Get()) w->SetSteerAngle(degrees);
}

// UpdateChangeLane takes this one wheel's angle as the steering of the whole front axle, which
// works because both front wheels are set and changed together. A missing collider reads as
// straight ahead.
float CarController::FrontLeftSteer() const {
  const auto* w = m_WheelColliderFrontLeft.Get();
  return w ? w->SteerAngle() : 0.0f;
}

void CarController::ApplyLocalPositionToVisuals(engine::WheelCollider* collider, engine::Transform* mesh) {
  if (!collider || !mesh || !rb) return;
  meshParent_.SetPosition(*mesh, WheelPosition(*collider));
  const float dt = engine::Time::DeltaTime();
  const float vz = GetTransform()->InverseTransformDirection(rb->Velocity()).z;
  const float radius = collider->radius;
  if (radius > 0.0f) {
    // Distance over circumference gives turns, which are converted to degrees and cut to a tenth.
    // At 20 units per second, a 0.02 second step and radius 0.4, the wheel rolls 1 radian, or 57.3
    // degrees, and 5.73 are added. One running angle serves every wheel this method draws, and the
    // wrap at 360 keeps it small enough to stay precise.
    wheelXRotAngle += vz * dt / (radius * 2.0f * Mathf::PI) * 2.0f * Mathf::PI * 57.29578f * 0.1f;
    wheelXRotAngle = Mathf::Repeat(wheelXRotAngle, 360.0f);
  }
  mesh->SetLocalRotation(Quaternion::Euler(wheelXRotAngle, collider->SteerAngle(), 0));
}

void CarController::WheelVisualsAndAir() {
  for (Wheel i : kWheels) {
    engine::WheelCollider* w = WheelColliderOf(i).Get();
    ApplyLocalPositionToVisuals(w, WheelMeshOf(i).Get());
    if (!w) continue;
    engine::WheelHit hit;
    if (w->GetGroundHit(hit)) {
      // Sound is tied to the change from air to ground, so a wheel that stays down makes none. The
      // first landing only clears the first-time flag, which keeps the car quiet as it settles.
      // Later ones pass the hit force as a volume: 2500 of 10000 gives 0.25.
      if (WheelIsAirOf(i)) {
        WheelIsAirOf(i) = false;
        if (WheelIsAirFirstTimeOf(i)) WheelIsAirFirstTimeOf(i) = false;
        else if (NewCarAudio* a = Audio()) a->PlaySmashGround(Mathf::InverseLerp(0, 10000, hit.force));
      }
    } else {
      WheelIsAirOf(i) = true;
    }
    if (i == RearLeft && carType == CarType::gangya && backDamping) {
      const float h = GetTransform()->InverseTransformPoint(w->WorldPosition()).y;
      // The scale is 1 at the resting height, 0.8 when the wheel sits 0.5 higher against the body
      // and about 1.33 when it hangs 0.5 lower. The height must stay more than 2 above the
      // negative side of rest, or the divisor reaches zero.
      backDamping->SetLocalScale({1, 1, 2.0f / (h - wheelOriginY + 2.0f)});
    }
  }
  // The extra wheels are paired by index, so the lists are ignored unless their lengths agree.
  // They are only drawn and take no part in the air flags or landing sounds.
  if (!m_WheelColliderOthers.empty() && m_WheelColliderOthers.size() == m_WheelMeshOthers.size())
    for (size_t i = 0; i < m_WheelColliderOthers.size(); ++i)
      if (m_WheelColliderOthers[i] && m_WheelMeshOthers[i])
        ApplyLocalPositionToVisuals(m_WheelColliderOthers[i].Get(), m_WheelMeshOthers[i].Get());
}

void CarController::ContactEvents() {
  const bool rear = RearWheelIsGround();
  if (rear != rearWheelIsGround) {
    // The new state is stored before the delegate runs, so a listener that reads the flag sees the
    // value it was told about.
    rearWheelIsGround = rear;
    delegateOnRearWheelIsGroundChange.Invoke(rear);
  }
  const bool one = OneWheelIsGround();
  if (one && !oneWheelIsGround) {
    oneWheelIsGround = true;
    delegateOnWheelIsGroundChange.Invoke(true);
    if (NewCarAudio* a = Audio()) a->PlayTireGround(true);
    // The tyre sound starts at the first contact too, but the shake sound waits for a later
    // landing.
    if (oneWheelIsGroundFirstTime) oneWheelIsGroundFirstTime = false;
    else if (NewCarAudio* a = Audio()) a->PlaySmashGroundCarShake();
  } else if (!one && oneWheelIsGround) {
    oneWheelIsGround = false;
    delegateOnWheelIsGroundChange.Invoke(false);
    if (NewCarAudio* a = Audio()) a->PlayTireGround(false);
  }
}

// ---- frame and step ----

void CarController::Update() {
  if (!initSuccess || !pathInitSuccess || isStop) return;
  // An AI car whose travelled length is still negative is held at zero input until the length
  // reaches 0.
  if (isAI && totalMoveSplineLen < 0) {
    Move(0, 0);
    return;
  }
  DeveloperKeys();
}

void CarController::DeveloperKeys() {
  // A player's hardware keyboard must not drive: the keys need the editor too.
  if (!isEditor || isAI || !engine::Application::IsEditor()) return;
  using engine::Input;
  namespace K = engine::KeyCode;
  DriveKeys();
  // Letter keys are reached as an offset from A, which relies on the letter codes being
  // consecutive.
  if (Input::GetKeyDown(K::A + ('n' - 'a'))) OpenNos(!useNos);
  if (Input::GetKeyDown(K::A + ('s' - 'a'))) Immobilized(!stopOperate);
  if (Input::GetKeyDown(K::Space) && rb) rb->AddForce(Vector3::Up() * jump);
}

void CarController::FixedUpdate() {
  if (!CanStep()) return;
  WheelVisualsAndAir();
  ContactEvents();
  CalculateRevs();
  GearChanging();
  // Alpha has to advance before UpdatePosition, which reads the road point at alpha in this mode.
  if (moveType == MoveType::Transform) ChangeAlpha();
  UpdatePosition();
  if (rb) ApplyAntiRoll();
}

void CarController::UpdatePosition() {
  engine::Transform* t = GetTransform();
  // A reset has already decided where the car goes, so the rest of the step, air time included, is
  // skipped.
  if (ResetWhenLost(true)) return;
  if (!connected) {
    rb->SetAngularDrag(2.0f);
  } else {
    // Spin is damped harder at speed: a current speed of 60 gives a drag of 4, against 2 at rest.
    rb->SetAngularDrag(currentSpeed() / 30.0f + 2.0f);
    // Runs before the alignment below, which needs this step's roteAngle.
    UpdateChangeLane();
    Vector3 direction;
    const Vector3 p = moveType == MoveType::Transform ? path->Interpolate(curSplineIndex, alpha, direction, true)
                                                      : RoadPoint(direction);
    UpdateTotalMoveSplineLen();
    Vector3 tangent;
    const Vector3 target = LanePoint(p, tangent);
    if (usePhysic) rb->MovePosition(target);
    else t->SetPosition(target);
    // The cap comes before the velocity is turned to the road. Turning keeps the length, so the
    // alignment cannot push the car back over the limit.
    CapSpeed();
    if (align) {
      moveDirection = directionIsRight ? tangent : -tangent;
      const Vector3 forward = Horizontal(t->Forward());
      const float a = Vector3::SignedAngle(forward, moveDirection, Vector3::Up());
      // The turn is the yaw still missing to the road plus the lane-change yaw: a car 10 degrees
      // too far right with a roteAngle of 15 turns 5 degrees right.
      const Quaternion r = Quaternion::AngleAxis(a + roteAngle, Vector3::Up());
      Vector3 euler = t->EulerAngles();
      // Angles run from 0 to 360, so the band between 30 and 330 means a tilt of over 30 degrees
      // either way: 40 becomes 30 and 320 is left alone, while 200 becomes -30. With usePhysic
      // only the stopped spin takes effect, since the limited angles are used by the direct
      // rotation alone.
      auto limit = [&](float& angle) {
        if (angle > 30.0f && angle < 330.0f) {
          rb->SetAngularVelocity(Vector3::Zero());
          angle = angle <= 180.0f ? 30.0f : -30.0f;
        }
      };
      limit(euler.x);
      limit(euler.z);
      if (usePhysic) rb->MoveRotation(t->Rotation() * r);
      else t->SetRotation(Quaternion::Euler(euler.x, euler.y, euler.z) * r);
      // Turning the velocity by the same rotation makes the car travel where it now points instead
      // of sliding on along its old heading.
      rb->SetVelocity(r * rb->Velocity());
    }
    CrashReaction();
    if (moveType == MoveType::Rigidbody) ApplyDrive();
    // Scaled by mass, the push gives heavy and light cars the same acceleration; at 20 units per
    // second, mass 1000 and downforce 1 it is 20000. It acts along the car's own down, so it
    // presses onto a sloping road.
    rb->AddForce(-t->Up() * (downforce * rb->Mass() * rb->Velocity().Magnitude()));
    KeepVehicleBalance();
    ChangeCenterMass();
  }
  TrackAirTime();
}

void CarController::CapSpeed() {
  // Each limit is raised to at least the one before it. A minimum of 80 with 50, 70 and 60 above
  // it ends with all four at 80, and the raised values stay in the members.
  if (midSpeed < minSpeed) midSpeed = minSpeed;
  if (maxSpeed < midSpeed) maxSpeed = midSpeed;
  if (nosMaxSpeed < maxSpeed) nosMaxSpeed = maxSpeed;
  if (NewCarAudio* a = Audio()) a->ChangeVolTireGround(Mathf::InverseLerp(0, 100, currentSpeed()));
  const float cap = useNos ? nosMaxSpeed : maxSpeed;
  const Vector3 v = rb->Velocity();
  if (currentSpeed() > cap) {
    // Limits are in km/h and velocity in m/s, hence 3.6: a cap of 180 becomes 50 m/s. The vertical
    // part is kept, so capping does not slow a fall or a jump.
    const Vector3 h = Horizontal(v).Normalized() * (cap / 3.6f);
    rb->SetVelocity({h.x, v.y, h.z});
  }
  const Vector3 now = rb->Velocity();
  // Speed is horizontal km/h with a sign: negative when the motion points against the car's
  // forward. UpdateChangeLane picks its input by that sign.
  speed = Horizontal(now).Magnitude() * 3.6f;
  if (Vector3::Dot(now, GetTransform()->Forward()) < 0.0f) speed = -speed;
  curMaxSteerAngle = Mathf::Lerp(maxSteerAngle, highspeedsteerAngle, currentSpeed() / highspeedsteerAngleAtspeed);
}

// ---- lanes ----

void CarController::TurnLeft() {
  AVehicleController::TurnLeft();
  // The steering covers the yaw still to be made. With a limit of 20 and the body already 5 to the
  // right, turning left asks for -25 while TurnRight asks for 15.
  SetFrontSteer(-(curMaxSteerAngle + roteAngle) * static_cast<float>(dirInt()));
}

void CarController::TurnRight() {
  AVehicleController::TurnRight();
  SetFrontSteer((curMaxSteerAngle - roteAngle) * static_cast<float>(dirInt()));
}

void CarController::TurnBack() {
  if (!canChangeLane) return;
  // Taken before the base call, so it describes the lane change being abandoned. The steering then
  // goes the opposite way, with the same sums as TurnLeft and TurnRight.
  const bool wasRight = fromLane < toLane;
  AVehicleController::TurnBack();
  const float d = static_cast<float>(dirInt());
  SetFrontSteer(wasRight ? -(curMaxSteerAngle + roteAngle) * d : (curMaxSteerAngle - roteAngle) * d);
}

void CarController::UpdateChangeLane() {
  const float v = rb ? rb->Velocity().Magnitude() : 0.0f;
  const float dt = engine::Time::DeltaTime();
  const float k = rot_change_speed;
  // The angle step grows with speed, so a standing car does not turn: 20 units per second, 0.02
  // seconds and a rot_change_speed of 2 give 0.8 degrees.
  const float step = v * dt * k;
  const float m = curMaxSteerAngle;
  const float d = static_cast<float>(dirInt());
  const float forward = rb && Vector3::Dot(rb->Velocity(), GetTransform()->Forward()) < 0.0f ? -1.0f : 1.0f;
  AVehicleController::UpdateChangeLane();
  updateInput();
  int target = toLane;
  const float centre = laneInfo.GetLaneCenter(target);
  // With no lane change under way, or when the car has just switched between forward and reverse,
  // the yaw returns towards zero. A yaw of 3 with a step of 0.8 becomes 2.2, and one of 0.5 goes
  // straight to 0 so it cannot swing past.
  if (fromLane == toLane || forward != oldIsForward) {
    roteAngle = std::fabs(roteAngle) <= step ? 0.0f : roteAngle - Mathf::Sign(roteAngle) * step;
  } else {
    const float s = Mathf::Sign(centre - xOffset);
    // The yaw's side depends on where the lane centre lies, on driving forward or in reverse, and
    // on the road direction; flipping one of them flips the yaw.
    const float q = forward * s * d;
    // The yaw grows step by step to the limit and is then pinned. At a limit of 20, 19.5 plus 0.8
    // gives 20.3, and the next step sets exactly 20.
    const bool shortOf = q > 0 ? roteAngle < q * m : roteAngle > q * m;
    if (shortOf) roteAngle += q * step;
    else roteAngle = q * m;
    // Sideways progress follows the sine of the yaw, so the car drifts over only as far as it has
    // turned: at 20 units per second, 0.02 seconds and 30 degrees, xOffset moves by 1.6.
    xOffset += v * s * 8.0f * dt * std::sin(std::fabs(roteAngle) * Mathf::Deg2Rad);
    // A changed sign means the centre was crossed in this step. The offset snaps onto it and the
    // lanes are made equal, which ends the change. The front wheels get opposite lock, which the
    // steps below then unwind.
    if (Mathf::Sign(centre - xOffset) != s) {
      xOffset = centre;
      fromLane = toLane;
      SetFrontSteer(m * -s * d);
    }
  }
  // Read again after the block above, which may just have finished the change.
  const bool changing = fromLane != toLane;
  const float steer = FrontLeftSteer();
  // The wheels unwind by one step at a time with no input. Once the angle is within a step, the
  // last branch sets it to zero, so the steering does not swing back and forth around straight
  // ahead.
  if (!changing && std::fabs(steer) > step) {
    Move(0, 0);
    const float by = step * Mathf::Sign(steer);
    for (Wheel i : {FrontLeft, FrontRight})
      if (auto* w = WheelColliderOf(i).Get()) w->SetSteerAngle(w->SteerAngle() - by);
  } else if (changing && std::fabs(steer) > step) {
    // Input follows the direction of travel, so a car changing lanes in reverse keeps reversing.
    if (speed >= 0.0f) Move(1, 0);
    else Move(0, 1);
    const float s2 = Mathf::Sign(centre - xOffset);
    for (Wheel i : {FrontLeft, FrontRight})
      if (auto* w = WheelColliderOf(i).Get()) w->SetSteerAngle(w->SteerAngle() - v * s2 * dt * k * d);
  } else {
    if (changing) Move(0, 0);
    SetFrontSteer(0.0f);
  }
  // Kept for the next step, where a difference shows that the car has switched direction.
  oldIsForward = forward;
}

// ---- placement ----

void CarController::InitPosition() {
  // The base version is named because this class's own one does nothing without a body and
  // advances the wheel spin. The wheels are placed even when the car has no path yet.
  for (Wheel i : kWheels) AVehicleController::ApplyLocalPositionToVisuals(WheelColliderOf(i).Get(), WheelMeshOf(i).Get());
  if (!path || !rb || !connected) return;
  engine::Transform* t = GetTransform();
  Vector3 direction;
  const Vector3 p = RoadPoint(direction);
  Vector3 target = p + Vector3::Cross(t->Up(), Horizontal(direction)).Normalized() * xOffset;
  engine::RaycastHit hit;
  // The ray starts at the target and reaches 10 units down, looking at the terrain layer only. On
  // a hit the car is set 0.5 above the ground; on a miss the road's own height stays.
  if (engine::Physics::Raycast(target, Vector3::Down(), hit, 10.0f, 1 << engine::Layers::NameToLayer("terrain")))
    target.y = hit.point.y + 0.5f;
  if (usePhysic) rb->MovePosition(target);
  else t->SetPosition(target);
  if (align) {
    float a = Vector3::SignedAngle(Horizontal(t->Forward()), Horizontal(direction), Vector3::Up());
    if (!directionIsRight) a += 180.0f;
    // Multiplying from the left turns the car about the world's up axis, so its pitch and roll are
    // carried along.
    t->SetRotation(Quaternion::AngleAxis(a, Vector3::Up()) * t->Rotation());
  }
}

void CarController::ReSetPosition() { ResetAhead(5.0f, false); }

// ---- body ----

void CarController::ApplyAntiRoll() {
  const float stiffness = rb->Mass();
  float travelL = 1.0f, travelR = 1.0f;  // carried from the front axle to the rear one on purpose
  for (int axle = 0; axle < 2; ++axle) {
    engine::WheelCollider* left = WheelColliderOf(kWheels[axle * 2]).Get();
    engine::WheelCollider* right = WheelColliderOf(kWheels[axle * 2 + 1]).Get();
    if (!left || !right) continue;
    // The contact's height in the wheel's own frame (wheels are not scaled).
    auto travel = [](engine::WheelCollider* w, const engine::WheelHit& hit, const Vector3& at, const Vector3& up) {
      // Gives 0 for a fully pressed spring and 1 for a fully extended one: a contact 0.5 below the
      // wheel with radius 0.4 and suspension 0.2 gives 0.5.
      return (-Vector3::Dot(hit.point - at, up) - w->radius) / w->suspensionDistance;
    };
    Vector3 atL, atR;
    Quaternion turnL, turnR;
    wheelParent_.PositionAndRotation(*left->GetTransform(), atL, turnL);
    wheelParent_.PositionAndRotation(*right->GetTransform(), atR, turnR);
    const Vector3 upL = turnL * Vector3::Up(), upR = turnR * Vector3::Up();
    engine::WheelHit hit;
    // Both sides share one hit record, so the left travel must be worked out before the right
    // query overwrites it.
    const bool groundedL = left->GetGroundHit(hit);
    if (groundedL && left->suspensionDistance > 0) travelL = travel(left, hit, atL, upL);
    const bool groundedR = right->GetGroundHit(hit);
    if (groundedR && right->suspensionDistance > 0) travelR = travel(right, hit, atR, upR);
    // With the left at 1, the right at 0.5 and a mass of 1000, the force is 500: the left is
    // pushed down and the right up, which levels the body. A wheel in the air gets no push.
    const float force = (travelL - travelR) * stiffness;
    if (groundedL) rb->AddForceAtPosition(upL * -force, atL);
    if (groundedR) rb->AddForceAtPosition(upR * force, atR);
  }
}

void CarController::KeepVehicleBalance() {
  // Works only while no wheel touches the ground; on the road the suspension and ApplyAntiRoll do
  // the levelling.
  if (OneWheelIsGround() || !connected || !rb) return;
  const float w = keepBalanceWheelForce * rb->Mass();
  const Vector3 euler = GetTransform()->LocalEulerAngles();
  auto push = [&](Wheel a, Wheel b, float f) {
    AddForceAtWheel(TransformWheelColliderOf(a).Get(), f);
    AddForceAtWheel(TransformWheelColliderOf(b).Get(), f);
  };
  // Tilts within 10 degrees are left alone. Beyond that the push grows with the tilt on both
  // sides: 95 and 265 degrees each give half of the full force, applied at opposite axles.
  if (euler.x > 10.0f && euler.x < 350.0f) {
    if (euler.x <= 180.0f) push(RearLeft, RearRight, Mathf::InverseLerp(10, 180, euler.x) * w);
    else push(FrontLeft, FrontRight, (1.0f - Mathf::InverseLerp(180, 350, euler.x)) * w);
  }
  if (euler.z > 10.0f && euler.z < 350.0f) {
    if (euler.z <= 180.0f) push(FrontRight, RearRight, Mathf::InverseLerp(10, 180, euler.z) * w);
    else push(FrontLeft, RearLeft, (1.0f - Mathf::InverseLerp(180, 350, euler.z)) * w);
  }
}

void CarController::ChangeCenterMass() {
  const Vector3 euler = GetTransform()->LocalEulerAngles();
  // Maps a tilt of -30 to 30 degrees onto 0 to 1, with level at 0.5. A level car keeps its centre
  // in the middle; at a pitch of 15 the value is 0.75 and the centre moves halfway to the mirrored
  // front wheel position, against the tilt.
  const float tp = Mathf::Clamp01((Signed(euler.x) / 30.0f + 1.0f) / 2.0f);
  const float tr = Mathf::Clamp01((Signed(euler.z) / 30.0f + 1.0f) / 2.0f);
  const float zf = m_localPositionWheelFrontRight.z;
  const float xr = m_localPositionWheelRearRight.x;
  centerOfMassPos.z = Mathf::Lerp(zf, -zf, tp);
  centerOfMassPos.x = Mathf::Lerp(-xr, xr, tr);
  if (!massCenter || !rb) return;
  massCenter->SetLocalPosition(centerOfMassPos);
  rb->SetCenterOfMass(centerOfMassPos);
  rb->SetInertiaTensor(oldTensor);
}

// ---- crashes ----

void CarController::BeCrashExpression(InputDirection direction) {
  // A hit during a running reaction is ignored, so pushes do not pile up. The force is scaled by
  // mass, which makes the jolt equal for light and heavy cars.
  if (beCrash || !rb) return;
  const float f = addWheelForce * rb->Mass();
  auto push = [&](Wheel a, Wheel b) {
    AddForceAtWheel(TransformWheelColliderOf(a).Get(), f);
    AddForceAtWheel(TransformWheelColliderOf(b).Get(), f);
  };
  switch (direction) {
    case InputDirection::Left: push(FrontRight, RearRight); break;
    case InputDirection::Right: push(FrontLeft, RearLeft); break;
    case InputDirection::Forward:
      push(RearLeft, RearRight);
      isJiasu = 2;
      break;
    case InputDirection::Back:
      push(FrontLeft, FrontRight);
      isJiasu = 1;
      break;
  }
  BeginCrashReaction();
}

void CarController::CrashReaction() {
  // Runs on each connected step while beCrash is set, passing true for the first 0.2 seconds after
  // the crash and false from then on.
  if (beCrash) UpdateCrashReaction(Now() - crashTime <= 0.2f);
}

}  // namespace V07
