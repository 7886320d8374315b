/*
 * Moves a vehicle along a spline path in lanes, deriving its behaviour from a few inputs, a speed
 * band and its place on the path. Swipe requests wait in a queue; updateInput turns one into a
 * desired lane, and the lateral offset later decides when that lane is reached. Throttle, brake,
 * nitro and forced stop feed ApplyDrive, which picks one case and hands torques to the concrete
 * vehicle's ApplyTorque. Spline index and alpha are the shared place on the path, read by the
 * distance queries, the resets and the crash logic. WakeAs has to record the speed limits before
 * anything restores them, and Init needs a path before steps can run.
 */
#include "chase/vehicles/AVehicleController.h"

#include <algorithm>
#include <cmath>

#include "chase/camera/MulCameraPathFollow.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace V07 {

using engine::Vector3;

// Copies the tuning values, the path and the place on it. Run-time state such as the body, the
// queue, the timers, the inputs and the recorded origin speeds starts from its defaults, so a copy
// still needs its own wake-up. A new tuning field has to be added to this list by hand, or copies
// silently get its default.
AVehicleController::AVehicleController(const AVehicleController& other)
    : engine::Behaviour(other),
      caraudio(other.caraudio),
      laneInfo(other.laneInfo),
      canChangeLane(other.canChangeLane),
      changeLaneCD(other.changeLaneCD),
      isAI(other.isAI),
      nosMaxSpeed(other.nosMaxSpeed),
      maxSpeed(other.maxSpeed),
      midSpeed(other.midSpeed),
      minSpeed(other.minSpeed),
      inputfrc(other.inputfrc),
      inputbrk(other.inputbrk),
      realNos(other.realNos),
      normalNos(other.normalNos),
      brakeNos(other.brakeNos),
      usealpha(other.usealpha),
      alpha(other.alpha),
      moveType(other.moveType),
      accSpeed(other.accSpeed),
      decSpeed(other.decSpeed),
      path(other.path),
      curSplineIndex(other.curSplineIndex),
      directionIsRight(other.directionIsRight),
      stuckStayTime(other.stuckStayTime),
      NoOfGears(other.NoOfGears),
      m_RevRangeBoundary(other.m_RevRangeBoundary) {}

// ---- properties ----

void AVehicleController::SetMidSpeed(float v) { midSpeed = stopOperate ? 0.0f : std::clamp(v, minSpeed, maxSpeed); }

float AVehicleController::Mass() const { return rb ? rb->Mass() : 0.0f; }
void AVehicleController::SetMass(float m) {
  if (rb) rb->SetMass(m);
}

float AVehicleController::currentSpeed() const {
  // The factor 3.6 turns metres per second into km/h: a body at 10 m/s gives 36. Vertical motion
  // is left out, so falling does not count as driving speed.
  return rb ? Horizontal(rb->Velocity()).Magnitude() * 3.6f : 0.0f;
}

// Unlike currentSpeed, this includes vertical motion and is not converted to km/h.
float AVehicleController::RigidBodySpeed() const { return rb ? rb->Velocity().Magnitude() : 0.0f; }

// ---- inputs ----

void AVehicleController::Move(float accel, float handbrake) {
  if (stopOperate) return;
  AccelInput = std::clamp(accel, 0.0f, 1.0f);
  Handbrake = std::clamp(handbrake, 0.0f, 1.0f);
}

void AVehicleController::RoateCar(InputDirection type) {
  if (stopOperate) return;
  // The cooldown blocks only a repeat in the same direction; a swipe the other way passes at once.
  // The time compared is when updateInput took the last request from the queue, not when the swipe
  // came in.
  if (type == lastChangeLaneType && Now() - lastChangeLaneTime < changeLaneCD) return;
  if (type == InputDirection::Right) EvtOnSwipeRight();
  else if (type == InputDirection::Left) EvtOnSwipeLeft();
}

void AVehicleController::EvtOnSwipeLeft() {
  // A swipe is dropped, not postponed, when the vehicle is already turning that way,
  // OneWheelIsGround is false or the queue is full.
  if (IsTurningLeft() || !OneWheelIsGround() || inputQueue.size() >= kMaxQueuedLaneChanges) return;
  inputQueue.push_back(InputDirection::Left);
}

