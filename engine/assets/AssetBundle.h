#pragma once
// A loaded bundle: a bundle file opened from the package, the bundle cache or
// memory, whose assets load by path in any letter case. Each asset is decoded
// once and then shared: every load of it gives the same object until it is
// unloaded. A template loads as a scene object outside every scene (it never
// wakes); instances are clones of it. References to assets of other loaded
// bundles resolve through those bundles, so dependencies load first.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetType.h"
#include "engine/assets/BundleFile.h"
#include "engine/runtime/AsyncOperation.h"

namespace engine {

class AssetBundleCreateRequest;
class AssetBundleRequest;
class SceneObject;

class AssetBundle : public Object {
 public:
  // Null with *error set when the file cannot be read or is no bundle, or
  // when a version is given (a valid hash) and the file's content hash is
  // another: such bytes are never opened.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr,
                                                   const Hash128& version = {});
  // `checked`: the bytes' content hash, when the caller has just matched them against it.
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, std::string name,
                                                     std::string* error = nullptr, const Hash128& checked = {});
  // Read at the first poll after this frame.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path, const Hash128& version = {});
  // True when no version is given or the bytes' content hash is it; otherwise
  // false with *error naming both hashes.
  static bool IsVersion(std::span<const uint8_t> bytes, const Hash128& version, std::string* error);

  // Bundles loaded and not yet unloaded, in load order.
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

  ~AssetBundle() override;

  bool Contains(std::string_view path) const;
  // Lower-cased paths of the assets, in file order; scenes are not assets.
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  // The description of the scene named so (its file name without extension,
  // exact case); nothing when the bundle holds none.
  std::optional<std::string> GetSceneDescription(std::string_view sceneName) const;
  const Hash128& ContentHash() const { return hash_; }
  bool IsUnloaded() const { return unloaded_; }

  // The asset at path when it is of the kind (a sprite's path also gives its
  // texture); null when the bundle has none, for another kind and for scenes.
  // A corrupt payload is logged and gives null.
  std::shared_ptr<Object> LoadAsset(std::string_view path, const AssetType& type);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view path) {
    return std::static_pointer_cast<T>(LoadAsset(path, AssetType::Of<T>()));
  }
  // Decoded at the first poll after this frame.
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view path, const AssetType& type);
  // Every asset of the kind, in file order.
  std::vector<std::shared_ptr<Object>> LoadAllAssets(const AssetType& type);

  // Closes the bundle: no more loads. With unloadAllObjects, every object
  // loaded from it is destroyed as well; without, they stay valid.
  void Unload(bool unloadAllObjects);

  // The path of a loaded object of this bundle; empty when it is none.
  std::string PathOf(const Object& asset) const;

  // For the engine's unloads (Resources).
  bool ForgetLoaded(const Object* asset);
  // Forgets loaded objects nobody else holds; how many.
  size_t ForgetUnused();

 private:
  struct Private {};

 public:
  AssetBundle(Private, BundleFile file, std::string name, const Hash128& checked);

 private:
  std::shared_ptr<Object> Loaded(const BundleEntry& entry);
  std::shared_ptr<Object> Resolve(const std::string& path, AssetKind expected);

  BundleFile file_;
  Hash128 hash_;
  bool unloaded_ = false;
  std::unordered_map<std::string, std::shared_ptr<Object>> loaded_;  // by lower-cased path
};

// A bundle file load over frames.
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  explicit AssetBundleCreateRequest(std::string path, const Hash128& version = {});
  void Poll() override;
  // Null until done, and when the load failed.
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  Hash128 version_;
  int startFrame_;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

// An asset load over frames.
class AssetBundleRequest : public AsyncOperation {
 public:
  AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string path, AssetType type);
  void Poll() override;
  // Null until done, and when the bundle has no such asset.
  const std::shared_ptr<Object>& asset() const { return asset_; }

 private:
  std::shared_ptr<AssetBundle> bundle_;
  std::string path_;
  AssetType type_;
  int startFrame_;
  std::shared_ptr<Object> asset_;
};

}  // namespace engine
