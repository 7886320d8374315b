#include "boot/bundles/Assets.h"

#include "boot/bundles/Bundles.h"
#include "boot/bundles/Helper.h"
#include "engine/runtime/Clock.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/StringUtil.h"

namespace AB {

namespace {
engine::Ref<Assets> s_Instance;
}  // namespace

Assets& Assets::Instance() {
  if (!s_Instance) {
    engine::SceneObject* o = engine::SceneObject::Create("Assets");
    engine::SceneManager::DontDestroyOnLoad(o);
    s_Instance = o->AddComponent<Assets>();
  }
  return *s_Instance;
}

engine::Routine Assets::Initialize(bool fromServer, bool cached) { co_await Bundles::Initialize(fromServer, cached); }

std::shared_ptr<Asset> Assets::GetOrCreate(const std::string& fixedPath, const engine::AssetType& type, bool overFrames) {
  std::string path = engine::text::ToLowerAscii(fixedPath);
  if (const std::shared_ptr<Asset>* cached = assets.Find(path)) {
    std::shared_ptr<Asset> handle = *cached;
    if (!handle->Failed()) {
      handle->Load();
      return handle;
    }
    // A failed load is not kept for the life of the process: it is released
    // and the path loads again, the catalogue or the bundles may have changed.
    assets.Remove(path);
    handle->Dispose();
  }
  const BundleName* entry = Bundles::GetBundleName(path);
  std::string bundle = entry ? entry->bundleName : std::string();
  std::shared_ptr<Asset> handle = overFrames ? std::shared_ptr<Asset>(std::make_shared<BundleAssetAsync>(path, bundle, type))
                                             : std::make_shared<BundleAsset>(path, bundle, type);
  auto unloading = AsyncOperationUnloadUnusedAssets;
  if (unloading && !unloading->IsDone()) {
    engine::Log::Info("Wait UnloadUnusedAssets Begin");
    int64_t begin = engine::Clock::LocalTicks();
    if (overFrames) {
      Instance().StartCoroutine(AssetInitialize(handle));
    } else {
      unloading->CompleteNow();  // a load at once cannot wait for the frame the unload needs
      handle->Initialize();
    }
    engine::Log::Info("Wait UnloadUnusedAssets End use :" + std::to_string(engine::Clock::LocalTicks() - begin));
  } else {
    handle->Initialize();
  }
  assets.Set(path, handle);
  handle->Load();
  return handle;
}

std::shared_ptr<Asset> Assets::LoadAsset(std::string_view path, const Completion& completion, bool overFrames,
                                         const engine::AssetType& type) {
  std::shared_ptr<Asset> handle = GetOrCreate(Helper::FixTextAssetExt(path), type, overFrames);
  if (overFrames) Instance().StartCoroutine(LoadAssetInternal(handle, completion));
  else if (completion) completion(handle);
  return handle;
}

engine::Routine Assets::LoadAssetInternal(std::shared_ptr<Asset> handle, Completion completion) {
  co_await handle;
  if (completion) completion(handle);
}

engine::Routine Assets::AssetInitialize(std::shared_ptr<Asset> handle) {
  if (auto unloading = AsyncOperationUnloadUnusedAssets) co_await unloading;
  handle->Initialize();
}

bool Assets::Exists(std::string_view path) { return Bundles::GetBundleName(engine::text::ToLowerAscii(path)) != nullptr; }

void Assets::Unload(const std::string& path) {
  const std::shared_ptr<Asset>* cached = assets.Find(path);
  if (!cached) return;
  std::shared_ptr<Asset> handle = *cached;
  if (!handle->isDone()) return;
  if (handle->asset) engine::Resources::UnloadAsset(handle->asset.get());
  assets.Remove(path);
}

engine::Routine Assets::UnloadUnusedAssets() {
  if (AsyncOperationUnloadUnusedAssets) co_return;
  auto op = engine::Resources::UnloadUnusedAssets();
  AsyncOperationUnloadUnusedAssets = op;
  co_await op;
  AsyncOperationUnloadUnusedAssets.reset();
}

void Assets::LoadImage(engine::Image* image, const std::string& path) {
  engine::Ref<engine::Image> target(image);
  LoadAsset(path, [target](const std::shared_ptr<Asset>& handle) {
    engine::Image* shown = target.Get();
    if (!handle->asset || !shown) return;
    std::shared_ptr<engine::Sprite> sprite;
    if (auto texture = std::dynamic_pointer_cast<engine::Texture2D>(handle->asset)) {
      sprite = engine::Sprite::FromTexture(texture);
    } else if (auto s = std::dynamic_pointer_cast<engine::Sprite>(handle->asset)) {
      sprite = s;
    } else if (auto* o = dynamic_cast<engine::SceneObject*>(handle->asset.get())) {
      if (auto* r = o->GetComponent<engine::SpriteRenderer>()) sprite = r->sprite;
      else if (auto* i = o->GetComponent<engine::Image>()) sprite = i->sprite;
    } else {
      return;
    }
    shown->sprite = sprite;
    shown->SetEnabled(true);
  }, true);
}

void Assets::OnDestroy() { assets.Clear(); }

void Assets::ResetForTests() {
  assets.Clear();
  AssetPath.clear();
  isNetworkError = false;
  AsyncOperationUnloadUnusedAssets.reset();
  s_Instance.Reset();
}

}  // namespace AB
