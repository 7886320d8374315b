// The chase camera for scenes and scripts.
#include "chase/camera/CameraExports.h"

#include "chase/camera/MulCameraPathFollow.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

void RegisterCameraTypes() {
  using engine::prefab::ComponentType;
  using F = MulCameraPathFollow;
  // These are the settings a scene may supply. Running state such as lastPercent, curT and
  // arriveIndex is left out and starts from the defaults in the class.
  ComponentType<F>(F::kTypeName)
      .Field("_orientationMode", &F::_orientationMode)
      .Field("player", &F::player)
      .Field("cam", &F::cam)
      .Field("introPath", &F::introPath)
      .Field("loopPath", &F::loopPath)
      .Field("ignoreNormalise", &F::ignoreNormalise)
      .Field("accuracy", &F::accuracy)
      .Field("changePosSpeed", &F::changePosSpeed)
      .Field("changePosBackSpeed", &F::changePosBackSpeed)
      .Field("changeRotBackSpeed", &F::changeRotBackSpeed)
      .Field("zoomInPosSpeed", &F::zoomInPosSpeed)
      .Field("m_ChangeDir", &F::m_ChangeDir)
      .Field("pathLag", &F::pathLag)
      .Field("shakeDir", &F::shakeDir)
      .Field("shakeTime", &F::shakeTime)
      .Field("shakeCdTime", &F::shakeCdTime)
      .Field("shakeScale", &F::shakeScale)
      .Field("openShake", &F::openShake)
      .Field("beyondDistance", &F::beyondDistance)
      .Field("offset", &F::offset)
      .Field("freeRotateSpeed", &F::freeRotateSpeed)
      .Field("freeHandToolSpeed", &F::freeHandToolSpeed)
      .Field("freeScalingSpeed", &F::freeScalingSpeed)
      .Field("firstPersonParamIndex", &F::firstPersonParamIndex)
      .Field("firstPersonUseLerp", &F::firstPersonUseLerp)
      .Field("firstPersonDirection", &F::firstPersonDirection)
      .Field("firstPersonOffset", &F::firstPersonOffset)
      .Field("firstPersonLookOffset", &F::firstPersonLookOffset)
      .Field("firstPersonPositionLerp", &F::firstPersonPositionLerp)
      .Field("firstPersonRotateLerp", &F::firstPersonRotateLerp);
}

namespace {
void ExportCameraTypes() {
  using engine::lua::Class;
  using engine::lua::Enum;
  using F = MulCameraPathFollow;
  using M = F::OrientationModes;
  // Scripts reach the modes through the dotted name, as in
  // MulCameraPathFollow.OrientationModes.freeCamera.
  Enum<M>("MulCameraPathFollow.OrientationModes")
      .Value("none", M::none)
      .Value("lookAtTarget", M::lookAtTarget)
      .Value("lookAtPathDirection", M::lookAtPathDirection)
      .Value("customRotation", M::customRotation)
      .Value("customRotationEx", M::customRotationEx)
      .Value("zoomInCamera", M::zoomInCamera)
      .Value("useCameraPath", M::useCameraPath)
      .Value("freeCamera", M::freeCamera)
      .Value("firstPerson", M::firstPerson);
  // Writing the _orientationMode property changes that one field. It does not reset arriveIndex or
  // curT, nor choose targets, so a flight should be started through SetCustomRotation or
  // SetCustomRotationEx, which prepare that state together with the mode.
  Class<F>("MulCameraPathFollow")
      .Base<engine::Behaviour>()
      .Method("SetPlayer", &F::SetPlayer)
      .Method("SetCustomRotation", &F::SetCustomRotation)
      // the control points' objects
      .Method("SetCustomRotationEx",
              [](F& f, const std::vector<engine::Ref<engine::SceneObject>>& objs, engine::SceneObject* target,
                 float speed) {
                std::vector<engine::Ref<engine::CameraPathControlPoint>> points;
                // An empty reference, or an object without a control point, becomes an empty entry
                // instead of being dropped, so the list keeps its length and order. The flight
                // counts such an entry as reached: a list of A, nil, B has three entries, and the
                // middle one costs a single frame without movement.
                for (const auto& o : objs)
                  points.emplace_back(o ? o->GetComponent<engine::CameraPathControlPoint>() : nullptr);
                // The script's list lacks the component type the method wants, which is why this
                // wrapper exists; the target and speed pass through unchanged, and a speed of 0
                // selects the saved default.
                f.SetCustomRotationEx(points, target, speed);
              })
      .Method("SetZoomInTarget", &F::SetZoomInTarget)
      .Method("SetUseCameraPath", &F::SetUseCameraPath)
      .Property("_orientationMode", [](const F& f) { return f._orientationMode; },
                [](F& f, M mode) { f._orientationMode = mode; });
}
const engine::lua::Exports kCameraExports(&ExportCameraTypes);

// As with the exports above, the object registers itself when the program's statics are
// initialised; the hook then runs before the first scene needs the type.
const engine::StartupHook kCameraHook(engine::StartupPhase::BeforeFirstScene, "Chase camera types", [] { RegisterCameraTypes(); });
}  // namespace
