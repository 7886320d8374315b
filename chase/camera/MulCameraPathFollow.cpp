/*
 * Moves one camera late in the frame according to the current orientation mode. Start saves the
 * default speeds and plays the intro if there is one; until that ends, LateUpdate does nothing.
 * The following modes call FollowPosition first, since it refreshes lookPoint, then turn the
 * camera and shake it last. Flights share curT, beginPos, beginRot and arriveIndex, which the
 * script methods reset before the next LateUpdate picks up the new mode. SetUseCameraPath links
 * the two worlds: it may fly to the path's first control point before the animator takes the
 * camera over.
 */
#include "chase/camera/MulCameraPathFollow.h"

#include <cmath>
#include <limits>

#include "chase/vehicles/CarController.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/runtime/Time.h"

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using Mode = MulCameraPathFollow::OrientationModes;

void MulCameraPathFollow::Subscription::Set(engine::CameraPathAnimator* a, engine::EventToken t) {
  // Dropping the old handler first keeps at most one per slot, even when the same animator is set
  // twice.
  Clear();
  animator = a;
  token = t;
}

void MulCameraPathFollow::Subscription::Clear() {
  // The reference is resolved again because the animator may be gone by now. Resetting both fields
  // makes a second Clear harmless.
  if (engine::CameraPathAnimator* a = animator.Get()) a->AnimationFinished.Remove(token);
  animator = nullptr;
  token = 0;
}

// The handlers capture this, and Subscription has no destructor of its own, so they must be
// removed here or an animator outliving the rig would call into a destroyed object.
MulCameraPathFollow::~MulCameraPathFollow() {
  intro_.Clear();
  path_.Clear();
}

void MulCameraPathFollow::Start() {
  // The configured speeds are kept as defaults, to which SetPlayer and SpeedFrom return when a
  // script passes 0.
  oldchangePosBackSpeed = changePosBackSpeed;
  oldchangeRotBackSpeed = changeRotBackSpeed;
  oldChangePosSpeed = changePosSpeed;
  // Of several intro paths, the last one in the list is played.
  engine::CameraPath* last = introPath.empty() ? nullptr : introPath.back().Get();
  animator = last ? last->GetComponent<engine::CameraPathAnimator>() : nullptr;
  if (engine::CameraPathAnimator* a = animator.Get()) {
    intro_.Set(a, a->AnimationFinished.Add([this] { StartFPS(); }));
    a->orientationTarget = player;
    a->animationObject = cam;
    // Cleared before Play, so that an end reported from inside Play could not be overwritten
    // afterwards.
    introEnd = false;
    a->Play();
  } else {
    // An intro without an animator cannot end, so there is none.
    introEnd = true;
  }
  if (Transform* c = cam.Get()) loopCamera = c->GetComponent<engine::Camera>();
  if (engine::Camera* c = loopCamera.Get()) c->SetEnabled(true);
  if (Transform* p = player.Get()) carController = p->GetComponent<V07::CarController>();
}

void MulCameraPathFollow::LateUpdate() {
  Transform* camera = cam.Get();
  // FollowPosition, FirstPerson and the zoom use player without a check of their own, so this test
  // has to stay ahead of the switch.
  if (!introEnd || !player || !camera) return;
  switch (_orientationMode) {
    case Mode::none:
      FollowPosition(*camera);
      Shake(*camera);
      break;
    case Mode::lookAtTarget:
      FollowPosition(*camera);
      LookAtPoint(*camera, lookPoint, changeRotBackSpeed);
      // Shaking last means the camera is aimed from its steady position, and the random offset
      // does not disturb the aim in the same frame.
      Shake(*camera);
      break;
    case Mode::lookAtPathDirection: {
      const float d = FollowPosition(*camera);
      // The limit is -1 and not 0 because a valid percentage can dip slightly below zero at the
      // loop's start, while -2 stands for no path.
      if (engine::CameraPath* path = loopPath.Get(); path && d >= -1.0f)
        camera->SetRotation(Quaternion::LookRotation(path->GetPathDirection(d, ignoreNormalise)));
      Shake(*camera);
      break;
    }
    case Mode::customRotation:
      CustomRotation(*camera);
      break;
    case Mode::customRotationEx:
      CustomRotationEx(*camera);
      break;
    case Mode::zoomInCamera:
      // The path is not followed in this mode, so lookPoint stays as the last follow step left it.
      // Unscaled time lets the zoom go on while the game's time stands still.
      if (Vector3::Distance(camera->Position(), lookPoint) > zoomInDis)
        camera->SetPosition(Vector3::Lerp(camera->Position(), player->Position(),
                                          zoomInPosSpeed * engine::Time::UnscaledDeltaTime()));
      LookAtPoint(*camera, lookPoint, changeRotBackSpeed);
      break;
    // The animator moves the camera itself, as it was given cam as its animationObject.
    case Mode::useCameraPath:
      break;
    case Mode::freeCamera:
      FreeCamera(*camera);
      break;
    case Mode::firstPerson:
      FirstPerson(*camera);
      break;
  }
}

