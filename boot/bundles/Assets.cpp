#include "boot/bundles/Assets.h"

#include <algorithm>
#include <map>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/Helper.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleRequest.h"
#include "engine/io/File.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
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

// ---- update: the changed bundles downloaded into the bundle cache, a few at a time ----

namespace {

using engine::Log;

// One update's counts, shared by the update routine and the report handlers
// of its downloads.
struct Upgrade {
  int64_t total = 0;
  int64_t done = 0;
  std::map<std::string, int64_t> bytes;  // the last report of each bundle
  int freeSlots = Assets::kMaxDownloads;
  Assets::UpgradeCallback progress;
  bool ended = false;

  void Report(const std::string& name, int64_t size, float fraction, bool finished) {
    if (ended) return;  // a late report must not follow the outcome
    if (finished) {
      bytes[name] = size;
      ++freeSlots;
    } else {
      bytes[name] = static_cast<int64_t>(std::max(fraction, 0.0f) * static_cast<float>(size));
    }
    done = 0;
    for (const auto& [n, b] : bytes) done += b;
    if (progress) progress(done, total);
  }
};

}  // namespace

engine::Routine Assets::UpgradeAssets(UpgradeCallback progress, UpgradeCallback end) {
  auto upgrade = std::make_shared<Upgrade>();
  upgrade->progress = std::move(progress);
  isNetworkError = false;
  // A copy: the list may be cleared or rebuilt while the downloads run.
  std::vector<BundleData> changed;
  for (const auto& [name, entry] : Bundles::GetChangedList()) {
    changed.push_back(entry);
    upgrade->total += entry.bundleSize;
  }
  if (upgrade->total > 0) {
    const int64_t start = engine::Clock::UtcTicks();
    for (const BundleData& entry : changed) {
      if (isNetworkError) break;
      --upgrade->freeSlots;
      ObtainNetwork(entry, [upgrade, size = entry.bundleSize](const std::string& name, float fraction, bool finished) {
        upgrade->Report(name, size, fraction, finished);
      });
      while (upgrade->freeSlots == 0 && !isNetworkError) co_yield engine::EndOfFrame();
    }
    while (upgrade->freeSlots < kMaxDownloads && !isNetworkError) co_yield engine::EndOfFrame();
    Bundles::ClearExpiredBundles();
    Log::Info("Upgrade Assets UseTime:" + std::to_string(engine::Clock::UtcTicks() - start));
    // A failed bundle may have reported all its bytes before its check
    // failed, or have none: the outcome must still read as a failure.
    if (isNetworkError) upgrade->done = std::min(upgrade->done, upgrade->total - 1);
  }
  upgrade->ended = true;
  if (end) end(upgrade->done, upgrade->total);
}

void Assets::ObtainNetwork(const BundleData& entry, ObtainReport report) {
  Instance().StartCoroutine(ObtainSync(entry, std::move(report)));
}

engine::Routine Assets::ObtainSync(BundleData entry, ObtainReport report) {
  const engine::Hash128 hash = entry.bundleHash128();
  std::string source;
  if (entry.bundleInPack) {
    source = Helper::GetInternalPath(entry.bundleName);
  } else {
    source = Helper::GetDataPath(entry.bundleName);
    if (!ResourceMgr::UseLocalCDN) (source += "_") += hash.ToString();
  }
  Log::Info("Obtain: " + source);
  // The name reaches a path and the hash is the only check of the bytes.
  if (!Helper::IsSafeBundleName(entry.bundleName) || !hash.IsValid()) {
    Log::Error("bundle entry " + entry.bundleName + " has no plain name or no valid hash");
    Log::Error("Obtain Bundle error: " + source);
    isNetworkError = true;
    co_return;
  }
  auto request = engine::BundleRequest::Get(source, hash, 0);
  request->Send();
  for (;;) {
    request->Poll();
    if (request->IsDone()) {
      // A version the cache could not keep is not downloaded: the next start would lack it.
      const bool kept = request->Result() == engine::WebRequestResult::Success &&
                        engine::BundleCache::IsVersionCached(entry.bundleName, hash);
      if (!kept) {
        Log::Error("Obtain Bundle error: " + source);
        isNetworkError = true;
        co_return;
      }
      // The loading screen reads this copy at the next start, before any catalogue.
      const std::string logo = Helper::LogoLoadingTemplateName();
      if (entry.bundleName.find(logo) != std::string::npos) {
        try {
          engine::File::WriteAllBytes(engine::Application::PersistentDataPath() + "/" + logo, request->Data());
        } catch (const std::exception& e) {
          Log::Error(std::string("Obtain: ") + e.what());
        }
      }
      request.reset();
      if (report) report(entry.bundleName, 1.0f, true);
      co_return;
    }
    // Another download failed: this one is abandoned, and dropping the request stops its transfer.
    if (isNetworkError) co_return;
    if (report) report(entry.bundleName, request->DownloadProgress(), false);
    co_yield engine::EndOfFrame();
  }
}

}  // namespace AB
