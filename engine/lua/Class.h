#pragma once
// The declarative binder. An area exports its types once per process, in one
// file of its own, and every environment created afterwards sees them:
//
//   lua::Class<ThreadMgr>("KXW.ThreadMgr")
//       .Static("FixedUpdate", &ThreadMgr::FixedUpdate)
//       .Property("Count", &ThreadMgr::Count);
//
// Scripts reach a type by its dotted name (bare for global types): statics,
// static properties, constants and the constructor `New` on the type table;
// methods (`obj:Name(...)`) and properties (`obj.Name`) on instances. Names
// given more than once are overloads, chosen by argument count and kinds in
// the order they were given.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/lua/EventBinding.h"
#include "engine/lua/Function.h"
#include "engine/lua/GlobalPath.h"

namespace engine::lua {

// An area's export function (its Class<...> declarations). Each added
// function runs once per process, before the next environment is built.
using ExportFunction = void (*)();
void AddExports(ExportFunction exports);

// Adds an export function when its file is loaded, at namespace scope in the
// area's export file (kxw_area_exports), which programs link whole:
//
//   const lua::Exports kThreadExports(&ExportThreads);
struct Exports {
  explicit Exports(ExportFunction exports) { AddExports(exports); }
};

namespace detail {
// Runs the export functions not yet run.
void RunExports();
// Adds a signature to the set in `slot`, creating the set on first use.
void AddOverload(Overloads*& slot, const std::string& name, std::unique_ptr<Callable> callable);
// Fills the type's table at its dotted path; false when the path is taken by
// a value that is not a table.
bool BuildTypeTable(lua_State* L, const TypeInfo* type);
// The exported type whose table is at i, or null.
const TypeInfo* TypeOfTable(lua_State* L, int i);
}  // namespace detail

// An exported type as a value: a script passes the type's table (`ModelLayer`).
struct TypeToken {
  const TypeInfo* type = nullptr;
  // Whether an object whose exact run-time type is `id` is of this type (a subclass is not).
  bool Is(std::type_index id) const { return type && type->id == id; }
};

template <>
struct Stack<TypeToken> {
  static int Push(lua_State* L, const TypeToken& v) {
    if (!v.type || v.type->name.empty()) {
      lua_pushnil(L);
    } else {
      detail::PushGlobalPath(L, v.type->name, detail::PathWalk::MakeRaw);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return detail::TypeOfTable(L, i) != nullptr; }
  static TypeToken Get(lua_State* L, int i) {
    const TypeInfo* type = detail::TypeOfTable(L, i);
    if (!type) detail::ThrowType(L, i, "exported type");
    return TypeToken{type};
  }
};

namespace detail {
// The object of the userdata at `index` without owning it: null once it is
// destroyed (engine objects) or gone (objects Lua or a shared_ptr owns).
template <class T, bool = ObjectPolicy<T>::kEngineObject>
class WeakOwner {
 public:
  WeakOwner(lua_State*, int, T* self) : ref_(self) {}
  T* Get() const { return ref_.Get(); }

 private:
  Ref<T> ref_;
};

template <class T>
class WeakOwner<T, false> {
 public:
  WeakOwner(lua_State* L, int index, T* self) : p_(self) {
    const Holder* h = ToHolder(L, index);
    if (auto life = h ? h->Lifetime() : std::nullopt) {
      life_ = *life;
      watched_ = true;
    }
  }
  T* Get() const { return watched_ && life_.expired() ? nullptr : p_; }

 private:
  T* p_;
  std::weak_ptr<const void> life_;
  bool watched_ = false;
};
}  // namespace detail

template <class T>
class Class {
 public:
  explicit Class(const std::string& dottedName)
      : type_(detail::ExportType(typeid(T), dottedName)) {
    if constexpr (ObjectPolicy<T>::kEngineObject) detail::ObjectTypeOf<T>();
  }

  // `New(args...)`: a new T shared with the script.
  template <class... A>
  Class& Constructor() {
    return Factory([](A... args) { return std::make_shared<T>(std::forward<A>(args)...); });
  }
  // `New(...)` through any callable; its result is what the script gets.
  template <class F>
  Class& Factory(F f) {
    detail::AddOverload(type_->constructor, type_->name + ".New", MakeCallable(std::move(f)));
    return *this;
  }

  // An instance method: a member function, or a callable taking T& (or
  // const T&) first.
  template <class F>
  Class& Method(const std::string& name, F f) {
    detail::AddOverload(type_->MethodSlot(name), type_->name + ":" + name, MakeCallable(std::move(f)));
    return *this;
  }

  template <class F>
  Class& Static(const std::string& name, F f) {
    detail::AddOverload(type_->StaticSlot(name), type_->name + "." + name, MakeCallable(std::move(f)));
    return *this;
  }

