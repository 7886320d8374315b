/*
 * Carries values from C++ into Lua and back: each accessor pushes the referenced function or table
 * and its converted arguments, lets Lua work on them and hands the outcome to detail::Results to
 * be read as a C++ type. Call, Get and Set go through ProtectedCall with a message handler beneath
 * the callee, while RawGet and RawSet touch the table directly. The templates leave their values
 * on the stack and rely on the StackGuard opened at the start, so results must be complete C++
 * values before the function returns.
 */
#pragma once
// The Lua stack from C++: the conversions (Conversions.h) and the calls into
// Lua that use them (LuaFunction::Call, LuaTable's accessors, LuaValue::As).
#include <lua.hpp>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/lua/Conversions.h"  // IWYU pragma: export
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaRef.h"

namespace engine::lua {

// --- calls into Lua ----------------------------------------------------------

namespace detail {

template <class R>
struct Results {
  // The values are popped before the caller sees them: a view would dangle.
  static_assert(!std::is_same_v<R, std::string_view> && !std::is_same_v<R, const char*>,
                "read results as std::string");
  // The number of results to ask Lua for is the number of stack slots R reads, which need not be
  // one.
  static constexpr int kCount = SlotsOf<Stack<R>>();
  static R Read(lua_State* L, int first) {
    try {
      return Stack<R>::Get(L, first);
    } catch (const TypeError& e) {
      // The error carries an absolute stack index, but the caller knows only result positions.
      // With first = 6, a mismatch at index 7 is reported as result #2.
      throw LuaError("bad result #" + std::to_string(e.Index() - first + 1) + " (" + e.what() + ")");
    }
  }
};
template <>
struct Results<void> {
  static constexpr int kCount = 0;
  static void Read(lua_State*, int) {}
};
template <>
struct Results<std::vector<LuaValue>> {
  // All results are kept, so Read takes everything from first to the top. A function that returns
  // nothing leaves the top at first - 1, and the vector is empty.
  static constexpr int kCount = LUA_MULTRET;
  static std::vector<LuaValue> Read(lua_State* L, int first) {
    std::vector<LuaValue> out;
    int top = lua_gettop(L);
    for (int i = first; i <= top; ++i) out.push_back(LuaValue::FromStack(L, i));
    return out;
  }
};

template <class... A>
int PushAll([[maybe_unused]] lua_State* L, const A&... args) {
  // The sum is of slots, not of arguments, and becomes the argument count of the call. The leading
  // 0 gives an empty pack the value 0.
  return (0 + ... + Stack<Bare<A>>::Push(L, args));
}

}  // namespace detail

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
  if (!ref_) throw LuaError("attempt to call an empty Lua function");
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  // The 2 covers the message handler and the function itself.
  detail::EnsureStack(L, 2 + (0 + ... + SlotsOf<Stack<Bare<A>>>()));
  lua_pushcfunction(L, &detail::MessageHandler);
  // An absolute index, which stays right as more is pushed. The call replaces function and
  // arguments with the results: with the handler at 1, the function is at 2 and so is the first
  // result afterwards.
  int handler = lua_gettop(L);
  ref_.Push(L);
  int n = detail::PushAll(L, args...);
  detail::ProtectedCall(L, n, detail::Results<R>::kCount, handler);
  return detail::Results<R>::Read(L, handler + 1);
}

template <class V, class K>
V LuaTable::Get(const K& key) const {
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  lua_pushcfunction(L, &detail::MessageHandler);
  int handler = lua_gettop(L);
  // An ordinary table read can run an __index metamethod, which may raise an error, so it is done
  // by a C function inside the protected call. The count of 2 below is the table and the key, so a
  // key has to take a single slot.
  lua_pushcfunction(L, &detail::GetTable);
  ref_.Push(L);
  Stack<Bare<K>>::Push(L, key);
  detail::ProtectedCall(L, 2, 1, handler);
  return detail::Results<V>::Read(L, handler + 1);
}

template <class K, class V>
void LuaTable::Set(const K& key, const V& value) const {
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  lua_pushcfunction(L, &detail::MessageHandler);
  int handler = lua_gettop(L);
  lua_pushcfunction(L, &detail::SetTable);
  ref_.Push(L);
  Stack<Bare<K>>::Push(L, key);
  Stack<Bare<V>>::Push(L, value);
  // Three arguments (table, key, value) and no results, so there is nothing to read back.
  detail::ProtectedCall(L, 3, 0, handler);
}

template <class V, class K>
V LuaTable::RawGet(const K& key) const {
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  ref_.Push(L);
  Stack<Bare<K>>::Push(L, key);
  // No metamethod runs here, hence no handler or protected call. The key on top is replaced by the
  // value, which is then read from the top slot.
  lua_rawget(L, -2);
  return detail::Results<V>::Read(L, lua_gettop(L));
}

template <class K, class V>
void LuaTable::RawSet(const K& key, const V& value) const {
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  ref_.Push(L);
  Stack<Bare<K>>::Push(L, key);
  Stack<Bare<V>>::Push(L, value);
  lua_rawset(L, -3);
}

template <class T>
T LuaValue::As() const {
  // The order of the branches matters: bool is also an integral type and would otherwise be taken
  // as a number.
  if constexpr (std::is_same_v<T, LuaValue>) {
    return *this;
  } else if constexpr (std::is_same_v<T, bool>) {
    return ToBool();
  } else if constexpr (std::is_integral_v<T>) {
    return detail::CheckedInteger<T>(AsInteger(), 0);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(AsNumber());
  } else if constexpr (std::is_same_v<T, std::string>) {
    return AsString();
  } else {
    const LuaRef* ref = std::get_if<LuaRef>(&v_);
    if (!ref) {
      // Nil becomes an empty T, such as a null shared_ptr, while a number, string or boolean
      // raises the TypeError. Its index is 0 because no stack slot is involved.
      if (IsNil()) return T{};
      throw TypeError(0, "a table, function or userdata expected");
    }
    lua_State* L = ref->MainState();
    detail::StackGuard guard(L);
    ref->Push(L);
    return detail::Results<T>::Read(L, lua_gettop(L));
  }
}

}  // namespace engine::lua
