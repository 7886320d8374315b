#pragma once
// Scenes hold root objects. The scene manager keeps the loaded scenes, the
// active one, and a scene of objects kept alive across loads. Scene handles
// stay valid (and report not loaded) after their scene is unloaded.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/BlockArena.h"

namespace engine {

class Object;
class SceneObject;

class Scene {
 public:
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  int Handle() const { return handle_; }
  // Position in the build list, -1 when not from it.
  int BuildIndex() const { return buildIndex_; }
  void SetBuildIndex(int index) { buildIndex_ = index; }
  bool IsLoaded() const { return loaded_; }
  // False once unloaded.
  bool IsValid() const { return valid_; }
  size_t RootCount() const { return roots_.size(); }
  std::vector<SceneObject*> RootObjects() const;

 private:
  friend class SceneManager;
  friend class SceneObject;
  friend class Transform;
  Scene(std::string name, std::string path, int handle) : name_(std::move(name)), path_(std::move(path)), handle_(handle) {}

  std::string name_;
  std::string path_;
  int handle_;
  int buildIndex_ = -1;
  bool loaded_ = false;
  bool valid_ = true;
  ObjectList<SceneObject> roots_;
};

class SceneManager {
 public:
  static constexpr const char* kKeepAliveSceneName = "DontDestroyOnLoad";

  // The scene new objects go to. While a single load runs it is the loading
  // scene; when there is no scene at all an empty one named "Untitled" is made.
  static Scene* ActiveScene();
  // Only a loaded scene can become active.
  static bool SetActiveScene(Scene* scene);

  // An empty loaded scene, beside the others.
  static Scene* CreateScene(std::string name, std::string path = {});
  // For scene loaders: a scene whose objects are being created and do not wake
  // yet; a single load first unloads every other loaded scene.
  static Scene* BeginLoading(std::string name, std::string path, bool additive);
  // The scene is loaded: its objects wake in order. A single load makes it active.
  static void FinishLoading(Scene* scene, bool makeActive);
  // Destroys the scene's objects at once; the active scene passes to the first loaded one left.
  static bool UnloadScene(Scene* scene);

  // Loaded scenes in load order, without the kept-alive scene.
  static std::vector<Scene*> LoadedScenes();
  static size_t SceneCount();
  static Scene* GetSceneByName(std::string_view name);
  static Scene* GetSceneByPath(std::string_view path);
  static Scene* KeepAliveScene();

  // Keeps the root of o's hierarchy alive across scene loads.
  static void DontDestroyOnLoad(Object* o);
  // Moves a root object to another loaded scene.
  static bool MoveToScene(SceneObject* root, Scene* scene);

  // Every object of the loaded scenes, then of the kept-alive scene, roots in
  // order, depth first; inactive subtrees are skipped unless includeInactive.
  // Returning false from visit stops the walk.
  static void VisitObjects(bool includeInactive, const std::function<bool(SceneObject*)>& visit);
  // Every root object in the same order, inactive ones included.
  static void VisitRoots(const std::function<bool(SceneObject*)>& visit);

  // Drops every scene and object without callbacks.
  static void ResetForTests();
};

}  // namespace engine