  // A plain data member, read and written.
  template <class M, class C>
  Class& Field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    return Property(
        name, [member](const T& self) -> M { return self.*member; },
        [member](T& self, const M& v) { self.*member = v; });
  }
  // A plain data member that scripts only read.
  template <class M, class C>
  Class& ReadOnlyField(const std::string& name, M C::*member) {
    return Property(name, [member](const T& self) -> M { return self.*member; });
  }

  // A property through a getter (member function or callable taking T first)
  // and an optional setter.
  template <class G>
  Class& Property(const std::string& name, G getter) {
    CheckSingle<G>();
    auto& p = type_->PropertySlot(name);
    detail::AddOverload(p.get, type_->name + "." + name, MakeCallable(std::move(getter)));
    return *this;
  }
  template <class G, class S>
  Class& Property(const std::string& name, G getter, S setter) {
    Property(name, std::move(getter));
    detail::AddOverload(type_->PropertySlot(name).set, type_->name + "." + name, MakeCallable(std::move(setter)));
    return *this;
  }

  // A static variable that scripts read and write.
  template <class V>
  Class& StaticField(const std::string& name, V* variable) {
    return StaticProperty(
        name, [variable]() -> const V& { return *variable; }, [variable](const V& v) { *variable = v; });
  }
  template <class G>
  Class& StaticProperty(const std::string& name, G getter) {
    CheckSingle<G>();
    detail::AddOverload(type_->StaticPropertySlot(name).get, type_->name + "." + name,
                        MakeCallable(std::move(getter)));
    return *this;
  }
  template <class G, class S>
  Class& StaticProperty(const std::string& name, G getter, S setter) {
    StaticProperty(name, std::move(getter));
    detail::AddOverload(type_->StaticPropertySlot(name).set, type_->name + "." + name,
                        MakeCallable(std::move(setter)));
    return *this;
  }

  // The type's table is also reached at this dotted name: the same table, not a copy,
  // so a script that replaces a member through one name sees it through the other.
  Class& Alias(const std::string& dottedName) {
    type_->aliases.push_back(dottedName);
    return *this;
  }

  // A value fixed when the environment is built.
  template <class V>
  Class& Constant(const std::string& name, V value) {
    type_->constants.push_back({name, [value](lua_State* L) { Stack<Bare<V>>::Push(L, value); }});
    return *this;
  }

  // A multicast event member: scripts use `obj.name:Add(fn)`, `:Remove(fn)`,
  // `:RemoveAll()` and `:Count()`.
  template <class C, class... A>
  Class& Event(const std::string& name, ::engine::Event<A...> C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    detail::DescribeBoundEvent();
    return Property(name, [member](lua_State* L, T& self) -> std::shared_ptr<BoundEvent> {
      // The environment keeps the binding while a script's handler is added,
      // so it watches its owner instead of holding it.
      detail::WeakOwner<T> owner(L, 1, &self);
      return std::make_shared<EventBinding<A...>>([owner, member]() -> ::engine::Event<A...>* {
        T* p = owner.Get();
        return p ? &(p->*member) : nullptr;
      });
    });
  }
  // A static event.
  template <class... A>
  Class& StaticEvent(const std::string& name, ::engine::Event<A...>* event) {
    detail::DescribeBoundEvent();
    return StaticProperty(name, [event]() -> std::shared_ptr<BoundEvent> {
      return std::make_shared<EventBinding<A...>>([event] { return event; });
    });
  }

  // Number keys of instances go to raw handlers (Lua C functions: they raise
  // Lua errors themselves and must hold no C++ object with a destructor then).
  Class& Indexer(lua_CFunction get, lua_CFunction set) {
    type_->indexNumber = get;
    type_->newIndexNumber = set;
    return *this;
  }
  Class& Length(lua_CFunction length) {
    type_->length = length;
    return *this;
  }

  // Instances also offer B's members, and convert to B.
  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>);
    type_->bases.push_back(
        {TypeOf<B>(), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
    return *this;
  }

  const TypeInfo* Type() const { return type_; }

 private:
  template <class G>
  static void CheckSingle() {
    using R = typename detail::CallableArgs<G>::Ret;
    static_assert(SlotsOf<Stack<Bare<R>>>() == 1, "a property is one value; export a method for multi-slot values");
  }

  TypeInfo* type_;
};

// An enumeration: a table of its names and integer values.
template <class E>
class Enum {
 public:
  explicit Enum(const std::string& dottedName) : type_(detail::ExportType(typeid(E), dottedName)) {}
  Enum& Value(const std::string& name, E value) {
    type_->constants.push_back({name, [value](lua_State* L) { Stack<E>::Push(L, value); }});
    return *this;
  }

 private:
  TypeInfo* type_;
};

}  // namespace engine::lua
