/*
 * Keeps a table from scene names to builder functions and runs a builder between the scene
 * manager's begin and finish calls. The asynchronous forms do no work up front: they return an
 * operation that performs the plain load or unload on its last poll. Bundle loading goes through a
 * replaceable hook.
 */
#include "boot/scenes/SceneLoader.h"

#include <map>

#include "engine/scene/Scene.h"

namespace KXW {

namespace {

// Created on first use, so registering during static initialisation works too. The transparent
// comparator lets Has search by string_view without building a string.
std::map<std::string, SceneLoader::Builder, std::less<>>& Known() {
  static std::map<std::string, SceneLoader::Builder, std::less<>> m;
  return m;
}
int gClears = 0;
SceneLoader::BundleLoad& Bundles() {
  static SceneLoader::BundleLoad b;
  return b;
}

// Runs `finish` on its last poll; progress rises with the frames.
class FramedOperation : public engine::AsyncOperation {
 public:
  explicit FramedOperation(std::function<void()> finish) : finish_(std::move(finish)) {}
  void Poll() override {
    if (IsDone()) return;
    // With three frames, the first two polls report 1/3 and 2/3, and the third does the work.
    if (++frames_ < SceneLoader::kOperationFrames) {
      SetProgress(static_cast<float>(frames_) / SceneLoader::kOperationFrames);
      return;
    }
    // Runs before Complete, so whoever sees the operation done finds the scene already loaded or
    // unloaded.
    if (finish_) finish_();
    Complete();
  }

 private:
  std::function<void()> finish_;
  int frames_ = 0;
};

}  // namespace

void SceneLoader::Register(const std::string& name, Builder build) { Known()[name] = std::move(build); }
bool SceneLoader::Has(std::string_view name) { return Known().find(name) != Known().end(); }

engine::Scene* SceneLoader::Load(const std::string& name, bool additive) {
  auto it = Known().find(name);
  if (it == Known().end()) return nullptr;
  engine::Scene* scene = engine::SceneManager::BeginLoading(name, name, additive);
  // A scene may be registered with an empty builder; it then loads without objects.
  if (it->second) it->second(scene);
  engine::SceneManager::FinishLoading(scene, !additive);
  return scene;
}

std::shared_ptr<engine::AsyncOperation> SceneLoader::LoadAsync(const std::string& name, bool additive) {
  if (!Has(name)) return nullptr;
  // The name is captured by copy because the work runs frames later, when the caller's string may
  // be gone.
  return std::make_shared<FramedOperation>([name, additive] { Load(name, additive); });
}

bool SceneLoader::Unload(const std::string& name) {
  engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
  return scene && scene->IsLoaded() && engine::SceneManager::UnloadScene(scene);
}

std::shared_ptr<engine::AsyncOperation> SceneLoader::UnloadAsync(const std::string& name) {
  engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
  if (!scene || !scene->IsLoaded()) return nullptr;
  return std::make_shared<FramedOperation>([name] { Unload(name); });
}

void SceneLoader::ClearLightmaps() { ++gClears; }
int SceneLoader::LightmapClears() { return gClears; }

void SceneLoader::SetBundleLoad(BundleLoad load) { Bundles() = std::move(load); }

void SceneLoader::LoadBundle(const std::string& assetPath, const std::string& scene, std::function<void(bool)> done) {
  if (Bundles())
    Bundles()(assetPath, scene, std::move(done));
  else
    done(Has(scene));
}

void SceneLoader::ResetForTests() {
  Known().clear();
  Bundles() = nullptr;
  gClears = 0;
}

}  // namespace KXW