void AVehicleController::EvtOnSwipeRight() {
  if (IsTurningRight() || !OneWheelIsGround() || inputQueue.size() >= kMaxQueuedLaneChanges) return;
  inputQueue.push_back(InputDirection::Right);
}

void AVehicleController::updateInput() {
  // Requests are served one at a time, and only once the current lane equals the desired one.
  // Starting another earlier would overwrite the lanes of the change under way.
  if (laneChangeInProgress() || inputQueue.empty()) return;
  const InputDirection d = inputQueue.front();
  inputQueue.pop_front();
  if (d == InputDirection::Right) {
    // The turn may refuse, for example at the outermost lane, but the request is used up and the
    // cooldown starts all the same.
    TurnRight();
    lastChangeLaneType = InputDirection::Right;
  } else if (d == InputDirection::Left) {
    TurnLeft();
    lastChangeLaneType = InputDirection::Left;
  } else {
    return;
  }
  lastChangeLaneTime = Now();
}

void AVehicleController::TurnLeft() {
  if (!canChangeLane || currentLane == laneInfo.GetMostLeftLaneIndex()) return;
  // Lane indices grow from left to right, so lane 2 turns left into lane 1. desiredLane differs
  // from currentLane until UpdateChangeLane sees the vehicle arrive, while fromLane and toLane
  // keep the direction of the change even after that.
  desiredLane = toLane = currentLane - 1;
  fromLane = currentLane;
}

void AVehicleController::TurnRight() {
  if (!canChangeLane || currentLane == laneInfo.GetMostRightLaneIndex()) return;
  desiredLane = toLane = currentLane + 1;
  fromLane = currentLane;
}

void AVehicleController::TurnBack() {
  if (!canChangeLane) return;
  // Reverses the last change. Going from 1 to 2 becomes fromLane 2, toLane 1, desiredLane 1. If
  // the vehicle has not yet left lane 1, laneChangeInProgress turns false at once, while the trend
  // queries still report a left turn.
  const int oldFrom = fromLane;
  std::swap(fromLane, toLane);
  desiredLane = oldFrom;
}

void AVehicleController::UpdateChangeLane() {
  // The current lane follows from the lateral offset alone. This update is what completes a lane
  // change, so without it the queue would stay blocked after the first turn.
  const int lane = laneInfo.GetClosestLane(xOffset);
  if (lane != currentLane) lastEnterLaneTime = Now();
  currentLane = lane;
}

void AVehicleController::ResetSpeedLimit() {
  // Restores what WakeAs recorded; midSpeed is left as it is and is not clamped again here.
  minSpeed = originMinSpeed;
  maxSpeed = originMaxSpeed;
}

void AVehicleController::Immobilized(bool immobily) {
  if (immobily) {
    midSpeed = 0.0f;
    // The inputs must be cleared before stopOperate is set, because Move ignores calls from then
    // on and the old throttle would remain.
    Move(0, 0);
    forceStop = true;
    stopOperate = true;
  } else {
    // Goes back to the midSpeed recorded at wake-up, not to the value in force just before the
    // vehicle was immobilised.
    midSpeed = originMidSpeed;
    forceStop = false;
    stopOperate = false;
  }
}

void AVehicleController::ForceSetSpeed(float value) {
  if (!rb) return;
  const Vector3 v = rb->Velocity();
  Vector3 h = Horizontal(v);
  // Takes km/h: 36 scales the horizontal velocity to 10 m/s in its present direction, and the
  // vertical part is kept. A body with no horizontal motion has no direction to scale and stays at
  // rest.
  if (h.SqrMagnitude() > 0.0f) h = h.Normalized() * (value / 3.6f);
  rb->SetVelocity({h.x, v.y, h.z});
}

float AVehicleController::GetLaneOffset(int laneIndex) { return laneInfo.GetLaneCenter(laneIndex); }

