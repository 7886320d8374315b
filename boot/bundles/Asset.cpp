/*
 * Carries an asset handle from loading to disposal. BundleAsset fetches its bundle and object
 * inside Initialize. BundleAssetAsync only starts the bundle there; each isDone call then moves it
 * on, from the bundle to the asset request to the end. Both keep the bundle in request and give it
 * back through Unload.
 */
#include "boot/bundles/Asset.h"

#include "boot/bundles/Bundles.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace AB {

void Asset::Unload() {
  if (--references < 0) engine::Log::Error("refCount < 0");
}

void Asset::Update() {
  float dt = engine::Time::DeltaTime();
  // The index moves only when nothing was erased. With {0.01, 0.5} and a frame of 0.02, the first
  // entry expires and is erased, 0.5 slides to index 0 and becomes 0.48 in the same pass.
  for (size_t i = 0; i < delayUnloadTime.size();) {
    delayUnloadTime[i] -= dt;
    if (delayUnloadTime[i] <= 0) {
      delayUnloadTime.erase(delayUnloadTime.begin() + static_cast<std::ptrdiff_t>(i));
      Unload();
    } else {
      ++i;
    }
  }
}

void Asset::Dispose() {
  engine::Log::Info("Unload " + assetPath);
  asset.reset();
  OnDispose();
  assetPath.clear();
}

bool Asset::Failed() {
  // A scene's path loads its bundle and never an object.
  return isDone() && !asset && !assetPath.ends_with(engine::kSceneFileExtension);
}

// ReleaseFailedBundle empties request, so for a scene a null request also counts as a failure.
bool BundleAsset::Failed() {
  if (!assetPath.ends_with(engine::kSceneFileExtension)) return Asset::Failed();
  // For a scene the bundle is the load.
  return isDone() && (!request || request->Failed());
}

void BundleAsset::Initialize() {
  if (bundlePath.empty()) {
    engine::Log::Error("bundlePath is Null <= " + assetPath);
    return;
  }
  request = Bundles::Load(bundlePath, true);
  asset = request->LoadAsset(assetPath, assetType);
  // A missing object alone does not release the bundle: a scene's path never yields one, and its
  // bundle must stay loaded.
  if (!asset) ReleaseFailedBundle();
}

void BundleAsset::ReleaseFailedBundle() {
  if (!request || !request->Failed()) return;
  request->Unload();
  // Cleared so that OnDispose does not unload the same bundle a second time.
  request.reset();
}

void BundleAsset::OnDispose() {
  if (request) request->Unload();
  request.reset();
}

void BundleAssetAsync::Initialize() {
  loadInited = true;
  if (bundlePath.empty()) {
    loadState = 2;
    engine::Log::Error("bundlePath is Null <= " + assetPath);
    return;
  }
  request = Bundles::LoadAsync(bundlePath, true);
}

bool BundleAssetAsync::isDone() {
  // Initialize may be deferred until a running unload of unused assets ends; waiters must keep
  // waiting until then.
  if (!loadInited) return false;
  if (loadState == 2) return true;
  auto failed = [this] {
    if (!request || request->error().empty()) return false;
    engine::Log::Error(request->error());
    loadState = 2;
    ReleaseFailedBundle();
    return true;
  };
  if (failed()) return true;
  if (loadState == 1) {
    abRequest->Poll();
    if (!abRequest->IsDone()) return false;
    asset = abRequest->asset();
    loadState = 2;
    return true;
  }
  if (!request->isDone()) return false;
  if (failed()) return true;  // a dependency's failure shows once the bundle is done
  abRequest = request->LoadAssetAsync(assetPath, assetType);
  if (abRequest) {
    loadState = 1;
    return false;
  }
  loadState = 2;  // no engine bundle, or a scene's path
  ReleaseFailedBundle();
  return true;
}

float BundleAssetAsync::progress() {
  if ((request && !request->error().empty()) || loadState == 2) return 1.0f;
  if (loadState == 0) return 0.0f;
  // The mean of both stages: a finished bundle (1.0) with its asset half loaded (0.5) reads 0.75.
  return (abRequest->Progress() + request->progress()) / 2.0f;
}

void BundleAssetAsync::OnDispose() {
  BundleAsset::OnDispose();
  loadState = 0;
  abRequest.reset();
}

}  // namespace AB
