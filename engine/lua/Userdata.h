#pragma once
// C++ objects as Lua userdata. A userdata holds a Holder: a shared pointer for
// objects Lua shares, a plain pointer for objects that outlive the
// environment, or (engine objects) a weak handle that reads as absent once the
// object is destroyed.
#include <lua.hpp>

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace engine::lua {

struct TypeInfo;

class Holder {
 public:
  enum class Kind { Pointer, Shared, Object };
  Holder(const TypeInfo* type, Kind kind) : type_(type), kind_(kind) {}
  virtual ~Holder() = default;
  // The object as a pointer to `Type()`; null when absent.
  virtual void* Get() const = 0;
  // What makes two userdata the same object, even when it is gone.
  virtual const void* Identity() const { return Get(); }
  // The engine object (as engine::Object*), even when destroyed; null for
  // other holders.
  virtual void* EngineObject() const { return nullptr; }
  // Shared ownership, for holders that have it.
  virtual std::shared_ptr<void> Shared() const { return nullptr; }
  // What expires with the object, so that others can watch it without owning
  // it; none for plain pointers to objects that no shared_ptr owns, which must
  // outlive the environment.
  virtual std::optional<std::weak_ptr<const void>> Lifetime() const { return std::nullopt; }
  // The object has died under a plain pointer: the userdata reads as absent
  // and a new object at the same address gets a userdata of its own.
  bool Outlived() const {
    auto life = Lifetime();
    return life && life->expired();
  }
  const TypeInfo* Type() const { return type_; }
  Kind HolderKind() const { return kind_; }

 private:
  const TypeInfo* type_;
  Kind kind_;
};

// A plain pointer. Objects that a shared_ptr owns (enable_shared_from_this)
// are watched through it, so the address alone never stands for them.
template <class T>
class PointerHolder final : public Holder {
 public:
  PointerHolder(const TypeInfo* type, T* p) : Holder(type, Kind::Pointer), p_(p) {
    if constexpr (requires { p->weak_from_this(); }) {
      if (auto owner = p->weak_from_this().lock()) {
        life_ = owner;
        watched_ = true;
      }
    }
  }
  void* Get() const override { return Outlived() ? nullptr : const_cast<std::remove_const_t<T>*>(p_); }
  std::optional<std::weak_ptr<const void>> Lifetime() const override {
    if (!watched_) return std::nullopt;
    return life_;
  }

 private:
  T* p_;
  std::weak_ptr<const void> life_;
  bool watched_ = false;
};

template <class T>
class SharedHolder final : public Holder {
 public:
  SharedHolder(const TypeInfo* type, std::shared_ptr<T> p) : Holder(type, Kind::Shared), p_(std::move(p)) {}
  void* Get() const override { return const_cast<std::remove_const_t<T>*>(p_.get()); }
  std::shared_ptr<void> Shared() const override {
    return std::const_pointer_cast<std::remove_const_t<T>>(p_);
  }
  std::optional<std::weak_ptr<const void>> Lifetime() const override { return std::weak_ptr<const void>(p_); }

 private:
  std::shared_ptr<T> p_;
};

namespace detail {

// The holder in the userdata at `index`, or null when it is not one of ours.
Holder* ToHolder(lua_State* L, int index);
// Pushes the registry's table under key, made on first use with weak keys ("k") or values ("v").
void PushWeakRegistryTable(lua_State* L, const void* key, const char* mode);
// Converts a pointer to `from` into a pointer to `to` through the declared
// bases; null when `to` is neither `from` nor one of its bases.
void* CastTo(void* p, const TypeInfo* from, const TypeInfo* to);
// The metatable of a type in this environment (built on first use).
void PushMetatable(lua_State* L, const TypeInfo* type);
// Pushes the cached userdata for `identity` when one of `kind` and `type`
// exists; returns false (and pushes nothing) otherwise.
bool PushCached(lua_State* L, const void* identity, const TypeInfo* type, Holder::Kind kind);
// Stores the userdata at the top of the stack in the identity cache.
void Cache(lua_State* L, const void* identity);
// The same, keyed by an engine object's instance id.
Holder* PushCachedId(lua_State* L, lua_Integer id, const TypeInfo* type);
void CacheId(lua_State* L, lua_Integer id);

template <class H, class... A>
void PushNewHolder(lua_State* L, const TypeInfo* type, const void* identity, A&&... args) {
  void* memory = lua_newuserdata(L, sizeof(H));
  new (memory) H(type, std::forward<A>(args)...);
  PushMetatable(L, type);
  lua_setmetatable(L, -2);
  if (identity) Cache(L, identity);
}

}  // namespace detail
}  // namespace engine::lua