void AVehicleController::SetCameraShake(engine::Transform* cameraController) {
  if (!cameraController) return;
  if (auto* follow = cameraController->GetComponent<MulCameraPathFollow>()) camerashake = follow;
}

void AVehicleController::MuteEngineAudio(bool isMute) {
  if (NewCarAudio* a = Audio()) a->MuteAudio(isMute);
}

void AVehicleController::ShakeCamera() {
  if (MulCameraPathFollow* c = camerashake.Get()) c->Trigger();
}

// ---- the path ----

HermiteSpline* AVehicleController::GetCurSpline() {
  return path ? path->GetHermiteSpline(curSplineIndex) : nullptr;
}

HermiteSpline* AVehicleController::GetMainSpline() { return path ? path->GetMainSpline() : nullptr; }

bool AVehicleController::OnMainSpline() {
  HermiteSpline* cur = GetCurSpline();
  HermiteSpline* main = GetMainSpline();
  return cur && main && cur->GetInstanceID() == main->GetInstanceID();
}

void AVehicleController::UpdateTotalMoveSplineLen() {
  // Off the main loop -1 marks that there is no such distance. On it, alpha 0.25 of a 400 m loop
  // gives 100.
  totalMoveSplineLen = OnMainSpline() ? alpha * GetPathLength() : -1.0f;
}

Vector3 AVehicleController::GetCurPathPoint() {
  if (!path) return {};
  // The query gets copies of index and alpha, so asking for a point cannot move the vehicle's own
  // place on the path.
  int idx = curSplineIndex;
  float a = alpha;
  return path->Interpolate(idx, a, false);
}

Vector3 AVehicleController::GetPathPointAlphaOffset(float alphaOffset) {
  if (!path) return {};
  int idx = curSplineIndex;
  float a = alpha + alphaOffset;
  return path->Interpolate(idx, a, false);
}

void AVehicleController::GetPathPosition(float& x, float& y) {
  x = xOffset;
  y = totalMoveSplineLen;
}

float AVehicleController::GetPathLength() {
  if (!path) return 0.0f;
  int idx = curSplineIndex;
  return path->GetTotalCurveLengthToIndex(idx, -1);
}

void AVehicleController::GetSize(float& width, float& length, float& height) {
  width = length = height = 0.0f;
  auto* box = GetComponent<engine::BoxCollider>();
  if (!box) return;
  // Only the local scale is applied, so scaling on a parent does not show in the result. Without a
  // box all three sizes stay 0.
  const Vector3 s = Vector3::Scale(box->Size(), GetTransform()->LocalScale());
  width = s.x;
  length = s.z;
  height = s.y;
}

bool AVehicleController::GetBackCenterPosition(float& x, float& y) {
  float w, l, h;
  GetSize(w, l, h);
  x = xOffset;
  y = totalMoveSplineLen - l / 2;
  // Wraps over the start of the loop and reports it with true: a 4 m vehicle at distance 1 on a
  // 400 m loop has its back at -1, which becomes 399.
  if (y < 0) {
    y += GetPathLength();
    return true;
  }
  return false;
}

bool AVehicleController::GetFrontCenterPosition(float& x, float& y) {
  float w, l, h;
  GetSize(w, l, h);
  x = xOffset;
  y = totalMoveSplineLen + l / 2;
  // The opposite wrap: the same vehicle at 399 has its front at 401, which becomes 1.
  if (y > GetPathLength()) {
    y -= GetPathLength();
    return true;
  }
  return false;
}

// Combines the facing with the sign of speed, so a vehicle facing left counts as moving right when
// its speed is negative. At speed 0 the answer is false for both facings.
bool AVehicleController::DirectionIsRealRight() const { return directionIsRight ? speed > 0 : speed < 0; }

bool AVehicleController::CheckAlphaIsBig(float targetAlpha) const {
  // Alpha wraps on a loop, so a gap above one half means the two lie on either side of the seam.
  // Own alpha 0.05 against 0.95 counts as ahead, and 0.95 against 0.05 as behind.
  if (alpha - targetAlpha > 0.5f) return false;
  if (targetAlpha - alpha > 0.5f) return true;
  return alpha > targetAlpha;
}

