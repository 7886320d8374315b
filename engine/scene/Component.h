#pragma once
// Components live on scene objects and receive the lifecycle callbacks. Awake,
// OnEnable, OnDisable and OnDestroy reach every component; the per-frame
// callbacks belong to Behaviour.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/scene/BlockArena.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

class Behaviour;
class SceneObject;
class Transform;

// Originals of a cloned object tree mapped to their copies, so that copied
// components can point their references at the copy.
class CloneMap {
 public:
  void Add(const Object* original, Object* copy) {
    const Entry e{original->GetInstanceID(), copy};
    if (spilled_.empty() && count_ < kInline) {
      inline_[count_++] = e;
      return;
    }
    if (spilled_.empty()) spilled_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(count_));
    spilled_.push_back(e);
    sorted_ = false;
  }
  // The copy of o when o lies in the cloned tree, otherwise o itself.
  template <class T>
  T* Map(T* o) const {
    if (!o) return o;
    Object* copy = Find(o->GetInstanceID());
    return copy ? static_cast<T*>(copy) : o;
  }
  template <class T>
  Ref<T> Map(const Ref<T>& r) const {
    Object* copy = Find(r.InstanceID());
    return copy ? Ref<T>(static_cast<T*>(copy)) : r;
  }

 private:
  struct Entry {
    int id;
    Object* copy;
  };
  // Most cloned trees are a few objects: held in place and scanned; a big one
  // moves to the heap and is sorted once for searching.
  static constexpr size_t kInline = 16;
  Object* Find(int id) const;

  std::array<Entry, kInline> inline_;
  size_t count_ = 0;
  mutable std::vector<Entry> spilled_;
  mutable bool sorted_ = false;
};

class Component : public Object {
 public:
  Component();
  ~Component() override;

  // The scene object it is on; null once it has been removed or destroyed.
  SceneObject* GetSceneObject() const { return owner_; }
  Transform* GetTransform() const;

  // A component's name is its scene object's name.
  const std::string& Name() const override;
  void SetName(std::string name) override;
  const std::string& Tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Whether the run-time type is exactly T (not a type derived from it).
  template <class T>
  bool IsExactly() const {
    return typeid(*this) == typeid(T);
  }
  // The run-time type's name, for messages.
  std::string TypeName() const;

  // A copy for cloning a tree: the fields, without owner or lifecycle state.
  // Types that can be cloned override it, usually as `return CloneAs<MyType>();`.
  virtual std::shared_ptr<Component> Clone() const;
  // After a tree was cloned: references into the original tree are pointed at the copies.
  virtual void RemapReferences(const CloneMap& map) { (void)map; }

  // Behaviour overrides it with its enabled flag; other components count as enabled.
  virtual bool IsEnabledSelf() const { return true; }
  // This component as a behaviour, or null: the lifecycle asks it for every
  // component it wakes or stops, where a cast or even a virtual call shows.
  Behaviour* AsBehaviour() const { return behaviour_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  Component(const Component& other);
  template <class Self>
  std::shared_ptr<Component> CloneAs() const {
    return MakeInArena<Self>(static_cast<const Self&>(*this));
  }
  void OnDestroying() override;

 private:
  friend class SceneObject;
  friend class Behaviour;
  friend struct Lifecycle;
  // First, in the object's tail padding.
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
  SceneObject* owner_ = nullptr;
  Behaviour* behaviour_ = nullptr;  // set by Behaviour's constructors, never copied
};

}  // namespace engine
