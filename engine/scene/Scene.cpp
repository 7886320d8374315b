/*
 * Owns the scenes and decides which is active, what loading and unloading do to their objects, and
 * in what order searches visit them. Loading has two halves: BeginLoading adds a scene whose
 * objects stay asleep, and FinishLoading marks it loaded and activates its roots. Unloading
 * destroys the roots, marks the scene invalid and moves it to a second list instead of freeing it.
 * All of this shares one static state, and the keep-alive scene is held apart from the ordinary
 * list.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

struct SceneState {
  std::vector<std::unique_ptr<Scene>> scenes;    // loaded and loading, in load order
  std::vector<std::unique_ptr<Scene>> unloaded;  // kept so that old handles stay readable
  std::unique_ptr<Scene> keepAlive;
  Scene* active = nullptr;
  int nextHandle = 1;
};

SceneState& TheScene() {
  static SceneState s;
  return s;
}

}  // namespace

std::vector<SceneObject*> Scene::RootObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

Scene* SceneManager::ActiveScene() {
  auto& s = TheScene();
  if (s.active) return s.active;
  // Without an active scene the first loaded one is chosen and remembered; a scene still loading
  // is returned further down without being remembered.
  for (auto& scene : s.scenes)
    if (scene->loaded_) return s.active = scene.get();
  // While the only scene is loading (a single load), new objects join it.
  if (!s.scenes.empty()) return s.scenes.front().get();
  // The list is empty here, so the name cannot be taken and CreateScene does not return null.
  return CreateScene("Untitled");
}

bool SceneManager::SetActiveScene(Scene* scene) {
  auto& s = TheScene();
  // The keep-alive scene counts as loaded, yet it is refused as the active one.
  if (!scene || !scene->loaded_ || !scene->valid_ || scene == s.keepAlive.get()) {
    Log::Error("SetActiveScene: the scene is not loaded");
    return false;
  }
  s.active = scene;
  return true;
}

Scene* SceneManager::CreateScene(std::string name, std::string path) {
  auto& s = TheScene();
  // The lookup also covers scenes still loading, so their names are taken as well.
  if (GetSceneByName(name)) {
    Log::Error("CreateScene: a scene named " + name + " is already loaded");
    return nullptr;
  }
  s.scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), std::move(path), s.nextHandle++)));
  Scene* scene = s.scenes.back().get();
  scene->loaded_ = true;
  if (!s.active) s.active = scene;
  return scene;
}

Scene* SceneManager::BeginLoading(std::string name, std::string path, bool additive) {
  auto& s = TheScene();
  if (!additive) {
    // UnloadScene erases from the list, so the loop runs over a copy. The pointers stay valid
    // because unloaded scenes are kept, and one already unloaded by a callback just returns false.
    std::vector<Scene*> old;
    for (auto& scene : s.scenes) old.push_back(scene.get());
    for (Scene* scene : old) UnloadScene(scene);
  }
  s.scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), std::move(path), s.nextHandle++)));
  return s.scenes.back().get();
}

void SceneManager::FinishLoading(Scene* scene, bool makeActive) {
  auto& s = TheScene();
  // A second call for the same scene returns here, so its roots are not activated twice.
  if (!scene || !scene->valid_ || scene->loaded_) return;
  scene->loaded_ = true;
  // Activation re-reads the hierarchy only when this counter has moved, so the change of the
  // loaded flag has to be counted.
  Object::NoteWakeChange();
  if (makeActive || !s.active) {
    s.active = scene;
    Time::MarkLevelLoaded();
  }
  // A copy, because callbacks may add, move or destroy roots during the walk; a root that has
  // moved to another scene is skipped.
  auto roots = scene->roots_;
  for (auto& root : roots)
    if (root->GetScene() == scene) Lifecycle::Activate(root.get());
}

bool SceneManager::UnloadScene(Scene* scene) {
  auto& s = TheScene();
  // The pointer is compared before it is used, so null returns false. So does the keep-alive
  // scene, which is not in this list and therefore cannot be unloaded.
  auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [scene](const auto& p) { return p.get() == scene; });
  if (it == s.scenes.end()) return false;
  auto roots = scene->roots_;
  // Runs while the scene is still marked loaded and valid, so destruction callbacks see it in that
  // state.
  for (auto& root : roots) Object::DestroyImmediate(root.get());
  scene->roots_.clear();
  scene->loaded_ = false;
  scene->valid_ = false;
  Object::NoteWakeChange();
  // Callbacks may have loaded or unloaded scenes meanwhile.
  it = std::find_if(s.scenes.begin(), s.scenes.end(), [scene](const auto& p) { return p.get() == scene; });
  s.unloaded.push_back(std::move(*it));
  s.scenes.erase(it);
  if (s.active == scene) {
    // Cleared first, so no scene is active when none of the others has finished loading.
    s.active = nullptr;
    for (auto& other : s.scenes)
      if (other->loaded_) {
        s.active = other.get();
        break;
      }
  }
  return true;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> out;
  for (auto& scene : TheScene().scenes)
    if (scene->loaded_) out.push_back(scene.get());
  return out;
}

size_t SceneManager::SceneCount() { return LoadedScenes().size(); }

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (auto& scene : TheScene().scenes)
    if (scene->name_ == name) return scene.get();
  return nullptr;
}

Scene* SceneManager::GetSceneByPath(std::string_view path) {
  for (auto& scene : TheScene().scenes)
    if (scene->path_ == path) return scene.get();
  return nullptr;
}

Scene* SceneManager::KeepAliveScene() {
  auto& s = TheScene();
  if (!s.keepAlive) {
    s.keepAlive.reset(new Scene(kKeepAliveSceneName, {}, s.nextHandle++));
    s.keepAlive->loaded_ = true;
  }
  return s.keepAlive.get();
}

void SceneManager::DontDestroyOnLoad(Object* o) {
  if (!Object::IsAlive(o)) return;
  SceneObject* so = dynamic_cast<SceneObject*>(o);
  if (!so)
    if (auto* c = dynamic_cast<Component*>(o)) so = c->GetSceneObject();
  if (!so) return;  // assets live outside scenes anyway
  // Only roots can be moved, so asking for a child or one of its components takes the whole tree
  // along.
  MoveToScene(so->GetTransform()->Root()->GetSceneObject(), KeepAliveScene());
}

bool SceneManager::MoveToScene(SceneObject* root, Scene* scene) {
  if (!Object::IsAlive(root) || !scene || !scene->valid_) return false;
  if (root->GetTransform()->Parent()) {
    Log::Error("MoveToScene: " + root->Name() + " is not a root object");
    return false;
  }
  if (root->GetScene() == scene) return true;
  // Compared before and after the move: from one loaded scene to another an active object can wake
  // both times and gets no callbacks, while coming from outside the scenes it is activated.
  bool was = root->CanWake();
  root->GetTransform()->Reparent(nullptr, scene);
  bool now = root->CanWake();
  if (was && !now) Lifecycle::Deactivate(root);
  else if (!was && now) Lifecycle::Activate(root);
  return true;
}

namespace {

// Depth first; false from visit stops everything.
bool Walk(SceneObject* o, bool includeInactive, const std::function<bool(SceneObject*)>& visit) {
  // The object's own flag is enough: the walk starts at the roots and skips an inactive object's
  // whole subtree, so the ancestors of anything reached were active.
  if (!includeInactive && !o->ActiveSelf()) return true;
  if (!visit(o)) return false;
  Transform* t = o->GetTransform();
  // The child count is read again on every turn because visit may change the hierarchy.
  for (size_t i = 0; t && i < t->ChildCount(); ++i)
    if (!Walk(t->GetChild(i)->GetSceneObject(), includeInactive, visit)) return false;
  return true;
}

// Scenes still loading are left out. The keep-alive scene comes last and is created here if it
// does not exist yet.
std::vector<Scene*> SearchOrder() {
  std::vector<Scene*> order = SceneManager::LoadedScenes();
  order.push_back(SceneManager::KeepAliveScene());
  return order;
}

}  // namespace

// The roots are listed before a scene's first visit, so roots that visit adds to that scene are
// not seen.
void SceneManager::VisitRoots(const std::function<bool(SceneObject*)>& visit) {
  for (Scene* scene : SearchOrder())
    for (auto& root : scene->RootObjects())
      if (!visit(root)) return;
}

void SceneManager::VisitObjects(bool includeInactive, const std::function<bool(SceneObject*)>& visit) {
  for (Scene* scene : SearchOrder())
    for (auto& root : scene->RootObjects())
      if (!Walk(root, includeInactive, visit)) return;
}

// Frees the unloaded scenes too, so earlier Scene pointers must not be used afterwards; handles
// start at 1 again.
void SceneManager::ResetForTests() { TheScene() = SceneState(); }

}  // namespace engine