void AVehicleController::GoBackToNearestPointOfMainSpline() {
  if (connected || !path || !rb) return;
  const Vector3 euler = rb->Rotation().EulerAngles();
  // Dropping pitch and roll keeps a tumbling vehicle from giving the temporary spline a direction
  // into the ground or the sky.
  const engine::Quaternion yaw = engine::Quaternion::Euler(0, euler.y, 0);
  GetTransform()->SetRotation(yaw);
  curSplineIndex = path->CreateTempHermite(GetTransform()->Position(), yaw * Vector3::Forward());
  // The temporary spline is made from the vehicle's position, so its place restarts at alpha 0.
  // Setting connected then keeps later calls from building another one until the next knock-off.
  alpha = 0.0f;
  connected = true;
}

void AVehicleController::CreateTempHermite() {
  if (path) path->CreateTempHermite(GetTransform()->Position(), GetTransform()->Forward());
}

// ---- drive law ----

void AVehicleController::Push(const Vector3& v, float p) {
  if (rb) rb->AddForce(v * (p * rb->Mass()));
}

void AVehicleController::UseNos() {
  if (normalNos != 0.0f) Push(moveDirection, normalNos);
}

void AVehicleController::UseBrakeNos() {
  if (brakeNos != 0.0f) Push(-moveDirection, brakeNos);
}

void AVehicleController::OpenNos(bool open) {
  useNos = open;
  if (NewCarAudio* a = Audio()) a->BeginNos(open);
}

void AVehicleController::ApplyDrive() {
  // The cases below are tried in order: forced stop, nitro, throttle, brake, then holding
  // midSpeed. Each one that applies returns, so a later input has no effect while an earlier one
  // holds. ApplyTorque takes front brake, rear brake, front motor, rear motor.
  if (!OneWheelIsGround()) return;
  NewCarAudio* audio = Audio();
  auto beginAcc = [&] {
    if (audio) audio->BeginAcc();
  };
  auto stopAcc = [&] {
    if (audio) audio->StopAcc();
  };
  if (forceStop) {
    useNos = false;
    stopAcc();
    ApplyTorque(inputbrk, 0, 0, 0);
    // The forced stop ends near standstill rather than at exactly 0, since the push against the
    // velocity could otherwise drive the vehicle back and forth. stopOperate stays set, so inputs
    // remain blocked after this.
    if (std::fabs(speed) <= 2.0f) {
      forceStop = false;
      return;
    }
    if (rb) Push(-Horizontal(rb->Velocity()).Normalized(), brakeNos);
    return;
  }
  if (useNos) {
    if (speed > nosMaxSpeed) return;
    ApplyTorque(0, 0, inputfrc, inputfrc);
    // The extra push ends 2 below the limit and the motor alone covers the rest: with a limit of
    // 100 it acts at 97 but not at 99.
    if (nosMaxSpeed - speed > 2.0f && realNos != 0.0f) Push(moveDirection, realNos);
    return;
  }
  if (AccelInput != 0.0f) {
    beginAcc();
    const float m = AccelInput * inputfrc;
    ApplyTorque(0, 0, m, m);
    if (maxSpeed - speed > 2.0f) UseNos();
    return;
  }
  if (Handbrake != 0.0f) {
    stopAcc();
    // Braking does not go below the minimum speed. With minSpeed 20, holding the brake at 15
    // drives the wheels forward.
    if (speed < minSpeed) {
      ApplyTorque(0, 0, inputfrc, inputfrc);
      return;
    }
    // A negative minSpeed allows reversing: the rear brake works down to speed 2, and below that
    // the motors run backwards. With minSpeed at 0 or above, only the brake is used.
    if (speed > 2.0f || minSpeed >= 0.0f) ApplyTorque(0, inputbrk, 0, 0);
    else ApplyTorque(0, 0, -inputfrc, -inputfrc);
    UseBrakeNos();
    return;
  }
  if (speed <= midSpeed) {
    // A vehicle rolling backwards faster than 2 is braked first, and motor torque follows once it
    // has slowed. Only an AI vehicle more than 2 short of midSpeed also gets the extra push.
    if (speed < -2.0f) ApplyTorque(inputbrk, 0, 0, 0);
    else ApplyTorque(0, 0, inputfrc, inputfrc);
    if (isAI && midSpeed - speed > 2.0f) {
      UseNos();
      beginAcc();
    } else {
      stopAcc();
    }
    return;
  }
  stopAcc();
  if (speed > 2.0f || midSpeed >= 0.0f) ApplyTorque(0, inputbrk, 0, 0);
  else ApplyTorque(0, 0, -inputfrc, -inputfrc);
  if (isAI && speed - midSpeed > 2.0f) UseBrakeNos();
}

