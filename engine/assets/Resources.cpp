/*
 * Keeps a table of built-in objects by name, and unloads what bundles loaded, either one asset at
 * once or the unused ones through an operation. Both ways of unloading go through every loaded
 * bundle.
 */
#include "engine/assets/Resources.h"

#include <map>

#include "engine/assets/AssetBundle.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

std::map<std::string, std::shared_ptr<Object>>& BuiltIns() {
  static std::map<std::string, std::shared_ptr<Object>> table;
  return table;
}

}  // namespace

void Resources::AddBuiltIn(const std::string& name, std::shared_ptr<Object> asset) {
  BuiltIns()[name] = std::move(asset);
}

void Resources::RemoveBuiltIn(const std::string& name) { BuiltIns().erase(name); }

Object* Resources::Load(const std::string& name) {
  auto it = BuiltIns().find(name);
  // The table shares ownership, so an entry can remain after its object was destroyed; such an
  // entry counts as missing.
  if (it == BuiltIns().end() || !Object::IsAlive(it->second.get())) return nullptr;
  return it->second.get();
}

void Resources::ResetForTests() { BuiltIns().clear(); }

void Resources::UnloadAsset(Object* asset) {
  if (!Object::IsAlive(asset)) return;
  auto* so = dynamic_cast<SceneObject*>(asset);
  // Components are always refused, but a scene object only while it belongs to a scene, so one
  // that lives outside the scenes can be unloaded.
  if (dynamic_cast<Component*>(asset) || (so && so->GetScene())) {
    Log::Error("UnloadAsset may only be used on assets; " + asset->Name() + " is an object of a scene");
    return;
  }
  for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) bundle->ForgetLoaded(asset);
  Object::DestroyImmediate(asset);
}

std::shared_ptr<UnloadUnusedAssetsOperation> Resources::UnloadUnusedAssets() {
  return std::make_shared<UnloadUnusedAssetsOperation>();
}

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation() : startFrame_(Time::FrameCount()) {}

void UnloadUnusedAssetsOperation::Poll() {
  // Started in frame 10, a poll in frame 10 does nothing and the first one in frame 11 finishes
  // it.
  if (!IsDone() && Time::FrameCount() > startFrame_) CompleteNow();
}

void UnloadUnusedAssetsOperation::CompleteNow() {
  // A repeated call must not add to the count or complete the operation twice.
  if (IsDone()) return;
  for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) unloaded_ += bundle->ForgetUnused();
  Complete();
}

}  // namespace engine
