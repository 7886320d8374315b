#pragma once
// Conversions between C++ values and the Lua stack.
//
// Stack<T> has Push(L, v) -> values pushed, Check(L, i) -> whether the value
// at i is of T's kind (used to choose overloads; strict), Get(L, i) -> T
// (lenient: numbers and strings convert as Lua converts them; throws TypeError),
// and kSlots, the stack slots T takes: vectors cross as separate numbers.
//
// Nothing here raises a Lua error (no longjmp through C++ frames); raw API
// calls that can raise (metamethods) run under lua_pcall.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/lua/LuaError.h"
#include "engine/lua/LuaRef.h"
#include "engine/lua/TypeInfo.h"
#include "engine/lua/Userdata.h"

namespace engine::lua {

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T, class Enable = void>
struct Stack;

template <class S>
constexpr int SlotsOf() {
  if constexpr (requires { S::kSlots; }) {
    return S::kSlots;
  } else {
    return 1;
  }
}

// Engine objects cross as weak handles; the scene module's exports specialise
// this for engine::Object and what derives from it.
template <class T, class Enable = void>
struct ObjectPolicy {
  static constexpr bool kEngineObject = false;
};

namespace detail {

template <class T>
const TypeInfo* ObjectTypeOf();
// The description a parameter of bound type U converts to.
template <class U>
const TypeInfo* BoundType() {
  if constexpr (ObjectPolicy<U>::kEngineObject) {
    return ObjectTypeOf<U>();
  } else {
    return TypeOf<U>();
  }
}

std::string Expected(lua_State* L, int index, const char* kind);
[[noreturn]] void ThrowType(lua_State* L, int index, const char* kind);
// Room for `n` more values on L's stack, which none of the C API's pushes
// checks; throws LuaError (no Lua error, so C++ frames unwind) when it cannot grow.
void EnsureStack(lua_State* L, int n);
int GetTable(lua_State* L);  // (t, k) -> t[k], honouring metamethods
int SetTable(lua_State* L);  // (t, k, v) -> t[k] = v, honouring metamethods
void PushCallable(lua_State* L, std::unique_ptr<Callable> callable, std::string name);
// The object in the userdata at `index` as a pointer to `type`; null for nil
// and for absent objects. Throws TypeError for other values.
void* ToObject(lua_State* L, int index, const TypeInfo* type);
bool IsObjectOf(lua_State* L, int index, const TypeInfo* type);

template <class T>
void PushPointer(lua_State* L, T* p) {
  using U = std::remove_const_t<T>;
  if constexpr (ObjectPolicy<U>::kEngineObject) {
    ObjectPolicy<U>::Push(L, const_cast<U*>(p));
  } else {
    const TypeInfo* type = TypeOf<U>();
    if (PushCached(L, p, type, Holder::Kind::Pointer)) return;
    PushNewHolder<PointerHolder<U>>(L, type, p, const_cast<U*>(p));
  }
}

}  // namespace detail

// --- scalars -----------------------------------------------------------------

template <>
struct Stack<bool> {
  static int Push(lua_State* L, bool v) {
    lua_pushboolean(L, v);
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_type(L, i) <= LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int i) {
    if (lua_type(L, i) > LUA_TBOOLEAN) detail::ThrowType(L, i, "boolean");
    return lua_toboolean(L, i) != 0;
  }
};

namespace detail {
// Lua 5.3's rule: a float converts only when it holds an integer exactly.
lua_Integer ToInteger(lua_State* L, int index);
[[noreturn]] void ThrowOutOfRange(int index, lua_Integer value, std::string_view range);
template <class T>
std::string_view RangeOf() {
  static const std::string range = std::to_string(+std::numeric_limits<T>::min()) + ".." +
                                   std::to_string(+std::numeric_limits<T>::max());
  return range;
}
// `value` as a T, or a TypeError at `index` when T cannot hold it. A call that
// wants the bits of a wider value (a wrap) casts a lua_Integer parameter itself.
template <class T>
T CheckedInteger(lua_Integer value, int index) {
  bool fits;
  if constexpr (std::is_signed_v<T>) {
    fits = value >= static_cast<lua_Integer>(std::numeric_limits<T>::min()) &&
           value <= static_cast<lua_Integer>(std::numeric_limits<T>::max());
  } else {
    fits = value >= 0 && static_cast<std::make_unsigned_t<lua_Integer>>(value) <= std::numeric_limits<T>::max();
  }
  if (!fits) ThrowOutOfRange(index, value, RangeOf<T>());
  return static_cast<T>(value);
}
}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static int Push(lua_State* L, T v) {
    lua_pushinteger(L, static_cast<lua_Integer>(v));
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  // Exact: a float with a fraction, or a value outside T, is an argument error.
  static T Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) detail::ThrowType(L, i, "number");
    return detail::CheckedInteger<T>(detail::ToInteger(L, i), i);
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static int Push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i) {
    int ok = 0;
    lua_Number n = lua_tonumberx(L, i, &ok);
    if (!ok) detail::ThrowType(L, i, "number");
    return static_cast<T>(n);
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static int Push(lua_State* L, T v) { return Stack<U>::Push(L, static_cast<U>(v)); }
  static bool Check(lua_State* L, int i) { return Stack<U>::Check(L, i); }
  static T Get(lua_State* L, int i) { return static_cast<T>(Stack<U>::Get(L, i)); }
};

