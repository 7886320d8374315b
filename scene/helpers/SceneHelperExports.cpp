// The scene helpers that scripts call.

#include <mutex>
#include <tuple>
#include <utility>

#include "engine/lua/Class.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/camera/MapCamera.h"
#include "scene/effects/CameraController.h"
#include "scene/effects/TransformCamera.h"
#include "scene/helpers/DeviceUtils.h"
#include "scene/helpers/GameFileUtil.h"
#include "scene/helpers/PhysicsUtil.h"
#include "scene/helpers/SceneObjectUtil.h"
#include "scene/helpers/SceneObjectWrap.h"
#include "scene/helpers/ScriptEntityHelpers.h"

namespace KXW {

namespace {
using engine::lua::Class;
using engine::lua::InOut;
using Slot = std::optional<std::string>;
using engine::Quaternion;
using engine::Vector3;
using Wrap = SceneObjectWrap;

// One operation in its scene-object and its transform form.
template <class R, class... A>
void BothForms(Class<Wrap>& c, const char* name, R (*f)(Wrap::Target, A...)) {
  // Both lambdas go in under the same name, and the type of the first argument tells the two forms
  // apart. Each keeps its own copy of the function pointer, so nothing refers back to this call
  // once it has returned.
  c.Static(name, [f](engine::SceneObject* go, A... a) { return f(go, a...); });
  c.Static(name, [f](engine::Transform* t, A... a) { return f(t, a...); });
}

void ExportSceneObjectWrap() {
  Class<Wrap> c("SceneObjectWrap");
  using GO = engine::SceneObject*;
  using TR = engine::Transform*;
  // SetParent takes two targets, and BothForms varies only the first, so the four combinations of
  // object and transform are written out. Each lambda fixes the pointer types a script may pass
  // and leaves the conversion to the wrapped call.
  c.Static("CloneObject", &Wrap::CloneObject)
      .Static("CloneObjectSetTransform", &Wrap::CloneObjectSetTransform)
      .Static("SetParent", [](GO go, GO parent, bool stays) { Wrap::SetParent(go, parent, stays); })
      .Static("SetParent", [](GO go, TR parent, bool stays) { Wrap::SetParent(go, parent, stays); })
      .Static("SetParent", [](TR go, GO parent, bool stays) { Wrap::SetParent(go, parent, stays); })
      .Static("SetParent", [](TR go, TR parent, bool stays) { Wrap::SetParent(go, parent, stays); });
  BothForms(c, "GetParent", &Wrap::GetParent);
  // Vectors are numbers here, so each vector form is its number form too.
  for (auto [name, f] : {std::pair{"SetPosition", &Wrap::SetPosition}, {"SetLocalPosition", &Wrap::SetLocalPosition},
                         {"SetLocalScale", &Wrap::SetLocalScale}, {"SetEulerAngles", &Wrap::SetEulerAngles},
                         {"SetLocalEulerAngles", &Wrap::SetLocalEulerAngles}, {"SetForward", &Wrap::SetForward}})
    BothForms(c, name, f);
  // The first pair fixes the type of the whole list, so every function in it must have the same
  // signature. That is why getters and setters sit in separate loops; an operation with another
  // signature needs a BothForms call of its own.
  for (auto [name, f] : {std::pair{"GetPosition", &Wrap::GetPosition}, {"GetLocalPosition", &Wrap::GetLocalPosition},
                         {"GetLocalScale", &Wrap::GetLocalScale}, {"GetEulerAngles", &Wrap::GetEulerAngles},
                         {"GetLocalEulerAngles", &Wrap::GetLocalEulerAngles}, {"GetForward", &Wrap::GetForward}})
    BothForms(c, name, f);
  BothForms(c, "SetRotation", &Wrap::SetRotation);
  BothForms(c, "SetLocalRotation", &Wrap::SetLocalRotation);
  BothForms(c, "GetLocalRotation", &Wrap::GetLocalRotation);
  // The target alone reads; the target and four numbers write.
  BothForms(c, "GetRotation", static_cast<Quaternion (*)(Wrap::Target)>(&Wrap::GetRotation));
  // GetRotation is overloaded, so the cast has to name the form that is meant; without it the
  // compiler could not deduce the template's arguments. With the reading form above, the name ends
  // up with four entries: two kinds of target, each for reading and for writing.
  BothForms(c, "GetRotation", static_cast<void (*)(Wrap::Target, float, float, float, float)>(&Wrap::GetRotation));
  // The C++ function writes through three references, so the lambda holds the floats and hands
  // them back together as a tuple. Only a transform is accepted here, as this entry does not go
  // through BothForms.
  c.Static("GetPositionXYZ", [](TR t) {
     float x, y, z;
     Wrap::GetPositionXYZ(t, x, y, z);
     return std::make_tuple(x, y, z);
   })
      .Static("SetOnTriggerEnter", &Wrap::SetOnTriggerEnter)
      .Static("SetOnTriggerStay", &Wrap::SetOnTriggerStay)
      .Static("SetOnTriggerExit", &Wrap::SetOnTriggerExit)
      .Static("SetTriggerEnable", &Wrap::SetTriggerEnable)
      .Static("SetTriggerBoxColliderSize", &Wrap::SetTriggerBoxColliderSize)
      .Static("SetTriggerCapsuleColliderRadiusHeight", &Wrap::SetTriggerCapsuleColliderRadiusHeight)
      .Static("SetRenderEnable", &Wrap::SetRenderEnable)
      .Static("GetClosestPoint", &Wrap::GetClosestPoint)
      .Static("PauseAudio", &Wrap::PauseAudio)
      .Static("SetEventTriggerInScrollRectFilter", &Wrap::SetEventTriggerInScrollRectFilter);
}

void ExportSceneObjectUtil() {
  using U = SceneObjectUtil;
  using engine::Camera;
  using engine::Canvas;
  // Taken by the WorldToUIPoint2 form that projects through the map's camera.
  Class<MapCamera>("MapCamera").Base<engine::Behaviour>();
  // WorldToUIPoint2 is registered twice, told apart by the camera's type, and the casts pick the
  // matching overload. Both raise a null reference error when the canvas or the camera is missing,
  // so a script has to check its camera before it calls.
  Class<U>("SceneObjectUtil")
      .Static("SetLayerFromName", &U::SetLayerFromName)
      .Static("AnimationPlay", &U::AnimationPlay)
      .Static("AnimationStop", &U::AnimationStop)
      .Static("AnimationIsPlaying", &U::AnimationIsPlaying)
      .Static("AnimatorPlay", &U::AnimatorPlay)
      .Static("WorldToUIPoint", &U::WorldToUIPoint)
      .Static("WorldToUIPointEx", &U::WorldToUIPointEx)
      .Static("WorldToUIPoint2", static_cast<engine::Vector2 (*)(const Canvas*, const Vector3&, const Camera*)>(
                                     &U::WorldToUIPoint2))
      .Static("WorldToUIPoint2",
              static_cast<engine::Vector2 (*)(const Canvas*, const Vector3&, MapCamera*)>(&U::WorldToUIPoint2))
      .Static("WorldToUIPoint3", &U::WorldToUIPoint3)
      .Static("ScreenPointToLocalPoint", &U::ScreenPointToLocalPoint);
  Class<UIUtils>("UIUtils").Static("CalculateLengthOfText", &UIUtils::CalculateLengthOfText);
  // The three functions that take a name go back into Lua: each looks up a script function by its
  // path and calls it with that name. A script that calls one therefore re-enters the script
  // environment before its own call returns.
  Class<UtilsFunc>("UtilsFunc")
      .Static("DoLuaPrintEntityState", &UtilsFunc::DoLuaPrintEntityState)
      .Static("DoToggleAILog", &UtilsFunc::DoToggleAILog)
      .Static("ToggleIsGod", &UtilsFunc::ToggleIsGod)
      .Static("GetAvgFPS", &UtilsFunc::GetAvgFPS);
  // InOut carries a value in and its replacement out. Euler takes degrees in x, y and z and
  // ignores the incoming w, yet all four are overwritten: (0, 90, 0, 0) becomes about (0, 0.7071,
  // 0, 0.7071). MultiplyV3 overwrites only the vector and takes the quaternion by value.
  Class<QuaternionUtil>("QuaternionUtil")
      .Static("Euler", [](InOut<float>& x, InOut<float>& y, InOut<float>& z, InOut<float>& w) {
        QuaternionUtil::Euler(*x, *y, *z, *w);
      })
      .Static("MultiplyV3", [](float qx, float qy, float qz, float qw, InOut<float>& vx, InOut<float>& vy,
                               InOut<float>& vz) { QuaternionUtil::MultiplyV3(qx, qy, qz, qw, *vx, *vy, *vz); });
  // Shift counts wrap at 32 instead of clearing the value: LeftShift(1, 33) shifts by 33 & 31 = 1
  // and gives 2. RightShift keeps the sign, so RightShift(-8, 1) gives -4.
  Class<Bit>("Bit")
      .Static("Or", &Bit::Or)
      .Static("And", &Bit::And)
      .Static("Xor", &Bit::Xor)
      .Static("LeftShift", &Bit::LeftShift)
      .Static("RightShift", &Bit::RightShift);
  // Scripts can assign root as well as read it. The overlap and ray queries report the object
  // named here in place of the collider's own, so changing it changes the name they return; while
  // it is unset, the object stands for itself.
  Class<GetRootNode>("GetRootNode")
      .Base<engine::Behaviour>()
      .Field("root", &GetRootNode::root)
      .Method("GetRoot", &GetRootNode::GetRoot);
  // The last argument of each query is a layer mask, where -1 accepts every layer. The queries
  // need a live script environment even when they are called from C++, and raise an engine error
  // without one.
  Class<PhysicsUtil>("PhysicsUtil")
      .Static("OverlapSphere", &PhysicsUtil::OverlapSphere)
      .Static("OverlapBox", &PhysicsUtil::OverlapBox)
      .Static("Raycast", &PhysicsUtil::Raycast)
      .Static("RayCastOutScreen", &PhysicsUtil::RayCastOutScreen);
}

void ExportCameraEffects() {
  using TC = TransformCamera;
  using Action = TC::Action;
  // The script name enabled is bound to tweenEnabled, so writing it sets that member. The four
  // movement methods are each registered twice, and the shorter form passes an empty Action;
  // ShakeCamera has a single form.
  Class<TC>("TransformCamera")
      .Base<engine::Behaviour>()
      .Field("enabled", &TC::tweenEnabled)
      .Method("MoveToPosition", &TC::MoveToPosition)
      .Method("MoveToRotation", &TC::MoveToRotation)
      .Method("MoveToPositionRotation", &TC::MoveToPositionRotation)
      .Method("TransformToTarget", &TC::TransformToTarget)
      .Method("ShakeCamera", &TC::ShakeCamera)
      // Without a finish action.
      .Method("MoveToPosition", [](TC& c, Vector3 p, float d) { c.MoveToPosition(p, d, Action{}); })
      .Method("MoveToRotation", [](TC& c, Vector3 e, float d) { c.MoveToRotation(e, d, Action{}); })
      .Method("MoveToPositionRotation",
              [](TC& c, Vector3 p, Vector3 e, float d) { c.MoveToPositionRotation(p, e, d, Action{}); })
      .Method("TransformToTarget", [](TC& c, const engine::Transform* t, float d) { c.TransformToTarget(t, d, Action{}); });
  using CC = CameraController;
  Class<CC>("KXW.CameraController")
      .Base<engine::Behaviour>()
      .Field("m_SkipDistance", &CC::m_SkipDistance)
      .ReadOnlyField("m_LastDistance", &CC::m_LastDistance)
      .Field("m_Camera", &CC::m_Camera)
      // The flag, then the closest distance.
      .Method("CheckCameraClipPlane", [](const CC& c, Vector3 from, Vector3 to) {
        // Starting at zero keeps the second result a defined number even if the check returns
        // without writing a distance.
        float closest = 0.0f;
        const bool hit = c.CheckCameraClipPlane(from, to, closest);
        return std::make_tuple(hit, closest);
      })
      // Upper left, upper right, lower left, lower right.
      .Method("GetClipPlaneAt", [](const CC& c, Vector3 pos) {
        const ClipPlaneVertexes v = c.GetClipPlaneAt(pos);
        return std::make_tuple(v.UpperLeft, v.UpperRight, v.LowerLeft, v.LowerRight);
      })
      .Static("ClampAngle", &CC::ClampAngle);
}

// The single entry point for this group: it registers the three larger sets first and then the
// smaller classes itself. A helper class that is not reached from here does not get its script
// name from this group, so a new one has to be added to this function or to one it calls.
void ExportSceneHelpers() {
  ExportSceneObjectWrap();
  ExportSceneObjectUtil();
  ExportCameraEffects();
  using G = GameFileUtil;
  // FileExist has two forms, with and without the string that the call may fill. The Separate
  // functions use optional strings for the parts of a path, which keeps a part that is absent
  // distinct from one that is empty.
  Class<G>("GameFileUtil")
      .Static("writeFileDirectory", [] { return G::writeFileDirectory(); })
      .Static("GetWriteDir", &G::GetWriteDir)
      .Static("GetWritePath", &G::GetWritePath)
      .Static("FilePath", &G::FilePath)
      .Static("FileExist", [](const std::string& p, InOut<std::string>& out) { return G::FileExist(p, *out); })
      .Static("FileExist", [](const std::string& p) { return G::FileExist(p); })
      .Static("CreateFolderByFile", &G::CreateFolderByFile)
      .Static("GetParentDir", &G::GetParentDir)
      .Static("SeparateFileDirAndName",
              [](const std::string& p, InOut<Slot>& dir, InOut<Slot>& name) { G::SeparateFileDirAndName(p, *dir, *name); })
      .Static("SeparateFileDirNameExt",
              [](const std::string& p, InOut<Slot>& dir, InOut<Slot>& name, InOut<Slot>& ext) {
                G::SeparateFileDirNameExt(p, *dir, *name, *ext);
              })
      // Both forms are one write of the string's bytes.
      .Static("Save", [](const std::optional<std::string>& bytes, const std::string& path) {
        // Missing bytes become a null pointer, while an empty string stays a valid pointer to zero
        // bytes, so Save can tell the two apart. The pointer refers to this lambda's argument and
        // is good only for the length of the call.
        return G::Save(bytes ? &*bytes : nullptr, path);
      })
      .Static("FileRemove", &G::FileRemove)
      .Static("Rename", &G::Rename)
      .Static("WriteFile", &G::WriteFile)
      .Static("AppendFile", &G::AppendFile)
      .Static("ReadFile", &G::ReadFile)
      .Static("GetFileName", &G::GetFileName)
      .Static("GetDirs", &G::GetDirs)
      .Static("GetAllFileName", &G::GetAllFileName)
      .Static("DebugHook", &G::DebugHook);
  Class<DeviceUtils>("DeviceUtils")
      .Static("ParseCpuStat", &DeviceUtils::ParseCpuStat)
      .Static("ResetCpuUsage", &DeviceUtils::ResetCpuUsage)
      .Static("GetCpuUsage", &DeviceUtils::GetCpuUsage)
      .Static("GetDeviceRomSize", &DeviceUtils::GetDeviceRomSize);
  Class<ApplicationUtil>("ApplicationUtil").Static("GetOSType", &ApplicationUtil::GetOSType);
  // executeAction is a static field, so there is one value for the whole class: an assignment from
  // one script replaces what another has set.
  Class<OnLoadAdditiveScene>("OnLoadAdditiveScene")
      .Base<engine::Behaviour>()
      .StaticField("executeAction", &OnLoadAdditiveScene::executeAction);
  // Only the type and its base are registered, so scripts can handle such an asset as an
  // engine::Object but find no members of its own on it.
  Class<engine::SkeletonDataAsset>("engine.SkeletonDataAsset").Base<engine::Object>();
  Class<SkeletonDataLoader>("SkeletonDataLoader").Static("LoadSkeletonData", &SkeletonDataLoader::LoadSkeletonData);
  Class<DebugHelper>("DebugHelper")
      .StaticField("recordLuaObjFlag", &DebugHelper::recordLuaObjFlag)
      .StaticField("printAddLuaObjCnt", &DebugHelper::printAddLuaObjCnt)
      .StaticField("debugGC", &DebugHelper::debugGC)
      .Static("RecordLuaObj", &DebugHelper::RecordLuaObj)
      .Static("ClearLuaObjInfo", &DebugHelper::ClearLuaObjInfo)
      .Static("SaveLuaObjInfo", &DebugHelper::SaveLuaObjInfo);
  // The empty Constructor entry lets scripts create these objects themselves, without arguments,
  // and then fill in the fields. LuaSceneEntity below works the same way.
  Class<LuaComponent>("LuaComponent")
      .Constructor<>()
      .Field("list", &LuaComponent::list)
      .Field("value", &LuaComponent::value)
      .Field("isOpen", &LuaComponent::isOpen);
  Class<LuaSceneEntity>("LuaSceneEntity")
      .Constructor<>()
      .Field("name", &LuaSceneEntity::name)
      .Field("objType", &LuaSceneEntity::objType)
      .Field("campFlag", &LuaSceneEntity::campFlag)
      .Field("isDead", &LuaSceneEntity::isDead)
      .Method("GetCom", &LuaSceneEntity::GetCom);
}
// Nothing refers to this constant by name; constructing it at static initialization is what hands
// the export function over. Removing it as unused would take away the script names registered
// above.
const engine::lua::Exports kSceneHelperExports(&ExportSceneHelpers);

}  // namespace

namespace {
// Only the hook object is built during static initialization. The registration itself waits for
// the phase before the first scene, so it does not depend on the order in which other files'
// static objects are constructed.
const engine::StartupHook kSceneHelperExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "Scene helper types",
                                     [] { RegisterSceneHelperTypes(); });

}  // namespace

}  // namespace KXW
