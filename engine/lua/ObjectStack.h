#pragma once
// Engine objects cross as userdata holding a weak handle: once the object is
// destroyed the userdata reads as absent (nil as an argument, true for
// IsNull), while it still compares equal to itself. Scripts keep no object
// alive, except those handed over by shared_ptr (objects a script created).
#include <lua.hpp>

#include <memory>
#include <type_traits>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine::lua {

template <class T, class Enable>
struct Stack;
template <class T, class Enable>
struct ObjectPolicy;

namespace detail {

class ObjectHolder final : public Holder {
 public:
  ObjectHolder(const TypeInfo* type, Object* object, void* typed)
      : Holder(type, Kind::Object), ref_(object), typed_(typed), id_(object->GetInstanceID()) {}
  void* Get() const override { return ref_ ? typed_ : nullptr; }
  // The instance id: never reused, so identity survives the object.
  const void* Identity() const override { return reinterpret_cast<const void*>(static_cast<intptr_t>(id_)); }
  void* EngineObject() const override { return ref_.Target().get(); }
  std::shared_ptr<void> Shared() const override { return ref_.Lock(); }
  void Adopt(std::shared_ptr<Object> owner) { owner_ = std::move(owner); }

 private:
  Ref<Object> ref_;
  void* typed_;
  int id_;
  std::shared_ptr<Object> owner_;  // set for objects the script owns
};

// The exported type that best describes `o`: its own when exported, else `fallback`.
const TypeInfo* DynamicType(Object* o, const TypeInfo* fallback);
// Pushes the userdata of an engine object (cached by instance id).
void PushObject(lua_State* L, Object* o, const TypeInfo* staticType, std::shared_ptr<Object> owner);

template <class T>
void* FromObject(void* o) {
  return dynamic_cast<T*>(static_cast<Object*>(o));
}

template <class T>
const TypeInfo* ObjectTypeOf() {
  static const TypeInfo* info = [] {
    auto* t = const_cast<TypeInfo*>(TypeOf<T>());
    t->fromObject = &FromObject<T>;
    return t;
  }();
  return info;
}

}  // namespace detail

template <class T>
struct ObjectPolicy<T, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static constexpr bool kEngineObject = true;
  static void Push(lua_State* L, T* p, std::shared_ptr<Object> owner = nullptr) {
    detail::PushObject(L, p, detail::ObjectTypeOf<T>(), std::move(owner));
  }
};

// A handle pushes its object, or nil when absent; nil reads as an empty handle.
template <class T>
struct Stack<Ref<T>, void> {
  static int Push(lua_State* L, const Ref<T>& r) {
    if (T* p = r.Get()) {
      ObjectPolicy<T, void>::Push(L, p);
    } else {
      lua_pushnil(L);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return Stack<T*, void>::Check(L, i); }
  static Ref<T> Get(lua_State* L, int i) { return Ref<T>(Stack<T*, void>::Get(L, i)); }
};

}  // namespace engine::lua