template <>
struct Stack<std::nullptr_t> {
  static int Push(lua_State* L, std::nullptr_t) {
    lua_pushnil(L);
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i); }
  static std::nullptr_t Get(lua_State*, int) { return nullptr; }
};

// --- strings (bytes kept whole) ----------------------------------------------

template <>
struct Stack<std::string> {
  static int Push(lua_State* L, const std::string& v) {
    lua_pushlstring(L, v.data(), v.size());
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowType(L, i, "string");
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return std::string(s, n);
  }
};

// Valid while the Lua value stays on the stack (the length of a bound call).
template <>
struct Stack<std::string_view> {
  static int Push(lua_State* L, std::string_view v) {
    lua_pushlstring(L, v.data(), v.size());
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string_view Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowType(L, i, "string");
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return std::string_view(s, n);
  }
};

template <>
struct Stack<const char*> {
  static int Push(lua_State* L, const char* v) {
    if (v) {
      lua_pushstring(L, v);
    } else {
      lua_pushnil(L);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING || lua_isnoneornil(L, i); }
  static const char* Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowType(L, i, "string");
    return lua_tostring(L, i);
  }
};

template <size_t N>
struct Stack<char[N]> {
  static int Push(lua_State* L, const char (&v)[N]) { return Stack<const char*>::Push(L, v); }
};

// --- Lua values held from C++ --------------------------------------------------

template <>
struct Stack<LuaValue> {
  static int Push(lua_State* L, const LuaValue& v) {
    v.Push(L);
    return 1;
  }
  static bool Check(lua_State*, int) { return true; }
  static LuaValue Get(lua_State* L, int i) { return LuaValue::FromStack(L, i); }
};

template <>
struct Stack<LuaRef> {
  static int Push(lua_State* L, const LuaRef& v) {
    v.Push(L);
    return 1;
  }
  static bool Check(lua_State*, int) { return true; }
  static LuaRef Get(lua_State* L, int i) { return lua_isnoneornil(L, i) ? LuaRef() : LuaRef(L, i); }
};

// Empty for nil.
template <>
struct Stack<LuaTable> {
  static int Push(lua_State* L, const LuaTable& v) {
    v.Ref().Push(L);
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
  static LuaTable Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return LuaTable();
    if (!lua_istable(L, i)) detail::ThrowType(L, i, "table");
    return LuaTable(LuaRef(L, i));
  }
};

// Empty for nil.
template <>
struct Stack<LuaFunction> {
  static int Push(lua_State* L, const LuaFunction& v) {
    v.Ref().Push(L);
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
  static LuaFunction Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return LuaFunction();
    if (!lua_isfunction(L, i)) detail::ThrowType(L, i, "function");
    return LuaFunction(LuaRef(L, i));
  }
};

// --- containers --------------------------------------------------------------

template <class T>
struct Stack<std::optional<T>> {
  static_assert(SlotsOf<Stack<T>>() == 1, "optional of a multi-slot value");
  static int Push(lua_State* L, const std::optional<T>& v) {
    if (!v) {
      lua_pushnil(L);
      return 1;
    }
    return Stack<T>::Push(L, *v);
  }
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::Check(L, i); }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i);
  }
};

// Arrays from 1.
template <class T, class A>
struct Stack<std::vector<T, A>> {
  static_assert(SlotsOf<Stack<T>>() == 1, "use a table of tables for multi-slot elements");
  static int Push(lua_State* L, const std::vector<T, A>& v) {
    detail::EnsureStack(L, 2);
    lua_createtable(L, static_cast<int>(v.size()), 0);
    lua_Integer i = 1;
    for (const auto& item : v) {
      Stack<T>::Push(L, item);
      lua_rawseti(L, -2, i++);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
  static std::vector<T, A> Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) detail::ThrowType(L, i, "table");
    std::vector<T, A> out;
    lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, i));
    out.reserve(static_cast<size_t>(n));
    for (lua_Integer k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      out.push_back(Stack<T>::Get(L, lua_gettop(L)));
      lua_pop(L, 1);
    }
    return out;
  }
};

namespace detail {
template <class M>
struct MapStack {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  static int Push(lua_State* L, const M& m) {
    EnsureStack(L, 3);
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (const auto& [k, v] : m) {
      Stack<K>::Push(L, k);
      Stack<V>::Push(L, v);
      lua_rawset(L, -3);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
  static M Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) ThrowType(L, i, "table");
    int t = lua_absindex(L, i);
    M out;
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      int top = lua_gettop(L);
      // A key read must not turn a number into a string in place: lua_next would lose its way.
      if (!Stack<K>::Check(L, top - 1)) ThrowType(L, top - 1, "key of the map's kind");
      out.emplace(Stack<K>::Get(L, top - 1), Stack<V>::Get(L, top));
      lua_pop(L, 1);
    }
    return out;
  }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// Several results.
template <class... T>
struct Stack<std::tuple<T...>> {
  static constexpr int kSlots = (0 + ... + SlotsOf<Stack<T>>());
  static int Push(lua_State* L, const std::tuple<T...>& v) {
    return std::apply([L](const auto&... item) { return (0 + ... + Stack<Bare<decltype(item)>>::Push(L, item)); },
                      v);
  }
  static std::tuple<T...> Get(lua_State* L, int i) { return GetAt(L, i, std::index_sequence_for<T...>{}); }

