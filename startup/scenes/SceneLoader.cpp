/*
 * Finds a scene's description by name, first in the loaded bundles and then in the package folder,
 * and builds it into a scene of the engine's SceneManager. The asynchronous calls check that the
 * scene is there, then defer the matching synchronous call to the last poll of a FramedOperation,
 * so the work itself happens in one frame. That call looks the name up afresh, because bundles and
 * scenes can change in between.
 */
#include "startup/scenes/SceneLoader.h"

#include <functional>
#include <optional>

#include "engine/assets/AssetBundle.h"
#include "engine/io/File.h"
#include "engine/prefab/Prefab.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace KXW {

namespace {

int gClears = 0;

// The most recently loaded bundle that holds the scene wins.
std::optional<std::string> FromBundles(std::string_view name) {
  auto loaded = engine::AssetBundle::GetAllLoadedAssetBundles();
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
    if (auto text = (*it)->GetSceneDescription(name)) return text;
  return std::nullopt;
}

bool InPackage(std::string_view name) {
  std::string file = engine::prefab::SceneFile(engine::Application::PackagePath(), name);
  return !file.empty() && engine::File::Exists(file);
}

// Runs `finish` on its last poll; progress rises with the frames.
class FramedOperation : public engine::AsyncOperation {
 public:
  explicit FramedOperation(std::function<void()> finish) : finish_(std::move(finish)) {}
  void Poll() override {
    if (IsDone()) return;
    // With three frames the polls report 1/3 and 2/3, and the third falls through to the work.
    if (++frames_ < SceneLoader::kOperationFrames) {
      SetProgress(static_cast<float>(frames_) / SceneLoader::kOperationFrames);
      return;
    }
    // Runs before Complete, so whoever sees the operation done also finds its work done.
    if (finish_) finish_();
    Complete();
  }

 private:
  std::function<void()> finish_;
  int frames_ = 0;
};

}  // namespace

bool SceneLoader::Has(std::string_view name) { return FromBundles(name) || InPackage(name); }

engine::Scene* SceneLoader::Load(const std::string& name, bool additive) {
  std::optional<std::string> description = FromBundles(name);
  // Checked before BeginLoading, so an unknown name leaves the scene manager untouched.
  if (!description && !InPackage(name)) {
    engine::Log::Error("no loaded bundle and not the package holds the scene \"" + name + "\"");
    return nullptr;
  }
  engine::Scene* scene = engine::SceneManager::BeginLoading(name, name, additive);
  if (description) {
    try {
      engine::prefab::Builder::Build(engine::prefab::SceneDescription::Parse(*description), scene);
    } catch (const std::exception& e) {
      engine::Log::Error("scene " + name + ": " + e.what());  // what was built stays, as with a package scene
    }
  } else {
    engine::prefab::LoadPackageScene(*scene, name);
  }
  // Also reached after a description that failed to parse or build, so the scene does not stay in
  // its loading state.
  engine::SceneManager::FinishLoading(scene, !additive);
  return scene;
}

std::shared_ptr<engine::AsyncOperation> SceneLoader::LoadAsync(const std::string& name, bool additive) {
  if (!Has(name)) {
    engine::Log::Error("no loaded bundle and not the package holds the scene \"" + name + "\"");
    return nullptr;
  }
  // The name is captured by value, as the polls come after this call has returned.
  return std::make_shared<FramedOperation>([name, additive] { Load(name, additive); });
}

bool SceneLoader::Unload(const std::string& name) {
  engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
  return scene && scene->IsLoaded() && engine::SceneManager::UnloadScene(scene);
}

std::shared_ptr<engine::AsyncOperation> SceneLoader::UnloadAsync(const std::string& name) {
  engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
  if (!scene || !scene->IsLoaded()) return nullptr;
  // Captures the name and not the scene pointer, which another unload could invalidate before the
  // last poll.
  return std::make_shared<FramedOperation>([name] { Unload(name); });
}

void SceneLoader::ClearLightmaps() { ++gClears; }
int SceneLoader::LightmapClears() { return gClears; }

void SceneLoader::ResetForTests() { gClears = 0; }

}  // namespace KXW
