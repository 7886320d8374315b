#pragma once
// A named object in a scene: active flag, layer, tag, hide flags, a transform
// and an ordered list of components (the transform first).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/runtime/TypeName.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

// Editor-side flags; headless they are kept and do nothing.
enum class HideFlags : uint32_t {
  None = 0,
  HideInHierarchy = 1,
  NotSaved = 2,
  KeptOnUnload = 4,
  HideAndDontSave = 7,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(HideFlags set, HideFlags flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

// The project's layer table: name to number, -1 for an unknown name.
struct Layers {
  static constexpr int kCount = 32;
  static int NameToLayer(std::string_view name);
  // Empty for a number without a name.
  static std::string LayerToName(int layer);
};

class SceneObject final : public Object {
 public:
  static constexpr const char* kUntagged = "Untagged";

  // A new active root object in the active scene, with a transform.
  static SceneObject* Create(std::string name = "New Object");
  // A new root object in the given scene (the loaders use it; a scene that is
  // still loading wakes its objects when it finishes).
  static SceneObject* CreateIn(Scene* scene, std::string name);
  // An object in no scene: it never wakes, and the caller owns it (templates).
  static std::shared_ptr<SceneObject> CreateOutsideScenes(std::string name);

  // A deep copy of original with its children, components and their fields,
  // named with "(Clone)" appended; it wakes once the whole copy is built.
  // Without a parent it becomes a root of the active scene at the original's
  // world position and rotation; under a parent it keeps the original's local
  // values. The second form places it at a world position and rotation.
  static SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr);
  static SceneObject* Instantiate(const SceneObject* original, const Vector3& position,
                                  const Quaternion& rotation, Transform* parent = nullptr);

  // The first active object with this name, over the loaded scenes and the
  // kept-alive objects; a name with '/' is a path from a root object.
  static SceneObject* Find(std::string_view nameOrPath);
  static SceneObject* FindWithTag(std::string_view tag);
  static std::vector<SceneObject*> FindAllWithTag(std::string_view tag);
  // The first component of type T on an active object.
  template <class T>
  static T* FindFirstOfType();
  // Every root object in memory, active or not, in a scene or not (built
  // templates too), oldest first.
  static void VisitAllRoots(const std::function<void(SceneObject*)>& visit);

  ~SceneObject() override;

  Transform* GetTransform() const { return transform_; }
  Scene* GetScene() const { return scene_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  int Layer() const { return layer_; }
  // 0 to 31; other values are logged and refused.
  void SetLayer(int layer);
  const std::string& Tag() const { return *tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return *tag_ == tag; }
  HideFlags hideFlags = HideFlags::None;

  // Adding to an active object wakes (and enables) the component at once.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(std::shared_ptr<Component> component);
  // By the full type name registered with the component factory; null when unknown.
  Component* AddComponent(std::string_view typeName);

  template <class T>
  T* GetComponent() const;
  // On this object, then its ancestors; only active ones unless asked.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  // On this object, then its descendants depth first; only active ones unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;
  // Every component in order, the transform first.
  const ObjectList<Component>& Components() const { return components_; }

  // Whether it can wake now: active in its hierarchy, in a scene that has loaded.
  bool CanWake() const;

 private:
  friend class Component;
  friend class Transform;
  friend class Scene;
  friend class SceneManager;
  friend struct Lifecycle;
  struct Private {};

 public:
  SceneObject(Private, std::string name);

 private:
  // With room for that many components, the transform included; a clone's
  // object and transform come from the clone arena.
  static std::shared_ptr<SceneObject> NewObject(std::string name, size_t components = 1);
  static std::shared_ptr<SceneObject> CloneTree(const SceneObject& original, CloneMap& map, std::string name);
  static SceneObject* PlaceClone(const SceneObject* original, Transform* parent, const Vector3* position,
                                 const Quaternion* rotation);
  void ReplaceTransform(std::shared_ptr<Transform> t, bool copyLocal);
  void Attach(std::shared_ptr<Component> component);
  void SetSceneRecursive(Scene* scene);
  void OnDestroying() override;
  static const std::string* UntaggedText();

  // First: a presence test and a step through the transform read it beside the object's base fields.
  Transform* transform_ = nullptr;
  ObjectList<Component> components_;
  Scene* scene_ = nullptr;
  // Tags are few: each object points at the one held copy of its text.
  const std::string* tag_ = UntaggedText();
  int layer_ = 0;
  bool activeSelf_ = true;
  // The registry of live objects is a list through the objects themselves, oldest first.
  SceneObject* livePrev_ = nullptr;
  SceneObject* liveNext_ = nullptr;
};

// The lifecycle steps, shared by the scene code.
struct Lifecycle {
  // o became active in its hierarchy: wake and enable its components, then its children's.
  static void Activate(SceneObject* o);
  // o is no longer active in its hierarchy: disable components, stop routines.
  static void Deactivate(SceneObject* o);
  // Awake (once), then OnEnable when enabled.
  static void Wake(Component* c, SceneObject* o);
  static void Enable(Component* c);
  static void Disable(Component* c);
  // For a component with an enabled flag of its own, once the flag changed:
  // OnEnable or OnDisable when its object is active and it has woken.
  static void EnabledChanged(Component* c, bool enabled);
  // Runs a callback, logging an exception that escapes it.
  template <class F>
  static void Call(Component* c, const char* what, F&& f);
};

// ---- templates ----

template <class F>
void Lifecycle::Call(Component* c, const char* what, F&& f) {
  // Taken first: the callback may free c before it throws.
  const std::type_info& type = typeid(*c);
  try {
    f();
  } catch (const std::exception& e) {
    LogCaughtException(e, ReadableTypeName(type) + "." + what);
  } catch (...) {
    LogUnknownException(ReadableTypeName(type) + "." + what);
  }
}

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  auto c = std::make_shared<T>(std::forward<Args>(args)...);
  return static_cast<T*>(AddComponent(std::shared_ptr<Component>(c)));
}

template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = transform_; t; t = t->Parent()) {
    const SceneObject* o = t->GetSceneObject();
    if (!includeInactive && !o->ActiveInHierarchy()) continue;
    if (T* c = o->GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInParent(bool includeInactive) const {
  std::vector<T*> out;
  for (const Transform* t = transform_; t; t = t->Parent()) {
    const SceneObject* o = t->GetSceneObject();
    if (!includeInactive && !o->ActiveInHierarchy()) continue;
    for (T* c : o->GetComponents<T>()) out.push_back(c);
  }
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !ActiveInHierarchy()) return nullptr;
  if (T* c = GetComponent<T>()) return c;
  for (size_t i = 0; i < transform_->ChildCount(); ++i) {
    const SceneObject* child = transform_->GetChild(i)->GetSceneObject();
    if (T* c = child->GetComponentInChildren<T>(includeInactive)) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  transform_->VisitDepthFirst([&](const Transform* t) {
    const SceneObject* o = t->GetSceneObject();
    if (!includeInactive && !o->ActiveInHierarchy()) return false;  // skips the whole subtree
    for (T* c : o->GetComponents<T>()) out.push_back(c);
    return true;
  });
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return owner_ ? owner_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return owner_ ? owner_->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return owner_ ? owner_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}

}  // namespace engine

#include "engine/scene/Scene.h"

template <class T>
T* engine::SceneObject::FindFirstOfType() {
  T* found = nullptr;
  SceneManager::VisitObjects(false, [&](SceneObject* o) {
    found = o->GetComponent<T>();
    return found == nullptr;
  });
  return found;
}
