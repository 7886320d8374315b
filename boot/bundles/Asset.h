#pragma once
// Asset handles: one per asset path, reference-counted, holding the loaded
// object. A handle finds its bundle through the catalogue, has it loaded and
// loads the asset out of it, at once or over frames. A routine can wait on a
// handle, one step per frame, until it is done.
#include <memory>
#include <string>
#include <vector>

#include "boot/bundles/Bundle.h"
#include "engine/assets/AssetType.h"
#include "engine/runtime/Enumerator.h"

namespace AB {

class Asset : public engine::Enumerator {
 public:
  Asset(std::string path, std::string bundle, engine::AssetType type)
      : assetPath(std::move(path)), bundlePath(std::move(bundle)), assetType(type) {}

  // May go below zero (logged).
  int references = 0;
  // Lower-cased, with the text-asset extension; the asset's name in its bundle.
  std::string assetPath;
  // The bundle that holds it; empty when the catalogue does not know the path.
  std::string bundlePath;
  // The kind the first load asked for.
  engine::AssetType assetType;
  // Null until loaded, and when loading failed.
  std::shared_ptr<engine::Object> asset;
  // Pending delayed releases, seconds left each.
  std::vector<float> delayUnloadTime;

  bool MoveNext() override { return !isDone(); }
  engine::WaitValue Current() const override { return nullptr; }
  void Reset() override {}

  virtual bool isDone() { return true; }
  virtual float progress() { return 1.0f; }
  virtual void Initialize() {}

  void Load() { ++references; }
  void Unload();
  // One Unload after that many seconds of frame time.
  void DelayUnload(float seconds) { delayUnloadTime.push_back(seconds); }
  // Advances the delayed releases by the frame's time.
  void Update();
  void Dispose();

  // Done without an object although one was to come: the load failed.
  virtual bool Failed();

 protected:
  virtual void OnDispose() {}
};

// Loads at once: done when Initialize returns.
class BundleAsset : public Asset {
 public:
  using Asset::Asset;
  // The root bundle.
  std::shared_ptr<Bundle> request;
  void Initialize() override;
  bool Failed() override;

 protected:
  void OnDispose() override;
  // A load that failed holds no bundle, so a later load may fetch it again.
  void ReleaseFailedBundle();
};

// Loads over frames; the work advances whenever isDone is read.
class BundleAssetAsync : public BundleAsset {
 public:
  using BundleAsset::BundleAsset;
  std::shared_ptr<engine::AssetBundleRequest> abRequest;
  bool loadInited = false;
  // 0 waiting for the bundle, 1 waiting for the asset request, 2 ended.
  int loadState = 0;

  bool isDone() override;
  float progress() override;
  void Initialize() override;

 protected:
  void OnDispose() override;
};

}  // namespace AB