// ---- following ----

float MulCameraPathFollow::FollowPosition(Transform& camera) {
  const Vector3 at = player->Position();
  V07::CarController* car = carController.Get();
  // With a car controller the view aims at a point the car supplies for offset; otherwise it aims
  // at the player's own position.
  lookPoint = car ? car->GetPathPointAlphaOffset(offset) : at;
  engine::CameraPath* path = loopPath.Get();
  // Without a loop path the camera keeps its place.
  if (!path) return -2.0f;
  float d = path->GetNearestPoint(at, ignoreNormalise, accuracy);
  const float length = path->Length();
  // Converts a distance into a share of the loop: 10 on a loop of length 500 gives 0.02. A path of
  // no length gets 0 instead of a division by zero.
  beyondFactor = length > 0.0f ? beyondDistance / length : 0.0f;
  d += beyondFactor;
  // Across the loop's start the nearest percentage jumps by about 1; shift
  // the previous one with it, so the camera goes on forward.
  if (d - lastPercent > 0.5f) {
    // Going backwards over the start: from 0.03 to 0.98 the previous value becomes 1.03, and the
    // blend below gives 1.01.
    lastPercent += 1.0f;
  } else if (d - lastPercent < -0.5f) {
    // Going forwards: from 0.98 to 0.03 the previous value becomes -0.02 and the blend gives 0.00.
    // Unshifted, it would give 0.60 and send the camera back round the loop.
    lastPercent -= 1.0f;
  }
  // Closes 40 percent of the gap per call, which smooths jumps of the nearest point. The result,
  // not the raw value, is remembered for the next comparison.
  d = engine::Mathf::Lerp(lastPercent, d, 0.4f);
  lastPercent = d;
  const Vector3 back = -path->GetPathDirection(d, ignoreNormalise);
  const Vector3 target = path->GetPathPosition(d, ignoreNormalise) + back.Normalized() * pathLag;
  // Despite its name, changePosBackSpeed is a blend weight per frame: 0.2 covers a fifth of the
  // remaining distance, and 1 puts the camera on the target.
  camera.SetPosition(Vector3::Lerp(camera.Position(), target, changePosBackSpeed));
  return d;
}

void MulCameraPathFollow::LookAtPoint(Transform& camera, const Vector3& point, float weight) {
  const Vector3 dir = point - camera.Position();
  // A zero vector has no direction to look in, so the rotation is kept.
  if (dir.SqrMagnitude() == 0.0f) return;
  camera.SetRotation(Quaternion::Slerp(camera.Rotation(), Quaternion::LookRotation(dir), weight));
}

// ---- shakes ----

void MulCameraPathFollow::Trigger() {
  const float now = engine::Time::GameTime();
  if (now < nextCheckTime) return;
  // The cool-down starts even while openShake is off, so a call during a flight uses it up without
  // a shake.
  nextCheckTime = now + shakeCdTime;
  if (openShake) totalTime = currentTime = shakeTime;
}

void MulCameraPathFollow::EndShake() { currentTime = totalTime = 0.0f; }

