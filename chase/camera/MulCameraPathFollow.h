#pragma once
// The chase camera rig. After an optional intro animation it rides a looping
// camera path level with the player's car (a little ahead of it) late in
// every frame, and scripts switch it between its orientation modes: following
// with or without looking at the car, looking along the path, flights through
// target objects or camera-path control points, zooming in, handing the
// camera to a camera-path animation, a free developer camera and a first
// person view from the car. Vehicles and walkers shake it on collisions, at
// most once per cool-down.
#include <cstdint>
#include <vector>

#include "engine/anim/CameraPath.h"
#include "engine/collections/Event.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace V07 {
class CarController;
}

class MulCameraPathFollow : public engine::Behaviour {
 public:
  using Vector3 = engine::Vector3;
  using Quaternion = engine::Quaternion;
  static constexpr const char* kTypeName = "MulCameraPathFollow";

  enum class OrientationModes : int32_t {
    none = 0,
    lookAtTarget = 1,
    lookAtPathDirection = 2,
    customRotation = 3,
    customRotationEx = 4,
    zoomInCamera = 5,
    useCameraPath = 6,
    freeCamera = 7,
    firstPerson = 8,
  };

  OrientationModes _orientationMode = OrientationModes::lookAtTarget;
  engine::Ref<engine::Transform> player;
  Vector3 lookPoint;
  engine::Ref<V07::CarController> carController;
  engine::Ref<engine::Transform> cam;
  engine::Ref<engine::Camera> loopCamera;
  std::vector<engine::Ref<engine::CameraPath>> introPath;
  engine::Ref<engine::CameraPathAnimator> animator;
  engine::Ref<engine::CameraPath> loopPath;
  float lastPercent = 0.0f;
  bool ignoreNormalise = false;
  int accuracy = 3;
  float changePosSpeed = 40.0f;
  float oldChangePosSpeed = 40.0f;
  float changePosBackSpeed = 0.2f;
  float changeRotBackSpeed = 0.2f;
  float oldchangePosBackSpeed = 0.2f;
  float oldchangeRotBackSpeed = 0.2f;
  float zoomInDis = 10.0f;
  float zoomInPosSpeed = 0.3f;
  engine::Ref<engine::CameraPathAnimator> cpAni;
  bool isEndAnimator = true;
  std::vector<engine::Ref<engine::SceneObject>> customTargets;
  std::vector<engine::Ref<engine::CameraPathControlPoint>> customPathControlPoints;
  engine::Ref<engine::SceneObject> customPathControlPointTarget;
  float customMoveSpeeds = 0.0f;
  int arriveIndex = 0;
  Vector3 beginPos;
  Quaternion beginRot = Quaternion::Identity();
  float curT = 0.0f;
  bool m_ChangeDir = true;
  float pathLag = 0.0f;
  bool introEnd = true;
  Vector3 shakeDir{1, 1, 1};
  float shakeTime = 0.05f;
  float shakeCdTime = 2.0f;
  float shakeScale = 1.0f;
  bool openShake = true;
  float nextCheckTime = 0.0f;
  float currentTime = 0.0f;
  float totalTime = 0.0f;
  float beyondFactor = 0.01f;
  float beyondDistance = 10.0f;
  float offset = 0.0f;
  float freeRotateSpeed = 5.0f;
  float freeHandToolSpeed = -0.1f;
  float freeScalingSpeed = 10.0f;
  float freeDeltY = 0.0f;
  Vector3 vecLasMouseClickPosition;
  int firstPersonParamIndex = 0;
  bool firstPersonUseLerp = false;
  bool firstPersonDirection = false;
  Vector3 firstPersonOffset{-5.02f, 2.29f, 3.83f};
  Vector3 firstPersonLookOffset{2.09f, 0.06f, -1.54f};
  float firstPersonPositionLerp = 5.0f;
  float firstPersonRotateLerp = 5.0f;

  MulCameraPathFollow() = default;
  MulCameraPathFollow(const MulCameraPathFollow& other) = default;
  ~MulCameraPathFollow() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MulCameraPathFollow>(); }

  void Start() override;
  void LateUpdate() override;

  // ---- for scripts ----
  void SetPlayer(engine::SceneObject* obj, float tempchangePosSpeed, float tempchangeRotSpeed);
  void SetCustomRotation(const std::vector<engine::Ref<engine::SceneObject>>& objs, float newChangePosSpeed,
                         bool changeDir);
  void SetCustomRotationEx(const std::vector<engine::Ref<engine::CameraPathControlPoint>>& objs,
                           engine::SceneObject* target, float newChangePosSpeed);
  void SetZoomInTarget(float speed);
  void SetUseCameraPath(engine::SceneObject* cpa, engine::SceneObject* lookTarget, bool ignoreTimeScale, bool blink);

  // ---- for vehicles, walkers and the animators ----
  // Starts a shake unless the cool-down runs.
  void Trigger();
  void EndShake();
  void StartFPS() { introEnd = true; }
  void EndPathAnimation();

 private:
  // Moves the camera toward the loop path level with the player; refreshes
  // lookPoint. Returns the percentage used (negative without a loop path).
  float FollowPosition(engine::Transform& camera);
  void LookAtPoint(engine::Transform& camera, const Vector3& point, float weight);
  void Shake(engine::Transform& camera);
  void CustomRotation(engine::Transform& camera);
  void CustomRotationEx(engine::Transform& camera);
  // One step toward a target position; true when it was reached this step.
  bool Travel(engine::Transform& camera, const Vector3& target);
  void FreeCamera(engine::Transform& camera);
  void FirstPerson(engine::Transform& camera);
  void SpeedFrom(float newChangePosSpeed);

  // The finished-event subscriptions; a copy starts without any.
  struct Subscription {
    engine::Ref<engine::CameraPathAnimator> animator;
    engine::EventToken token = 0;
    Subscription() = default;
    Subscription(const Subscription&) {}
    Subscription& operator=(const Subscription&) = delete;
    void Set(engine::CameraPathAnimator* a, engine::EventToken t);
    void Clear();
  };
  Subscription intro_, path_;
};
