#pragma once
// The asset layer's one component: the handle cache by lower-cased path, the
// content-delivery base of remote bundles, and the routines of the layer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "boot/bundles/Asset.h"
#include "boot/bundles/BundleDatas.h"
#include "engine/assets/Resources.h"
#include "engine/collections/Dictionary.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace AB {

class Assets : public engine::Behaviour {
 public:
  using Completion = std::function<void(const std::shared_ptr<Asset>&)>;

  // The content-delivery base address of remote bundles.
  static inline std::string AssetPath;
  // Set when a bundle download of the running update fails.
  static inline bool isNetworkError = false;
  // The handle cache, by assetPath.
  static inline engine::Dictionary<std::string, std::shared_ptr<Asset>> assets;
  // The running unload of unused assets.
  static inline std::shared_ptr<engine::UnloadUnusedAssetsOperation> AsyncOperationUnloadUnusedAssets;

  // On first use: a kept-alive scene object "Assets" with the component.
  static Assets& Instance();

  // Loads the catalogue (Bundles::Initialize) as a nested routine.
  static engine::Routine Initialize(bool fromServer, bool cached);

  // Gets or creates the handle of path for the kind; over frames a routine
  // calls the completion when the handle is done, at once it is called now.
  // A handle whose load failed is replaced, so a later load tries again.
  static std::shared_ptr<Asset> LoadAsset(std::string_view path, const Completion& completion, bool overFrames,
                                          const engine::AssetType& type = engine::AssetType::Any());
  template <class T>
  static std::shared_ptr<Asset> LoadAssetT(std::string_view path, const Completion& completion, bool overFrames) {
    return LoadAsset(path, completion, overFrames, engine::AssetType::Of<T>());
  }
  // The catalogue knows the path.
  static bool Exists(std::string_view path);
  static void Unload(Asset& handle) { handle.Unload(); }
  // Unloads the object of the finished handle cached under exactly this path
  // (lower-cased, with the text-asset extension) and forgets the handle.
  static void Unload(const std::string& path);
  // The engine's unload of unused assets, one at a time.
  static engine::Routine UnloadUnusedAssets();
  // Loads path over frames and shows it on the image when it is a texture, a
  // sprite, or an object with a sprite renderer or an image; then enables it.
  static void LoadImage(engine::Image* image, const std::string& path);

  // ---- update ----

  // (done, total) in bytes.
  using UpgradeCallback = std::function<void(int64_t done, int64_t total)>;
  // (bundle name, progress 0..1, finished)
  using ObtainReport = std::function<void(const std::string& bundleName, float progress, bool finished)>;
  static constexpr int kMaxDownloads = 8;

  // Downloads the changed list into the bundle cache, at most kMaxDownloads
  // at a time, then removes the expired versions. The end callback is the
  // outcome: done equal to total when every bundle arrived, below it when not.
  static engine::Routine UpgradeAssets(UpgradeCallback progress, UpgradeCallback end);
  // Starts ObtainSync on the component.
  static void ObtainNetwork(const BundleData& entry, ObtainReport report);
  // One bundle version into the cache, accepted only when its bytes have the
  // entry's hash; a failure sets isNetworkError and reports nothing.
  static engine::Routine ObtainSync(BundleData entry, ObtainReport report);

  void OnDestroy() override;
  static void ResetForTests();

 private:
  static std::shared_ptr<Asset> GetOrCreate(const std::string& fixedPath, const engine::AssetType& type, bool overFrames);
  static engine::Routine LoadAssetInternal(std::shared_ptr<Asset> handle, Completion completion);
  static engine::Routine AssetInitialize(std::shared_ptr<Asset> handle);
};

}  // namespace AB