void MulCameraPathFollow::Shake(Transform& camera) {
  // Flights and zooms switch shaking off; reaching this step in a following mode switches it on
  // again.
  openShake = true;
  // With the time scale at 0 the shake is ended rather than held, as its countdown runs on scaled
  // time.
  if (currentTime > 0.0f && totalTime > 0.0f && engine::Time::TimeScale() > 0.0f) {
    // The strength fades from one half towards zero. For 0.05 s in frames of 0.02 s it is 0.5, 0.3
    // and 0.1, and the fourth frame ends the shake.
    const float a = currentTime / totalTime * 0.5f;
    engine::Random& r = engine::Random::Shared();
    // Absolute values keep the lower bound of the random range from exceeding the upper one when
    // shakeDir has a negative part.
    const float x = a * std::fabs(shakeDir.x), y = a * std::fabs(shakeDir.y), z = a * std::fabs(shakeDir.z);
    const Vector3 move(r.Range(-x, x), r.Range(-y, y), r.Range(-z, z));
    camera.SetPosition(camera.Position() + move * shakeScale);
    currentTime -= engine::Time::DeltaTime();
  } else {
    EndShake();
  }
}

// ---- flights ----

bool MulCameraPathFollow::Travel(Transform& camera, const Vector3& target) {
  // A progress of 0 marks a new leg, so callers must reset curT before each one; otherwise the old
  // starting pose would be reused.
  if (curT == 0.0f) {
    beginPos = camera.Position();
    beginRot = camera.Rotation();
    const float distance = Vector3::Distance(target, beginPos);
    // Turns units per second into progress per second: speed 10 over a distance of 20 gives 0.5, a
    // leg of two seconds.
    customMoveSpeeds = distance > 0.0f ? changePosSpeed / distance : std::numeric_limits<float>::infinity();
  }
  // A target where the camera already is is reached at once (a frame time of
  // 0 would otherwise make the progress NaN).
  if (std::isinf(customMoveSpeeds)) {
    curT = 1.0f;
  } else {
    curT = engine::Mathf::Clamp01(curT + engine::Time::UnscaledDeltaTime() * customMoveSpeeds);
  }
  camera.SetPosition(Vector3::Lerp(beginPos, target, curT));
  return curT >= 1.0f;
}

void MulCameraPathFollow::CustomRotation(Transform& camera) {
  if (customTargets.empty()) return;
  // After the last leg the camera is set onto the final target in each frame, so it goes along if
  // that object moves.
  if (arriveIndex >= static_cast<int>(customTargets.size())) {
    engine::SceneObject* last = customTargets.back().Get();
    if (!last) return;
    camera.SetPosition(last->GetTransform()->Position());
    if (m_ChangeDir) {
      camera.SetRotation(last->GetTransform()->Rotation());
    } else {
      LookAtPoint(camera, lookPoint, changeRotBackSpeed);
    }
    return;
  }
  engine::SceneObject* target = customTargets[static_cast<size_t>(arriveIndex)].Get();
  // A target that no longer exists counts as reached, so the flight skips it instead of stalling.
  bool arrived = true;
  if (target) {
    arrived = Travel(camera, target->GetTransform()->Position());
    if (m_ChangeDir) {
      // Turning by the same progress as the move makes the rotation complete exactly on arrival.
      // It must come after Travel, which sets beginRot and curT.
      camera.SetRotation(Quaternion::Slerp(beginRot, target->GetTransform()->Rotation(), curT));
    } else {
      LookAtPoint(camera, lookPoint, changeRotBackSpeed);
    }
  }
  if (arrived) {
    // Resetting the progress lets the next frame's Travel record a fresh starting pose. Time left
    // over in this frame is not carried into the next leg.
    curT = 0.0f;
    ++arriveIndex;
  }
}

