#include "engine/assets/Resources.h"

#include "engine/assets/AssetBundle.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void Resources::UnloadAsset(Object* asset) {
  if (!Object::IsAlive(asset)) return;
  auto* so = dynamic_cast<SceneObject*>(asset);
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
  if (!IsDone() && Time::FrameCount() > startFrame_) CompleteNow();
}

void UnloadUnusedAssetsOperation::CompleteNow() {
  if (IsDone()) return;
  for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) unloaded_ += bundle->ForgetUnused();
  Complete();
}

}  // namespace engine
