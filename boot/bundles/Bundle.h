#pragma once
// A loaded bundle with its dependencies and a reference count. Four kinds:
// from the package or through the versioned bundle cache, each at once or
// over frames. The kinds that load over frames can be waited on by a routine.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleRequest.h"
#include "engine/runtime/Enumerator.h"

namespace AB {

class Bundle {
 public:
  explicit Bundle(std::string name) : name(std::move(name)) {}
  virtual ~Bundle() = default;
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  // The stored class name, as error texts name it.
  virtual const char* ClassName() const { return "AB.Bundle"; }

  // The name as the loader was asked for it.
  const std::string name;
  // May go below zero (logged).
  int references = 0;
  // The bundles loaded for this one's dependencies, one reference each.
  std::vector<std::shared_ptr<Bundle>> dependencies;

  // Empty while the bundle is fine; once set, the bundle is done and yields no assets.
  virtual const std::string& error() const { return error_; }
  virtual void setError(std::string e) { error_ = std::move(e); }
  virtual float progress() { return 1.0f; }
  virtual bool isDone() { return true; }
  virtual std::shared_ptr<engine::AssetBundle> assetBundle() { return bundle_; }
  // Loads the source, then the dependencies.
  virtual void Initialize();
  // Done, and will never give an engine bundle.
  virtual bool Failed() { return !error().empty() || !bundle_; }

  void Load() { ++references; }
  void Unload();
  // Releases the engine bundle (with the objects loaded from it when
  // unloadObjects) and one reference of every dependency.
  void Dispose(bool unloadObjects);

  // Null when the error is set, the engine bundle is missing, or the name is a scene's.
  std::shared_ptr<engine::Object> LoadAsset(const std::string& assetName, const engine::AssetType& type);
  std::shared_ptr<engine::AssetBundleRequest> LoadAssetAsync(const std::string& assetName,
                                                             const engine::AssetType& type);
  // The name as given, not lower-cased; null for an object of another kind.
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& assetName) {
    if (!error().empty()) return nullptr;
    auto b = assetBundle();
    return b ? b->LoadAsset<T>(assetName) : nullptr;
  }

  // A blocking load gives up after this much engine-clock time.
  static constexpr double kDefaultBlockingTimeoutSeconds = 60;
  static double BlockingTimeoutSeconds();
  static void SetBlockingTimeoutSeconds(double seconds);

 protected:
  virtual void OnDispose(bool unloadObjects);
  // The dependencies of this bundle, loaded at once or over frames. A
  // dependency whose start is still running (a cycle) is skipped.
  void LoadDependencies(bool overFrames);

  std::string error_;
  std::shared_ptr<engine::AssetBundle> bundle_;
};

// In the package, at once.
class BundleInternal : public Bundle {
 public:
  using Bundle::Bundle;
  const char* ClassName() const override { return "AB.BundleInternal"; }
  void Initialize() override;
};

// Waited on one step per frame: done, progress and the engine bundle come
// from the own request and every dependency.
class AsyncBundle : public Bundle, public engine::Enumerator {
 public:
  using Bundle::Bundle;
  float progress() override;
  bool isDone() override;
  std::shared_ptr<engine::AssetBundle> assetBundle() override;
  bool Failed() override;

  bool MoveNext() override { return !isDone(); }
  engine::WaitValue Current() const override { return nullptr; }
  void Reset() override {}

 protected:
  virtual bool HasRequest() const = 0;
  virtual bool RequestDone() = 0;
  virtual float RequestProgress() const = 0;
  // A finished request that failed with an error text: logged at every ask.
  virtual bool ReportFailedRequest() { return false; }
  // A finished request that gave no engine bundle; nothing logged.
  virtual bool RequestFailed() const = 0;
  // The engine bundle of a finished request; null when it has none.
  virtual std::shared_ptr<engine::AssetBundle> TakeBundle() = 0;
};

// Through the bundle cache, over frames.
class BundleAsync : public AsyncBundle {
 public:
  using AsyncBundle::AsyncBundle;
  const char* ClassName() const override { return "AB.BundleAsync"; }
  void Initialize() override;

 protected:
  bool HasRequest() const override { return request_ != nullptr; }
  bool RequestDone() override;
  float RequestProgress() const override { return request_->Progress(); }
  bool ReportFailedRequest() override;
  bool RequestFailed() const override;
  std::shared_ptr<engine::AssetBundle> TakeBundle() override;
  void OnDispose(bool unloadObjects) override;

 private:
  std::shared_ptr<engine::BundleRequest> request_;
};

// In the package, over frames.
class BundleInternalAsync : public AsyncBundle {
 public:
  using AsyncBundle::AsyncBundle;
  const char* ClassName() const override { return "AB.BundleInternalAsync"; }
  void Initialize() override;

 protected:
  bool HasRequest() const override { return request_ != nullptr; }
  bool RequestDone() override;
  float RequestProgress() const override { return request_->Progress(); }
  bool RequestFailed() const override;
  std::shared_ptr<engine::AssetBundle> TakeBundle() override;
  void OnDispose(bool unloadObjects) override;

 private:
  std::shared_ptr<engine::AssetBundleCreateRequest> request_;
  bool reported_ = false;  // its failure is logged once
};

}  // namespace AB