 private:
  template <size_t... I>
  static std::tuple<T...> GetAt(lua_State* L, int i, std::index_sequence<I...>) {
    constexpr int slots[] = {SlotsOf<Stack<T>>()..., 0};
    int offsets[sizeof...(T) + 1] = {};
    for (size_t k = 0; k < sizeof...(T); ++k) offsets[k + 1] = offsets[k] + slots[k];
    return std::tuple<T...>{Stack<T>::Get(L, i + offsets[I])...};
  }
};

// --- out-values --------------------------------------------------------------

// A parameter that takes no argument and comes back as an extra result.
template <class T>
struct Out {
  T value{};
  T& operator*() { return value; }
  T* operator->() { return &value; }
  operator T&() { return value; }
};

// A parameter whose argument is read (nil gives T{}) and whose final value
// comes back as an extra result.
template <class T>
struct InOut {
  T value{};
  T& operator*() { return value; }
  T* operator->() { return &value; }
  operator T&() { return value; }
};

// Parameters only: the binder's Param handles them.
template <class T>
struct Stack<Out<T>> {};
template <class T>
struct Stack<InOut<T>> {};

// --- bound C++ types ---------------------------------------------------------

// A bound class held by pointer: nil is null, absent engine objects are null.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_const_t<T>;
  static int Push(lua_State* L, T* p) {
    if (!p) {
      lua_pushnil(L);
    } else {
      detail::PushPointer(L, p);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) {
    return lua_isnoneornil(L, i) || detail::IsObjectOf(L, i, detail::BoundType<U>());
  }
  static T* Get(lua_State* L, int i) { return static_cast<T*>(detail::ToObject(L, i, detail::BoundType<U>())); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  using U = std::remove_const_t<T>;
  static int Push(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
      lua_pushnil(L);
      return 1;
    }
    if constexpr (ObjectPolicy<U>::kEngineObject) {
      ObjectPolicy<U>::Push(L, const_cast<U*>(p.get()), std::const_pointer_cast<U>(p));
    } else {
      const TypeInfo* type = TypeOf<U>();
      if (!detail::PushCached(L, p.get(), type, Holder::Kind::Shared)) {
        detail::PushNewHolder<SharedHolder<T>>(L, type, p.get(), p);
      }
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) {
    return lua_isnoneornil(L, i) || detail::IsObjectOf(L, i, detail::BoundType<U>());
  }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    T* p = static_cast<T*>(detail::ToObject(L, i, detail::BoundType<U>()));
    if (!p) return nullptr;
    std::shared_ptr<void> owner = detail::ToHolder(L, i)->Shared();
    if (!owner) throw TypeError(i, "object is not shared with scripts");
    return std::shared_ptr<T>(owner, p);
  }
};

// Any other class crosses by value: a copy that Lua owns.
template <class T, class Enable>
struct Stack {
  static_assert(std::is_class_v<T>, "no Lua conversion for this type");
  static constexpr bool kBound = true;
  static int Push(lua_State* L, const T& v) {
    if constexpr (std::is_copy_constructible_v<T>) {
      detail::PushNewHolder<SharedHolder<T>>(L, TypeOf<T>(), nullptr, std::make_shared<T>(v));
    } else {
      static_assert(std::is_copy_constructible_v<T>, "return a pointer or shared_ptr to a non-copyable type");
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return detail::IsObjectOf(L, i, TypeOf<T>()); }
  static T Get(lua_State* L, int i) {
    T* p = static_cast<T*>(detail::ToObject(L, i, TypeOf<T>()));
    if (!p) detail::ThrowType(L, i, TypeOf<T>()->DisplayName().c_str());
    return *p;
  }
};

template <class T>
constexpr bool IsBound() {
  if constexpr (requires { Stack<T>::kBound; }) {
    return Stack<T>::kBound;
  } else {
    return false;
  }
}

// --- functions ---------------------------------------------------------------

template <class F>
void PushFunction(lua_State* L, F f, std::string name = "function");

// A script function as a typed C++ callback (empty for nil), and a C++
// callback as a Lua function.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static int Push(lua_State* L, const std::function<R(A...)>& f) {
    if (!f) {
      lua_pushnil(L);
    } else {
      PushFunction(L, f);
    }
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
  static std::function<R(A...)> Get(lua_State* L, int i) {
    LuaFunction fn = Stack<LuaFunction>::Get(L, i);
    if (!fn) return {};
    return [fn](A... args) -> R { return fn.template Call<R>(args...); };
  }
};

}  // namespace engine::lua

// Math values are part of every conversion set.
#include "engine/lua/MathStack.h"    // IWYU pragma: export
#include "engine/lua/ObjectStack.h"  // IWYU pragma: export