void MulCameraPathFollow::CustomRotationEx(Transform& camera) {
  if (customPathControlPoints.empty()) return;
  engine::SceneObject* look = customPathControlPointTarget.Get();
  if (arriveIndex < static_cast<int>(customPathControlPoints.size())) {
    engine::CameraPathControlPoint* cp = customPathControlPoints[static_cast<size_t>(arriveIndex)].Get();
    bool arrived = true;
    if (cp) {
      arrived = Travel(camera, cp->WorldPosition());
      // Without an object to look at, or standing right on it, the direction is zero and the
      // camera keeps its rotation.
      const Vector3 dir = look ? look->GetTransform()->Position() - camera.Position() : Vector3::Zero();
      if (dir.SqrMagnitude() > 0.0f) camera.SetRotation(Quaternion::Slerp(beginRot, Quaternion::LookRotation(dir), curT));
    }
    if (arrived) {
      curT = 0.0f;
      ++arriveIndex;
    }
    return;
  }
  // This part runs once, in the frame after the last arrival, because the mode changes here. The
  // position is saved first, since Play and the placement below may move the camera, and the view
  // direction is taken from where it stood.
  const Vector3 before = camera.Position();
  _orientationMode = Mode::useCameraPath;
  if (engine::CameraPathAnimator* a = cpAni.Get()) a->Play();
  if (engine::CameraPathControlPoint* last = customPathControlPoints.back().Get())
    camera.SetPosition(last->WorldPosition());
  const Vector3 dir = look ? look->GetTransform()->Position() - before : Vector3::Zero();
  if (dir.SqrMagnitude() > 0.0f) camera.SetRotation(Quaternion::LookRotation(dir));
}

// ---- developer and first-person views ----

void MulCameraPathFollow::FreeCamera(Transform& camera) {
  using engine::Input;
  if (Input::GetMouseButton(1)) {
    // Pitch is summed in freeDeltY while yaw is read back from the camera. The sum is negated
    // below, so moving the mouse up tilts the view up.
    freeDeltY += Input::GetAxis("Mouse Y") * freeRotateSpeed;
    const float yaw = camera.LocalEulerAngles().y + Input::GetAxis("Mouse X") * freeRotateSpeed;
    camera.SetLocalRotation(Quaternion::Euler(-freeDeltY, yaw, 0));
  }
  const float scroll = Input::GetAxis("Mouse ScrollWheel");
  if (scroll != 0.0f) camera.SetPosition(camera.Position() + camera.Forward() * scroll * freeScalingSpeed);
  if (Input::GetMouseButtonDown(2)) {
    // The press just records the pointer, so the first drag step measures from there and does not
    // jump.
    vecLasMouseClickPosition = Input::MousePosition();
  } else if (Input::GetMouseButton(2)) {
    const Vector3 mouse = Input::MousePosition();
    // The mouse movement is turned into the camera's own axes. With the default factor of -0.1,
    // dragging 10 pixels right moves the camera one unit to its left.
    camera.SetLocalPosition(camera.LocalPosition() +
                            (camera.Rotation() * (mouse - vecLasMouseClickPosition)) * freeHandToolSpeed);
    vecLasMouseClickPosition = mouse;
  }
}

void MulCameraPathFollow::FirstPerson(Transform& camera) {
  // Presets 1 and 2 rewrite these three fields in each frame, overriding configured values; other
  // indices leave them alone.
  if (firstPersonParamIndex == 2) {
    firstPersonDirection = true;
    firstPersonOffset = {-5.38f, 3.83f, -4.8f};
    firstPersonLookOffset = {4.15f, -2.33f, 7.88f};
  } else if (firstPersonParamIndex == 1) {
    firstPersonDirection = false;
    firstPersonOffset = {-5.02f, 2.29f, 3.83f};
    firstPersonLookOffset = {2.09f, 0.06f, -1.54f};
  }
  const Quaternion r = player->Rotation();
  const Vector3 target = player->Position() + r * firstPersonOffset;
  const float dt = engine::Time::DeltaTime();
  camera.SetPosition(firstPersonUseLerp ? Vector3::Lerp(camera.Position(), target, firstPersonPositionLerp * dt) : target);
  const Vector3 forward = firstPersonDirection ? player->Forward() : -player->Forward();
  // This is a direction and not a point: the player's forward or backward axis plus an offset in
  // the player's own space, so the view turns with the car.
  const Vector3 look = forward + r * firstPersonLookOffset;
  if (look.SqrMagnitude() == 0.0f) return;
  const Quaternion want = Quaternion::LookRotation(look);
  camera.SetRotation(firstPersonUseLerp ? Quaternion::Slerp(camera.Rotation(), want, firstPersonRotateLerp * dt) : want);
}

// ---- for scripts ----

void MulCameraPathFollow::SpeedFrom(float newChangePosSpeed) {
  // A speed of 0 means the default saved in Start, not standing still.
  changePosSpeed = newChangePosSpeed == 0.0f ? oldChangePosSpeed : newChangePosSpeed;
}