void AVehicleController::ChangeAlpha() {
  const float dt = engine::Time::DeltaTime();
  if (AccelInput != 0.0f) {
    // The limit is tested before the step is added, so the speed can pass it by one step and is
    // set back to it on the next call.
    if (TransformTypeSpeed < maxSpeed) TransformTypeSpeed += dt * accSpeed;
    else TransformTypeSpeed = maxSpeed;
  } else if (Handbrake != 0.0f) {
    if (TransformTypeSpeed > minSpeed) TransformTypeSpeed -= dt * decSpeed;
    else TransformTypeSpeed = minSpeed;
  } else if (TransformTypeSpeed > midSpeed) {
    TransformTypeSpeed -= dt * decSpeed;
  } else if (TransformTypeSpeed < midSpeed) {
    TransformTypeSpeed += dt * accSpeed;
  }
  const float length = GetPathLength();
  // Converts km/h to a fraction of the path: 36 km/h over 0.02 s is 0.2 m, which on a 400 m spline
  // adds 0.0005 to alpha. Alpha is not wrapped here, and a length of 0 is skipped to avoid the
  // division.
  if (length > 0.0f) alpha = (alpha * length + TransformTypeSpeed * dt / 3.6f) / length;
}

// ---- gears ----

void AVehicleController::CalculateGearFactor() {
  const float n = static_cast<float>(NoOfGears);
  const float f = maxSpeed != 0.0f ? std::fabs(currentSpeed() / maxSpeed) : 0.0f;
  // Places the speed fraction inside the current gear's share. Gear 2 of 5 covers 0.4 to 0.6, so a
  // fraction of 0.5 gives a target of 0.5.
  const float target = engine::Mathf::InverseLerp(m_GearNum / n, (m_GearNum + 1) / n, f);
  // Moves only part of the way to the target, a tenth at a step of 0.02 s, so the revs do not jump
  // when the gear changes.
  m_GearFactor = engine::Mathf::Lerp(m_GearFactor, target, engine::Time::DeltaTime() * 5.0f);
}

void AVehicleController::CalculateRevs() {
  // The factor must be refreshed first, as the revs are blended with it. For gear 2 of 5, boundary
  // 1 and factor 0.5, the default curve gives low 0.64 and high 1, so Revs is 0.82.
  CalculateGearFactor();
  const float h = static_cast<float>(m_GearNum) / static_cast<float>(NoOfGears);
  const float low = ULerp(0.0f, m_RevRangeBoundary, CurveFactor(h));
  const float high = ULerp(m_RevRangeBoundary, 1.0f, h);
  Revs = ULerp(low, high, m_GearFactor);
}

void AVehicleController::GearChanging() {
  const float n = static_cast<float>(NoOfGears);
  const float f = maxSpeed != 0.0f ? std::fabs(currentSpeed() / maxSpeed) : 0.0f;
  const float lower = m_GearNum / n;
  const float upper = (m_GearNum + 1) / n;
  // Shifts by at most one gear a call and keeps the index within 0 to NoOfGears - 1. A fraction
  // exactly on a boundary keeps the gear: in gear 2 of 5, 0.6 stays and 0.61 shifts up.
  if (m_GearNum > 0 && f < lower) --m_GearNum;
  if (f > upper && m_GearNum < NoOfGears - 1) ++m_GearNum;
}

// ---- wheels, crashes, contacts ----

