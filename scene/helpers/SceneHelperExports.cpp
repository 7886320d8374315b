// The scene helpers that scripts call.
#include "scene/helpers/SceneHelperExports.h"

#include <mutex>

#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "scene/helpers/DeviceUtils.h"
#include "scene/helpers/GameFileUtil.h"
#include "scene/helpers/ScriptEntityHelpers.h"

namespace KXW {

namespace {
using engine::lua::Class;
using engine::lua::InOut;
using Slot = std::optional<std::string>;

void Export() {
  using G = GameFileUtil;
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
  Class<OnLoadAdditiveScene>("OnLoadAdditiveScene")
      .Base<engine::Behaviour>()
      .StaticField("executeAction", &OnLoadAdditiveScene::executeAction);
  Class<engine::SkeletonDataAsset>("engine.SkeletonDataAsset").Base<engine::Object>();
  Class<SkeletonDataLoader>("SkeletonDataLoader").Static("LoadSkeletonData", &SkeletonDataLoader::LoadSkeletonData);
  Class<DebugHelper>("DebugHelper")
      .StaticField("recordLuaObjFlag", &DebugHelper::recordLuaObjFlag)
      .StaticField("printAddLuaObjCnt", &DebugHelper::printAddLuaObjCnt)
      .StaticField("debugGC", &DebugHelper::debugGC)
      .Static("RecordLuaObj", &DebugHelper::RecordLuaObj)
      .Static("ClearLuaObjInfo", &DebugHelper::ClearLuaObjInfo)
      .Static("SaveLuaObjInfo", &DebugHelper::SaveLuaObjInfo);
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

}  // namespace

void ExportSceneHelpers() {
  static std::once_flag once;
  std::call_once(once, [] { engine::lua::AddExports(&Export); });
}

namespace {
const engine::StartupHook kTypesHook(engine::StartupPhase::BeforeFirstScene, "Scene helper types",
                                     [] { RegisterSceneHelperTypes(); });
const engine::StartupHook kExportHook(engine::StartupPhase::BeforeFirstScene, "Scene helper exports",
                                      [] { ExportSceneHelpers(); });

}  // namespace

}  // namespace KXW