void MulCameraPathFollow::SetPlayer(engine::SceneObject* obj, float tempchangePosSpeed, float tempchangeRotSpeed) {
  changePosBackSpeed = tempchangePosSpeed == 0.0f ? oldchangePosBackSpeed : tempchangePosSpeed;
  changeRotBackSpeed = tempchangeRotSpeed == 0.0f ? oldchangeRotBackSpeed : tempchangeRotSpeed;
  _orientationMode = Mode::lookAtTarget;
  // A null object empties player, and LateUpdate then leaves the camera alone until another one is
  // set.
  player = obj ? obj->GetTransform() : nullptr;
  carController = obj ? obj->GetComponent<V07::CarController>() : nullptr;
}

void MulCameraPathFollow::SetCustomRotation(const std::vector<engine::Ref<engine::SceneObject>>& objs,
                                            float newChangePosSpeed, bool changeDir) {
  SpeedFrom(newChangePosSpeed);
  openShake = false;
  arriveIndex = 0;
  // Essential when a flight is interrupted: with the old progress, Travel would go on from the
  // previous leg's start.
  curT = 0.0f;
  m_ChangeDir = changeDir;
  _orientationMode = Mode::customRotation;
  customTargets = objs;
}

void MulCameraPathFollow::SetCustomRotationEx(const std::vector<engine::Ref<engine::CameraPathControlPoint>>& objs,
                                              engine::SceneObject* target, float newChangePosSpeed) {
  SpeedFrom(newChangePosSpeed);
  openShake = false;
  arriveIndex = 0;
  curT = 0.0f;
  _orientationMode = Mode::customRotationEx;
  customPathControlPoints = objs;
  customPathControlPointTarget = target;
}

void MulCameraPathFollow::SetZoomInTarget(float speed) {
  // Stored as given; unlike the other speeds, 0 here means no movement towards the player.
  zoomInPosSpeed = speed;
  openShake = false;
  _orientationMode = Mode::zoomInCamera;
  // Measured against the lookPoint of the latest follow step: from 20 units away the zoom stops
  // once the distance is 14 or less.
  if (Transform* c = cam.Get()) zoomInDis = 0.7f * Vector3::Distance(c->Position(), lookPoint);
}

void MulCameraPathFollow::SetUseCameraPath(engine::SceneObject* cpa, engine::SceneObject* lookTarget,
                                           bool ignoreTimeScale, bool blink) {
  cpAni = cpa ? cpa->GetComponent<engine::CameraPathAnimator>() : nullptr;
  engine::CameraPathAnimator* a = cpAni.Get();
  // An object without an animator leaves the mode and the earlier subscription unchanged, though
  // cpAni is already empty.
  if (!a) return;
  // Stays false through the approach flight as well as the animation, until EndPathAnimation runs.
  isEndAnimator = false;
  path_.Set(a, a->AnimationFinished.Add([this] { EndPathAnimation(); }));
  a->orientationMode = engine::CameraPathAnimator::OrientationMode::target;
  a->orientationTarget = lookTarget ? lookTarget->GetTransform() : nullptr;
  a->animationObject = cam;
  a->animationMode = engine::CameraPathAnimator::AnimationMode::once;
  a->ignoreTimeScale = ignoreTimeScale;
  a->endFollow = true;
  openShake = false;
  engine::CameraPath* path = cpa->GetComponent<engine::CameraPath>();
  engine::CameraPathControlPoint* first = path ? path->GetControlPoint(0) : nullptr;
  if (blink || !first) {
    _orientationMode = Mode::useCameraPath;
    a->Play();
    return;
  }
  // Flies to the path's first point at 0.15 units per second; CustomRotationEx then starts the
  // animator held in cpAni. The speed stays in changePosSpeed until another flight sets it.
  SetCustomRotationEx({engine::Ref<engine::CameraPathControlPoint>(first)}, lookTarget, 0.15f);
}

void MulCameraPathFollow::EndPathAnimation() {
  isEndAnimator = true;
  // Undoes the setting made in SetUseCameraPath, so a later play of the animator is back on scaled
  // time.
  if (engine::CameraPathAnimator* a = cpAni.Get()) a->ignoreTimeScale = false;
}