void AVehicleController::AddForceAtWheel(engine::Transform* wheel, float force) {
  if (!rb || !wheel) return;
  // A positive force presses along the wheel's own downward axis. Applying it at the wheel rather
  // than at the centre of mass also turns the body.
  rb->AddForceAtPosition(-wheel->Up() * force, wheel->Position(), engine::ForceMode::Impulse);
}

Vector3 AVehicleController::WheelPosition(const engine::WheelCollider& wheel) {
  const engine::Transform* t = wheel.GetTransform();
  if (!t) return wheel.WorldPosition();
  engine::Matrix4x4 world;
  engine::Quaternion rotation;
  wheelParent_.WorldAndRotation(*t, world, rotation);
  return wheel.WorldPosition(world, rotation);
}

void AVehicleController::ApplyLocalPositionToVisuals(engine::WheelCollider* collider, engine::Transform* mesh) {
  if (!collider || !mesh) return;
  Vector3 p;
  engine::Quaternion q;
  collider->GetWorldPose(p, q);
  mesh->SetPositionAndRotation(p, q);
}

void AVehicleController::BeCrashExpression(InputDirection direction) {
  engine::Log::Info("BeCrashExpression " + std::to_string(static_cast<int>(direction)));
}

void AVehicleController::ReportVehicleContact(engine::Collider* other) {
  const engine::SceneObject* o = other ? other->GetSceneObject() : nullptr;
  if (!o) return;
  const int layer = o->Layer();
  // Both the enter and the stay handler come through here, so listeners are called repeatedly
  // while a contact lasts.
  if (layer == engine::Layers::NameToLayer("player") || layer == engine::Layers::NameToLayer("monster"))
    delegateOnTriggerEnter.Invoke(other);
}

void AVehicleController::WakeAs(VehicleType type, int lanes) {
  caraudio = GetComponent<NewCarAudio>();
  vehicleType = type;
  laneInfo.SetTotalLane(lanes);
  beginGotoMainSplineTime = 0.0f;
  // Immobilized and ResetSpeedLimit restore these values, so the speeds must have their final
  // tuning before this runs.
  originMaxSpeed = maxSpeed;
  originMidSpeed = midSpeed;
  originMinSpeed = minSpeed;
}

bool AVehicleController::Init() {
  // Checked afresh on each call, so Init can be run again once a path has been assigned. The lane
  // offset is set before InitPosition so that the placement can use it.
  pathInitSuccess = static_cast<bool>(path);
  if (!initSuccess || !pathInitSuccess) return false;
  xOffset = laneInfo.GetLaneCenter(currentLane);
  desiredLane = currentLane;
  InitPosition();
  return true;
}

void AVehicleController::FindBodyParts() {
  engine::Transform* t = GetTransform();
  // Clearing first keeps a second call from listing the same boxes twice.
  boxCollider.clear();
  for (engine::BoxCollider* b : GetComponents<engine::BoxCollider>()) boxCollider.emplace_back(b);
  engine::Transform* other = t->Find("other");
  engine::Transform* model = t->Find("car_model");
  ohter = other ? other->GetSceneObject() : nullptr;
  carModel = model ? model->GetSceneObject() : nullptr;
}

void AVehicleController::Hide() {
  if (ohter) ohter->SetActive(false);
  if (carModel) carModel->SetActive(false);
  if (rb) engine::Object::Destroy(rb.Get());
  // With the reference gone, CanStep stays false even if Sart later clears isStop.
  rb.Reset();
  for (const auto& b : boxCollider)
    if (b) b->SetEnabled(false);
  isStop = true;
}

