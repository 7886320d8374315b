/*
 * Builds, copies, activates, looks up and tears down scene objects, and runs the wake, enable and
 * disable steps of their components. NewObject makes an object with its transform in component
 * slot 0 and no scene; creation and cloning then place it with Reparent and hand it to
 * Lifecycle::Activate, which does nothing unless CanWake holds. Component callbacks run in the
 * middle of these walks and may move, deactivate or destroy objects, so the steps read the flags
 * again instead of relying on what they saw before. Live objects and tag texts sit in two
 * process-wide tables, each behind its own mutex.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <array>
#include <utility>

#include "engine/render/Renderer.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/ComponentFactory.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

struct LayerName {
  const char* name;
  int number;
};

// Built-in layers keep their usual numbers; the project's own start at 8.
constexpr std::array<LayerName, 12> kLayers{{
    {"Default", 0},
    {"UI", 5},
    {"RenderToTexture", 8},
    {"guide", 9},
    {"player", 10},
    {"monster", 11},
    {"building", 12},
    {"domain", 13},
    {"subgrade", 14},
    {"terrain", 15},
    {"drop", 16},
    {"camera_mountaincollider", 17},
}};

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // The match is exact, case included: "UI" gives 5, "ui" gives -1.
  for (const auto& l : kLayers)
    if (name == l.name) return l.number;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  for (const auto& l : kLayers)
    if (l.number == layer) return l.name;
  return {};
}

// ---- lifecycle ----

void Lifecycle::Enable(Component* c) {
  // Set before the callback: if OnEnable switches the component off again, EnabledChanged sees the
  // flag and runs the matching OnDisable.
  c->enableCalled_ = true;
  if (Behaviour* b = c->AsBehaviour()) b->Register();
  Call(c, "OnEnable", [c] { c->OnEnable(); });
}

void Lifecycle::Disable(Component* c) {
  // Cleared before the callback, so a Deactivate reached from inside OnDisable does not call
  // OnDisable a second time.
  c->enableCalled_ = false;
  if (Behaviour* b = c->AsBehaviour()) b->Unregister();
  Call(c, "OnDisable", [c] { c->OnDisable(); });
}

void Lifecycle::EnabledChanged(Component* c, bool enabled) {
  SceneObject* o = c->GetSceneObject();
  // A component that has not woken is left alone, because Wake reads its enabled flag itself after
  // Awake.
  if (!o || c->IsBeingDestroyed() || c->IsDestroyed() || !o->CanWake() || !c->awoken_) return;
  if (enabled && !c->enableCalled_) Enable(c);
  else if (!enabled && c->enableCalled_) Disable(c);
}

namespace {

// Calls f on each entry of a component or child list that f's callbacks may
// change; f returns false to stop. Entries are read as raw pointers while no
// object has been freed since the walk began; after one has, the rest of the
// walk holds the list as it is then, and entries handled already are handled
// again, which the lifecycle steps allow (each checks its object's flags).
template <class T, class F>
void WalkList(const ObjectList<T>& list, F&& f) {
  // Up to 16 entries are copied to the stack; a list of 17 or more goes to the heap vector.
  constexpr size_t kInline = 16;
  std::array<T*, kInline> inlineItems;
  std::vector<T*> heapItems;
  const size_t n = list.size();
  if (n == 0) return;
  T** items = inlineItems.data();
  if (n > kInline) {
    heapItems.resize(n);
    items = heapItems.data();
  }
  for (size_t i = 0; i < n; ++i) items[i] = list[i].get();
  // The raw pointers are good only while this count stands still. If A's callback in a list A, B,
  // C frees an object, the check before B sees a new count and the walk starts over from the
  // list's current first entry.
  const uint64_t freed = Object::FreedCount();
  for (size_t i = 0; i < n; ++i) {
    if (Object::FreedCount() != freed) {
      // The copy shares ownership of its entries, so later callbacks can free objects without
      // leaving a dangling pointer here and the count needs no further checks.
      const auto held = list;
      for (const auto& c : held)
        if (!f(c.get())) return;
      return;
    }
    if (!f(items[i])) return;
  }
}

// The owner is compared as well, since a callback may have detached the component, as
// ReplaceTransform does with the old transform.
bool Usable(const Component* c, const SceneObject* o) {
  return c->GetSceneObject() == o && !c->IsDestroyed() && !c->IsBeingDestroyed();
}

}  // namespace

// Callers have seen o able to wake.
void Lifecycle::Wake(Component* c, SceneObject* o) {
  // SetActive and SetSceneRecursive move this counter. While it is unchanged, the caller's CanWake
  // result still holds and the climb through the ancestors can be skipped.
  const uint64_t changes = Object::WakeChanges();
  std::shared_ptr<Object> hold;  // Awake may destroy c, which is read again below
  if (!c->awoken_) {
    hold = c->shared_from_this();
    // Set before Awake, so a nested Wake on the same component cannot run Awake twice.
    c->awoken_ = true;
    Call(c, "Awake", [c] { c->Awake(); });
  }
  // Awake may have enabled the component already through EnabledChanged; enableCalled_ then keeps
  // OnEnable from running again.
  if ((Object::WakeChanges() == changes || o->CanWake()) && Usable(c, o) && c->IsEnabledSelf() &&
      !c->enableCalled_)
    Enable(c);
}

void Lifecycle::Activate(SceneObject* o) {
  // CreateIn also comes here for a scene that is still loading; nothing wakes then.
  if (!o->CanWake()) return;
  bool awake = true;
  uint64_t changes = Object::WakeChanges();
  WalkList(o->components_, [&](Component* c) {
    if (!Usable(c, o)) return true;
    Wake(c, o);
    // A callback may have deactivated or destroyed it.
    if (Object::WakeChanges() == changes) return true;
    // Takes a fresh count, so the hierarchy is climbed again only after a further change. A false
    // result ends the walk and also keeps the children from waking.
    changes = Object::WakeChanges();
    return awake = o->CanWake();
  });
  if (!awake) return;
  WalkList(o->transform_->children_, [o](SceneObject* child) {
    // An earlier sibling's callback may have moved this child to another parent or switched it
    // off, so both are checked at its turn.
    if (child->transform_->parent_ == o->transform_ && child->activeSelf_) Activate(child);
    return true;
  });
}

void Lifecycle::Deactivate(SceneObject* o) {
  WalkList(o->components_, [o](Component* c) {
    // Unlike Usable, this lets components through that are being destroyed: one that had OnEnable
    // still gets its OnDisable.
    if (c->GetSceneObject() != o) return true;
    if (c->enableCalled_) Disable(c);
    if (Behaviour* b = c->AsBehaviour()) RoutineRunner::StopAll(b);
    return true;
  });
  WalkList(o->transform_->children_, [o](SceneObject* child) {
    // A child that is inactive by its own flag is skipped, as its subtree was already not awake.
    if (child->transform_->parent_ == o->transform_ && child->activeSelf_) Deactivate(child);
    return true;
  });
}

// ---- creation ----

namespace {
// Every object alive in memory, scenes or not, in instance-id order (creation order).
struct LiveObjects {
  std::mutex lock;
  SceneObject* first = nullptr;
  SceneObject* last = nullptr;
  size_t count = 0;
};
// Never destroyed: objects are still freed during static destruction.
LiveObjects& Live() {
  static auto* live = new LiveObjects;
  return *live;
}
}  // namespace

SceneObject::SceneObject(Private, std::string name) : Object(std::move(name)) {
  LiveObjects& live = Live();
  std::lock_guard g(live.lock);
  // Ids grow, so a new object goes last unless another thread's newer one got in first.
  SceneObject* after = live.last;
  while (after && after->GetInstanceID() > GetInstanceID()) after = after->livePrev_;
  // With ids 7 and 9 listed and 8 arriving late, the loop steps back from 9 to 7 and 8 is linked
  // between them. A null after makes this object the first.
  livePrev_ = after;
  liveNext_ = after ? after->liveNext_ : live.first;
  (after ? after->liveNext_ : live.first) = this;
  (liveNext_ ? liveNext_->livePrev_ : live.last) = this;
  ++live.count;
}

SceneObject::~SceneObject() {
  LiveObjects& live = Live();
  // Until it is unlinked here, an object whose last owner has gone is still in the list, and
  // VisitAllRoots may be stepping through its links under the same lock.
  std::lock_guard g(live.lock);
  (livePrev_ ? livePrev_->liveNext_ : live.first) = liveNext_;
  (liveNext_ ? liveNext_->livePrev_ : live.last) = livePrev_;
  --live.count;
}

void SceneObject::VisitAllRoots(const std::function<void(SceneObject*)>& visit) {
  std::vector<std::shared_ptr<Object>> held;
  {
    LiveObjects& live = Live();
    // The constructor and destructor take this mutex too, and it cannot be locked twice by one
    // thread. So owners are gathered under it and visit runs after its release, free to create or
    // destroy objects; those created meanwhile are not visited.
    std::lock_guard g(live.lock);
    held.reserve(live.count);
    // Empty once the last owner has let go, even before the destructor runs;
    // the last reference may then be ours, so none is dropped under the lock.
    for (SceneObject* o = live.first; o; o = o->liveNext_) held.push_back(o->weak_from_this().lock());
  }
  for (auto& h : held) {
    auto* o = static_cast<SceneObject*>(h.get());
    // transform_ is null before NewObject has set it and again after OnDestroying.
    if (o && !o->IsDestroyed() && o->transform_ && !o->transform_->Parent()) visit(o);
  }
}

std::shared_ptr<SceneObject> SceneObject::NewObject(std::string name, size_t components) {
  const bool clone = BlockArena::IsCloning();
  auto o = clone ? MakeInArena<SceneObject>(Private{}, std::move(name))
                 : std::make_shared<SceneObject>(Private{}, std::move(name));
  o->components_.reserve(components);
  auto t = clone ? MakeInArena<Transform>() : std::make_shared<Transform>();
  // Must be the first Attach: cloning and destruction treat slot 0 as the transform and start
  // their component loops at 1. transform_ is a plain pointer into that slot's owner.
  o->Attach(t);
  o->transform_ = t.get();
  return o;
}

void SceneObject::Attach(std::shared_ptr<Component> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

SceneObject* SceneObject::Create(std::string name) { return CreateIn(SceneManager::ActiveScene(), std::move(name)); }

SceneObject* SceneObject::CreateIn(Scene* scene, std::string name) {
  if (!scene || !scene->IsValid()) scene = SceneManager::ActiveScene();
  auto o = NewObject(std::move(name));
  // Reparent has to leave the object with an owner, since the local pointer ends with this
  // function and the caller gets a raw one.
  o->transform_->Reparent(nullptr, scene);
  Lifecycle::Activate(o.get());
  return o.get();
}

std::shared_ptr<SceneObject> SceneObject::CreateOutsideScenes(std::string name) { return NewObject(std::move(name)); }

// Copies one object and recurses into its children, noting each original and its copy in map. The
// copies belong to no scene, so nothing wakes here, and their references are not redirected until
// PlaceClone does it.
std::shared_ptr<SceneObject> SceneObject::CloneTree(const SceneObject& original, CloneMap& map, std::string name) {
  auto o = NewObject(std::move(name), original.components_.size());
  map.Add(&original, o.get());
  o->activeSelf_ = original.activeSelf_;
  o->layer_ = original.layer_;
  o->tag_ = original.tag_;
  o->hideFlags = original.hideFlags;
  const Transform* ot = original.transform_;
  if (ot->IsExactly<Transform>()) {
    o->transform_->localPosition_ = ot->localPosition_;
    o->transform_->localRotation_ = ot->localRotation_;
    o->transform_->localScale_ = ot->localScale_;
  } else if (auto copy = std::dynamic_pointer_cast<Transform>(ot->Clone())) {
    o->ReplaceTransform(std::move(copy), false);
  }
  // Added after the branch above, because ReplaceTransform may have put a different transform in
  // place.
  map.Add(ot, o->transform_);
  for (size_t i = 1; i < original.components_.size(); ++i) {
    const auto& c = original.components_[i];
    if (c->IsDestroyed() || c->IsBeingDestroyed()) continue;
    if (auto copy = c->Clone()) {
      map.Add(c.get(), copy.get());
      o->Attach(std::move(copy));
    }
  }
  o->transform_->children_.reserve(ot->children_.size());
  for (const auto& child : ot->children_) {
    if (child->IsDestroyed() || child->IsBeingDestroyed()) continue;
    // Children keep their names; only the top object gets the name passed in by PlaceClone.
    auto copy = CloneTree(*child, map, child->Name());
    copy->transform_->parent_ = o->transform_;
    o->transform_->children_.push_back(std::move(copy));
  }
  return o;
}

SceneObject* SceneObject::PlaceClone(const SceneObject* original, Transform* parent, const Vector3* position,
                                     const Quaternion* rotation) {
  if (!Object::IsAlive(original)) {
    Log::Error("Instantiate: the original is absent or destroyed");
    return nullptr;
  }
  if (parent && !Object::IsAlive(parent)) {
    Log::Error("Instantiate: the parent is destroyed");
    return nullptr;
  }
  CloneMap map;
  std::shared_ptr<SceneObject> copy;
  {
    // Makes NewObject allocate from the clone arena. The scope ends before Activate, so objects
    // created by an Awake callback are allocated the ordinary way.
    BlockArena::Cloning cloning;
    copy = CloneTree(*original, map, original->Name() + "(Clone)");
  }
  // Done only once the whole tree exists: a component on the root may refer to a child that is
  // copied after it.
  copy->transform_->VisitDepthFirst([&](const Transform* t) {
    for (const auto& c : t->GetSceneObject()->components_) c->RemapReferences(map);
    return true;
  });
  Transform* t = copy->transform_;
  if (parent) {
    t->Reparent(parent, nullptr);
  } else {
    // The copy holds the original's local values, which mean something else without the parent. An
    // original at local (1,0,0) under an unrotated, unscaled parent at (10,0,0) gives a root copy
    // at (11,0,0). Scale is not converted and stays the local one.
    Vector3 p = original->transform_->Position();
    Quaternion q = original->transform_->Rotation();
    t->Reparent(nullptr, SceneManager::ActiveScene());
    t->SetPositionAndRotation(p, q);
  }
  if (position && rotation) t->SetPositionAndRotation(*position, *rotation);
  // Last, so that Awake and OnEnable see the final parent, position and remapped references.
  Lifecycle::Activate(copy.get());
  return copy.get();
}

SceneObject* SceneObject::Instantiate(const SceneObject* original, Transform* parent) {
  return PlaceClone(original, parent, nullptr, nullptr);
}

SceneObject* SceneObject::Instantiate(const SceneObject* original, const Vector3& position, const Quaternion& rotation,
                                      Transform* parent) {
  return PlaceClone(original, parent, &position, &rotation);
}

// ---- components ----

Component* SceneObject::AddComponent(std::shared_ptr<Component> component) {
  if (!component) return nullptr;
  if (IsDestroyed() || IsBeingDestroyed()) {
    Log::Error("cannot add " + component->TypeName() + " to the destroyed object " + Name());
    return nullptr;
  }
  if (component->owner_) {
    Log::Error(component->TypeName() + " is already on the object " + component->owner_->Name());
    return nullptr;
  }
  Component* c = component.get();
  if (auto t = std::dynamic_pointer_cast<Transform>(component)) {
    // A more specific transform may take the place of a plain one, but once an object has such a
    // transform another is refused.
    if (!transform_->IsExactly<Transform>()) {
      Log::Error(Name() + " already has a " + transform_->TypeName());
      return nullptr;
    }
    ReplaceTransform(std::move(t), true);
  } else {
    Attach(std::move(component));
    // A receiver added after its object's renderers has them tracked too.
    if (Behaviour* b = c->AsBehaviour(); b && b->AsVisibilityReceiver())
      for (Renderer* r : GetComponents<Renderer>()) r->TrackVisibility();
  }
  if (CanWake()) Lifecycle::Wake(c, this);
  return c->GetSceneObject() == this && !c->IsDestroyed() ? c : nullptr;
}

Component* SceneObject::AddComponent(std::string_view typeName) {
  auto c = ComponentFactory::Make(typeName);
  if (!c) {
    Log::Error("AddComponent: no component type named " + std::string(typeName));
    return nullptr;
  }
  return AddComponent(std::move(c));
}

// Puts t into slot 0 and hands it the old transform's parent and children. The parent's child list
// and the scene need no change, as they refer to the object and not to its transform. CloneTree
// passes copyLocal as false because its copy already carries its own values.
void SceneObject::ReplaceTransform(std::shared_ptr<Transform> t, bool copyLocal) {
  Transform* old = transform_;
  if (copyLocal) {
    t->localRotation_ = old->localRotation_;
    t->localScale_ = old->localScale_;
  }
  t->parent_ = old->parent_;
  if (copyLocal) t->SetLocalPosition(old->LocalPosition());
  t->children_ = std::move(old->children_);
  // Leaves the old transform without children, so destroying it below cannot reach those that
  // moved.
  old->children_.clear();
  for (auto& child : t->children_) child->transform_->parent_ = t.get();
  t->owner_ = this;
  transform_ = t.get();
  // Keeps the old transform alive after its slot is overwritten, until this function returns.
  auto keep = std::move(components_[0]);
  components_[0] = std::move(t);
  old->owner_ = nullptr;
  old->parent_ = nullptr;
  Object::DestroyImmediate(old);
}

// ---- state ----

namespace {
struct TagTable {
  std::mutex lock;
  std::unordered_set<std::string> texts;  // nodes stay put: objects point at them
};
TagTable& Tags() {
  // Never destroyed, like the live list, as objects freed during static destruction still point at
  // their tags.
  static auto* tags = new TagTable;
  return *tags;
}
// Equal texts give the same pointer. Entries are not removed, so the pointer stays good for the
// rest of the process.
const std::string* Intern(std::string text) {
  TagTable& tags = Tags();
  std::lock_guard g(tags.lock);
  return &*tags.texts.insert(std::move(text)).first;
}
}  // namespace

const std::string* SceneObject::UntaggedText() {
  // Looked up once, so constructing an untagged object does not take the tag lock each time.
  static const std::string* untagged = Intern(kUntagged);
  return untagged;
}

void SceneObject::SetTag(std::string tag) { tag_ = Intern(std::move(tag)); }

bool SceneObject::ActiveInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent_)
    if (!t->GetSceneObject()->activeSelf_) return false;
  return true;
}

bool SceneObject::CanWake() const {
  return !IsDestroyed() && scene_ && scene_->IsLoaded() && ActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // The object's own flag is not enough to decide on callbacks: under an inactive parent, was and
  // now are both false and only the flag changes.
  bool was = CanWake();
  activeSelf_ = active;
  NoteWakeChange();
  // Callbacks are left to OnDestroying, which runs Deactivate itself.
  if (IsBeingDestroyed()) return;
  bool now = CanWake();
  if (was && !now) Lifecycle::Deactivate(this);
  else if (!was && now) Lifecycle::Activate(this);
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer >= Layers::kCount) {
    Log::Error("a layer lies in 0..31, not " + std::to_string(layer));
    return;
  }
  layer_ = layer;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  // Noted after scene_ is written, so a walk that sees the new count also reads the new scene.
  NoteWakeChange();
  for (auto& child : transform_->children_) child->SetSceneRecursive(scene);
}

void SceneObject::OnDestroying() {
  // Disabled across the whole subtree first, then destroyed from the top down.
  if (CanWake()) Lifecycle::Deactivate(this);
  // A copy, because destroying components may change the member list during the loop. The
  // transform in slot 0 is left for the end, since the children and the parent link are reached
  // through it.
  auto components = components_;
  for (size_t i = 1; i < components.size(); ++i) Object::DestroyImmediate(components[i].get());
  auto children = transform_->children_;
  for (auto& child : children) Object::DestroyImmediate(child.get());
  transform_->children_.clear();
  if (Transform* parent = transform_->parent_) {
    // A parent that is being destroyed loops over its own copy of the list and clears the original
    // itself, so removal is needed only when this object goes alone.
    if (!parent->GetSceneObject()->IsBeingDestroyed()) {
      auto& list = parent->children_;
      std::erase_if(list, [this](const std::shared_ptr<SceneObject>& c) { return c.get() == this; });
    }
  } else if (scene_) {
    std::erase_if(scene_->roots_, [this](const std::shared_ptr<SceneObject>& c) { return c.get() == this; });
  }
  transform_->parent_ = nullptr;
  scene_ = nullptr;
  Object::DestroyImmediate(transform_);
  components_.clear();
  transform_ = nullptr;
}

// ---- look-ups ----

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.find('/') != std::string_view::npos) {
    std::string_view path = nameOrPath;
    // "/World/Town/Gate" becomes root name "World" and rest "Town/Gate"; the leading slash is
    // optional. With "World/" the rest is empty and the root itself is the match.
    if (path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    SceneObject* found = nullptr;
    SceneManager::VisitRoots([&](SceneObject* root) {
      if (!root->activeSelf_ || root->Name() != rootName) return true;
      Transform* t = rest.empty() ? root->transform_ : root->transform_->Find(rest);
      // An inactive or absent target leaves found null, so the walk goes on to the next root of
      // the same name.
      if (t && t->GetSceneObject()->ActiveInHierarchy()) found = t->GetSceneObject();
      return found == nullptr;
    });
    return found;
  }
  SceneObject* found = nullptr;
  SceneManager::VisitObjects(false, [&](SceneObject* o) {
    if (o->Name() == nameOrPath) found = o;
    return found == nullptr;
  });
  return found;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
  SceneObject* found = nullptr;
  SceneManager::VisitObjects(false, [&](SceneObject* o) {
    // Compares text and does not intern the argument, so a search for an unused tag adds nothing
    // to the table.
    if (*o->tag_ == tag) found = o;
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> SceneObject::FindAllWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  // Inactive subtrees are skipped, and the result keeps the order of the walk: scene by scene,
  // depth first.
  SceneManager::VisitObjects(false, [&](SceneObject* o) {
    if (*o->tag_ == tag) out.push_back(o);
    return true;
  });
  return out;
}

}  // namespace engine
