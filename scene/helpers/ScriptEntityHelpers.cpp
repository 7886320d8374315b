/*
 * Carries calls between scene components and Lua. An animation event's text is split into a
 * function path and a parameter and called as a script function, while a component query asks a
 * script function and folds its answer into a C++ map that outlives the call. Both give up quietly
 * when LuaHost has no environment. RegisterSceneHelperTypes ties type, event and field names to
 * the C++ members behind them.
 */
#include "scene/helpers/ScriptEntityHelpers.h"

#include <fstream>
#include <stdexcept>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "core/script/ScriptCall.h"
#include "engine/lua/LuaEnv.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Application.h"
#include "scene/effects/CameraController.h"
#include "scene/effects/TransformCamera.h"
#include "scene/helpers/PhysicsUtil.h"
#include "scene/helpers/SceneObjectUtil.h"

namespace KXW {

void AnimationEventHandler::OnAnimationEvent(const std::string& str) {
  engine::lua::LuaEnv* env = LuaHost::Env();
  if (!env) return;
  const ScriptCall call = ScriptCall::Parse(str);
  engine::lua::LuaFunction f = env->GetFunction(call.path);
  // A path that names no function drops the event silently. Text after a second bar is not passed
  // on: "Fx.Play|a|b" calls Fx.Play with "a".
  if (f) f.Call(GetSceneObject(), call.parameter);
}

void OnLoadAdditiveScene::Awake() {
  // The flag is static, so one switch covers every instance. The Lua text tests the table and then
  // the function, so scripts without this handler raise no error.
  if (executeAction)
    LuaMgr::DoString("if StaticHandler and StaticHandler.OnLoadAdditiveScene then StaticHandler.OnLoadAdditiveScene() end");
}

std::shared_ptr<LuaComponent> LuaSceneEntity::GetCom(const std::string& comName) {
  engine::lua::LuaEnv* env = LuaHost::Env();
  if (!env) return nullptr;
  // Only a successful lookup is cached, so an entity asked too early can still find the function
  // later. Once cached, the name is not looked up again for this entity.
  if (!func) {
    func = env->GetFunction("DebugFunc.GetEntityCom");
    if (!func) return nullptr;
  }
  auto answer = func.Call<std::shared_ptr<LuaComponent>>(name, comName);
  if (!answer) return nullptr;
  std::shared_ptr<LuaComponent>& entry = list[comName];
  if (!entry) entry = std::make_shared<LuaComponent>();
  // The entry object stays the same across calls, so holders of the pointer see the new children;
  // its value and isOpen are left alone.
  entry->list = answer->list;
  return entry;
}

void DebugHelper::SaveLuaObjInfo(const std::string& filePath) {
  std::string path = filePath;
  if (path.empty()) {
    // Joined with "/": a backslash would name a file beside the folder here.
    path = engine::Application::PersistentDataPath() + "/" + kDumpFileName;
    D::Log(path);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("SaveLuaObjInfo: cannot open " + path);
  for (const std::string& line : luaObjectInfo) out << line << '\n';
  // Closing flushes the buffered text, so a failed write shows in the stream state tested next.
  out.close();
  if (!out) throw std::runtime_error("SaveLuaObjInfo: cannot write " + path);
}

std::shared_ptr<engine::SkeletonDataAsset> SkeletonDataLoader::LoadSkeletonData(const std::string& path) {
  return ResourceMgr::LoadResource<engine::SkeletonDataAsset>(path);
}

void RegisterSceneHelperTypes() {
  using engine::prefab::ComponentType;
  engine::AnimationEventReceivers::Register<AnimationEventHandler>("OnAnimationEvent",
                                                                   &AnimationEventHandler::OnAnimationEvent);
  // Braces matter here: with parentheses and no call after them, the qualified name would parse as
  // a declaration instead of creating a temporary.
  ComponentType<AnimationEventHandler>{AnimationEventHandler::kTypeName};
  ComponentType<OnLoadAdditiveScene>{OnLoadAdditiveScene::kTypeName};
  ComponentType<GetRootNode>(GetRootNode::kTypeName).Field("root", &GetRootNode::root);
  ComponentType<TriggerHandler>(TriggerHandler::kTypeName).Field("useTriggerType", &TriggerHandler::useTriggerType);
  ComponentType<CameraController>(CameraController::kTypeName)
      .Field("m_Camera", &CameraController::m_Camera)
      .Field("m_Cameras", &CameraController::m_Cameras)
      .Field("m_SkipDistance", &CameraController::m_SkipDistance);
  ComponentType<TransformCamera>{TransformCamera::kTypeName};
  using L = SceneBarObjectLookup;
  ComponentType<L>(L::kTypeName)
      .Field("SceneGacha", &L::SceneGacha)
      .Field("SceneHeroShow", &L::SceneHeroShow)
      .Field("CameraGacha", &L::CameraGacha)
      .Field("CameraHeroShow", &L::CameraHeroShow)
      .Field("CarRoot", &L::CarRoot)
      .Field("BrokenWall", &L::BrokenWall)
      .Field("SpinBoard", &L::SpinBoard)
      .Field("SpinBoardLight", &L::SpinBoardLight)
      .Field("SpinBoardLight2", &L::SpinBoardLight2)
      .Field("SpinBoardLightSpot", &L::SpinBoardLightSpot);
  using O = OutSceneVar;
  ComponentType<O>(O::kTypeName)
      .Field("p_type", &O::p_type)
      .Field("id", &O::id)
      .Field("flag", &O::flag)
      .Field("prev_name", &O::prev_name)
      .Field("model_id", &O::model_id)
      .Field("effect_id", &O::effect_id)
      .Field("ani_id", &O::ani_id)
      .Field("show_mode", &O::show_mode);
  ComponentType<ClassKeeper>(ClassKeeper::kTypeName).Field("particleHolder", &ClassKeeper::particleHolder);
}

}  // namespace KXW