bool AVehicleController::ResetWhenLost(bool logFalls) {
  engine::Transform* t = GetTransform();
  const float now = Now();
  if (t->Position().y < -10.0f) {
    if (logFalls) engine::Log::Info("xianrudixia!!!!!!!!!!!!!!!!!!!!");
    ReSetPosition();
    return true;
  }
  if (connected && stuckBeginTime != 0.0f && now - stuckBeginTime > stuckStayTime) {
    if (logFalls) engine::Log::Info("fukong!!!!!!!!!!!!!!!!!!!!");
    stuckBeginTime = 0.0f;
    ReSetPosition();
    return true;
  }
  // The wait runs from the last contact, since OnTriggerStay renews crashOutTime. This case does
  // not return true: the vehicle is not reset but starts along a temporary spline, and the timer
  // for the next check begins.
  if (!connected && crashOutTime != 0.0f && now - crashOutTime > 2.0f) {
    crashOutTime = 0.0f;
    GoBackToNearestPointOfMainSpline();
    beginGotoMainSplineTime = now;
  }
  // If the main loop is not reached within 3 s, the nearest point is searched for starting from
  // spline index 1 and the vehicle is reset there.
  if (!OnMainSpline() && beginGotoMainSplineTime > 0.0f && now - beginGotoMainSplineTime > 3.0f) {
    beginGotoMainSplineTime = 0.0f;
    curSplineIndex = 1;
    path->FindNearestPointXZ(curSplineIndex, t->Position(), alpha, 5, true);
    engine::Log::Info("10miaomeihuidaozhuxian!!!!!!!!!!!!!!!!!!!!");
    ReSetPosition();
    return true;
  }
  return false;
}

void AVehicleController::TrackAirTime() {
  // The start time is stored only at the first step in the air. Storing it every step would keep
  // the elapsed time near 0 and the reset would never come.
  if (!OneWheelIsAir()) stuckBeginTime = 0.0f;
  else if (stuckBeginTime == 0.0f) stuckBeginTime = Now();
}

float AVehicleController::Now() { return engine::Time::GameTime(); }

Vector3 AVehicleController::RoadPoint(Vector3& direction) {
  if (usealpha) {
    // Cleared at once, so alpha places the vehicle a single time and later steps follow the body's
    // actual position.
    usealpha = false;
    const Vector3 p = path->Interpolate(curSplineIndex, alpha, direction, true);
    KeepYaw();
    return p;
  }
  return path->FindNearestPointXZ(curSplineIndex, GetTransform()->Position(), alpha, direction, 5, true);
}

Vector3 AVehicleController::LanePoint(const Vector3& p, Vector3& road) {
  engine::Transform* t = GetTransform();
  const float length = GetPathLength();
  int idx = curSplineIndex;
  // Alpha is a fraction, so the distance is divided by the length: 0.01 on a 400 m spline is
  // 0.000025.
  float ahead = alpha + (length > 0.0f ? 0.01f / length : 0.0f);
  const Vector3 q = path->Interpolate(idx, ahead, false);
  road = Horizontal(q - p).Normalized();
  // Up crossed with the road direction points to the right: with up +y and the road along +z it is
  // +x. A positive xOffset therefore lies right of the road point.
  const Vector3 side = Vector3::Cross(t->Up(), road).Normalized();
  Vector3 target = p + side * xOffset;
  target.y = t->Position().y;
  return target;
}

void AVehicleController::KeepYaw() {
  const float yaw = GetTransform()->EulerAngles().y;
  GetTransform()->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
}

void AVehicleController::ResetAhead(float lift, bool updateIndex) {
  connected = true;
  const float length = GetPathLength();
  // Ten metres on a 400 m spline adds 0.025. Alpha keeps this advance in both modes; with
  // updateIndex false the query merely works on copies.
  if (length > 0.0f) alpha += 10.0f / length;
  int idx = curSplineIndex;
  float a = alpha;
  Vector3 p = GetTransform()->Position();
  if (path) p = updateIndex ? path->Interpolate(curSplineIndex, alpha, true) : path->Interpolate(idx, a, false);
  GetTransform()->SetPosition(p + Vector3(0, lift, 0));
  KeepYaw();
  if (rb) {
    // Clearing both velocities and the wheel torques keeps the motion of the fall or crash from
    // carrying on at the new place.
    rb->SetVelocity(Vector3::Zero());
    rb->SetAngularVelocity(Vector3::Zero());
  }
  ApplyTorque(0, 0, 0, 0);
}

