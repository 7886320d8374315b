#pragma once
// A weak handle to an engine object. It tests absent once the object is
// destroyed, yet remembers that it was set, so "never set" and "set and since
// destroyed" stay apart. Equality and hashing go by instance id, so a Ref is
// an identity key that stays valid after its object is gone.
#include <compare>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/runtime/Errors.h"
#include "engine/scene/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()), id_(p ? p->GetInstanceID() : 0) {}
  // p must be held by a shared_ptr, as every engine object is.
  Ref(T* p) {
    if (p) {
      ptr_ = std::shared_ptr<T>(p->shared_from_this(), p);
      raw_ = p;
      id_ = p->GetInstanceID();
    }
  }
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : ptr_(other.ptr_), raw_(other.raw_), id_(other.id_) {}

  // Present: set, its memory alive, and not destroyed.
  explicit operator bool() const { return Get() != nullptr; }
  // Null when absent or destroyed. Forced inline: per-frame walks (UI actions,
  // routines) call it for every item, and a call costs as much as the test.
  [[gnu::always_inline]] T* Get() const {
    // Checked here rather than in the class body, so a Ref member may name a type still incomplete.
    static_assert(std::is_base_of_v<Object, T>, "Ref<T> needs an engine object type");
    if (!raw_ || ptr_.expired() || raw_->IsDestroyed()) return nullptr;
    return raw_;
  }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = Get();
    if (!p) throw NullReferenceError(WasSet() ? "the object has been destroyed" : "the reference was never set");
    return *p;
  }

  // Whether the handle ever pointed at an object.
  bool WasSet() const { return id_ != 0; }
  // Set once, and the object is destroyed (or its memory gone) since.
  bool IsDestroyed() const { return WasSet() && !Get(); }
  // The object even when destroyed, while some holder keeps its memory; never
  // use it as a presence test.
  std::shared_ptr<T> Target() const { return ptr_.lock(); }
  // A strong hold on the object when present.
  std::shared_ptr<T> Lock() const { return Get() ? ptr_.lock() : nullptr; }

  int InstanceID() const { return id_; }
  void Reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  friend auto operator<=>(const Ref& a, const Ref& b) { return a.id_ <=> b.id_; }
  // Comparing with nullptr is the presence test.
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

 private:
  template <class U>
  friend class Ref;
  template <class U, class V>
  friend Ref<U> RefCast(const Ref<V>& r);

  std::weak_ptr<T> ptr_;
  T* raw_ = nullptr;
  int id_ = 0;
};

// The same object seen as U when it is one (absent otherwise; keeps "was set").
template <class U, class V>
Ref<U> RefCast(const Ref<V>& r) {
  Ref<U> out;
  auto sp = r.ptr_.lock();
  if (!sp) {
    out.id_ = r.id_;  // gone: its type cannot be told any more, but it was set
    return out;
  }
  if (auto* p = dynamic_cast<U*>(sp.get())) {
    out.ptr_ = std::shared_ptr<U>(sp, p);
    out.raw_ = p;
    out.id_ = r.id_;
  }
  return out;
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<int>()(r.InstanceID()); }
};
