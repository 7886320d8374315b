#pragma once
// Glue between scene assets and scripts: animation events to script
// functions, scenes announcing their load, a developer view of a script
// entity's components, a record of script-binding object lines, skeleton data
// by asset path, and data holders set in scenes.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/SkeletonData.h"
#include "engine/lua/LuaRef.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW {

class AnimationEventHandler : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "AnimationEventHandler";
  // "path.to.function|parameter": the function gets this object and the parameter ("" when none).
  void OnAnimationEvent(const std::string& str);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AnimationEventHandler>(); }
};

class OnLoadAdditiveScene : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "OnLoadAdditiveScene";
  static inline bool executeAction = false;
  void Awake() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<OnLoadAdditiveScene>(); }
};

class LuaComponent {
 public:
  using Children = std::map<std::string, std::shared_ptr<LuaComponent>>;
  std::optional<Children> list;
  std::string value;
  bool isOpen = true;
};

class LuaSceneEntity {
 public:
  std::string name;
  int32_t objType = 0;
  int32_t campFlag = 0;
  bool isDead = false;
  LuaComponent::Children list;
  engine::lua::LuaFunction func;  // StringFuncRetCom(name, comName), cached once found

  // The entry for the component, its children those of the script's latest answer; null when none.
  std::shared_ptr<LuaComponent> GetCom(const std::string& comName);
};

class DebugHelper {
 public:
  static inline std::list<std::string> luaObjectInfo;
  static inline bool recordLuaObjFlag = false;
  static inline int32_t printAddLuaObjCnt = 0;
  static inline bool debugGC = false;
  static constexpr const char* kDumpFileName = "LuaObjInfo.txt";

  static void RecordLuaObj(const std::string& objInfo) { luaObjectInfo.push_back(objInfo); }
  static void ClearLuaObjInfo(const std::string&) { luaObjectInfo.clear(); }
  // Errors reach the caller; an empty path means the data folder's dump file.
  static void SaveLuaObjInfo(const std::string& filePath);
};

class SkeletonDataLoader {
 public:
  static std::shared_ptr<engine::SkeletonDataAsset> LoadSkeletonData(const std::string& path);
};

class SceneBarObjectLookup : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "SceneBarObjectLookup";
  engine::Ref<engine::SceneObject> SceneGacha, SceneHeroShow;
  engine::Ref<engine::Animator> CameraGacha, CameraHeroShow;
  engine::Ref<engine::Transform> CarRoot;
  engine::Ref<engine::Animator> BrokenWall;
  engine::Ref<engine::SceneObject> SpinBoard, SpinBoardLight, SpinBoardLight2, SpinBoardLightSpot;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SceneBarObjectLookup>(); }
};

class OutSceneVar : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "OutSceneVar";
  enum class p_types : int32_t { Item = 1, Boss = 2 };
  p_types p_type = p_types::Item;
  int32_t id = 0, flag = 0;
  std::string prev_name;
  int32_t model_id = 0, effect_id = 0, ani_id = 0, show_mode = 0;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<OutSceneVar>(); }
};

class ClassKeeper : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ClassKeeper";
  engine::Ref<engine::UIParticleSystem> particleHolder;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ClassKeeper>(); }
};

class DummyShaderLibrary {};

void RegisterSceneHelperTypes();

}  // namespace KXW