void AVehicleController::DriveKeys() {
  using engine::Input;
  namespace K = engine::KeyCode;
  if (Input::GetKey(K::RightArrow)) Move(1, 0);
  else if (Input::GetKey(K::LeftArrow) || Input::GetKey(K::A + ('b' - 'a'))) Move(0, 1);
  else Move(0, 0);
  // Reacts to the press and not to holding, so one press asks for one lane change, whereas the
  // driving keys above are read as held.
  if (Input::GetKeyDown(K::UpArrow)) RoateCar(InputDirection::Left);
  else if (Input::GetKeyDown(K::DownArrow)) RoateCar(InputDirection::Right);
}

AVehicleController* AVehicleController::VehicleOf(engine::Collider* other) const {
  engine::SceneObject* o = other ? other->GetSceneObject() : nullptr;
  if (!o) return nullptr;
  const int layer = o->Layer();
  if (layer != engine::Layers::NameToLayer("player") && layer != engine::Layers::NameToLayer("monster")) return nullptr;
  return o->GetComponent<AVehicleController>();
}

void AVehicleController::OnTriggerEnter(engine::Collider* other) {
  ReportVehicleContact(other);
  AVehicleController* o = VehicleOf(other);
  if (!o || o == this) return;
  ShakeCamera();
  // On different splines there is no crash handling between the two: a vehicle off the main loop
  // is marked as knocked off, and one on it carries on.
  if (o->GetCurSpline() != GetCurSpline()) {
    if (!OnMainSpline()) {
      connected = false;
      crashOutTime = Now();
    }
    return;
  }
  if ((laneChangeInProgress() || o->laneChangeInProgress()) && o->currentLane != currentLane) {
    if (laneChangeInProgress()) {
      // Turns back only when the other vehicle is on the side being turned to, such as moving
      // right from lane 1 with the other in lane 2.
      if ((IsTurningRight() && o->currentLane > currentLane) || (IsTurningLeft() && o->currentLane < currentLane))
        TurnBack();
    } else if (o->IsTurningRight() && currentLane > o->currentLane) {
      BeCrashExpression(directionIsRight ? InputDirection::Left : InputDirection::Right);
    } else if (o->IsTurningLeft() && currentLane < o->currentLane) {
      BeCrashExpression(directionIsRight ? InputDirection::Right : InputDirection::Left);
    }
  }
  OnCrash(o);
}

void AVehicleController::OnTriggerStay(engine::Collider* other) {
  ReportVehicleContact(other);
  AVehicleController* o = VehicleOf(other);
  if (!o || o == this) return;
  // Each step of contact restarts the wait in ResetWhenLost, so the way back begins only after the
  // vehicles have separated.
  if (o->GetCurSpline() != GetCurSpline() && !OnMainSpline()) crashOutTime = Now();
}

void AVehicleController::OnCrash(AVehicleController* other) {
  const bool ahead = CheckAlphaIsBig(other->alpha);
  const bool moving = DirectionIsRealRight();
  if (ahead) {
    // Speed changes only for the vehicle that runs into the other. It takes the other's speed when
    // both move the same way, else 0: coming from behind at 80 onto one doing 50, it drops to 50.
    if (!moving) ForceSetSpeed(!other->DirectionIsRealRight() ? std::fabs(other->speed) : 0.0f);
    BeCrashExpression(directionIsRight ? InputDirection::Back : InputDirection::Forward);
  } else {
    if (moving) ForceSetSpeed(other->DirectionIsRealRight() ? std::fabs(other->speed) : 0.0f);
    BeCrashExpression(directionIsRight ? InputDirection::Forward : InputDirection::Back);
  }
}

void AVehicleController::BeginCrashReaction() {
  beCrash = true;
  crashTime = Now();
}

void AVehicleController::UpdateCrashReaction(bool holding) {
  if (holding) {
    if (isJiasu == 2) Move(0, 1);
    else if (isJiasu == 1) Move(1, 0);
    return;
  }
  // Runs on each call with holding false, so calling this outside a crash reaction would wipe the
  // driver's input too.
  Move(0, 0);
  isJiasu = 0;
  beCrash = false;
}

}  // namespace V07
