/*
 * Converts a Touch to a Lua table and back. Push builds a fresh table and Get copies the fields
 * out, so a later change on one side does not reach the other.
 */
#pragma once
// A touch crosses to scripts as a record of numbers: fingerId, x, y, deltaX,
// deltaY, deltaTime, tapCount and phase (0 began, 1 moved, 2 stationary,
// 3 ended, 4 cancelled).
#include <lua.hpp>

#include "engine/input/Input.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

template <>
struct Stack<Touch, void> {
  static int Push(lua_State* L, const Touch& t) {
    // Two slots: the table, and above it the one field value at a time that lua_setfield pops
    // again.
    detail::EnsureStack(L, 2);
    lua_createtable(L, 0, 8);
    auto set = [L](const char* key, lua_Number v) {
      lua_pushnumber(L, v);
      lua_setfield(L, -2, key);
    };
    // Pushed as integers, so that a Lua which tells the two apart shows 2 and not 2.0.
    auto setInt = [L](const char* key, lua_Integer v) {
      lua_pushinteger(L, v);
      lua_setfield(L, -2, key);
    };
    setInt("fingerId", t.fingerId);
    set("x", t.position.x);
    set("y", t.position.y);
    set("deltaX", t.deltaPosition.x);
    set("deltaY", t.deltaPosition.y);
    set("deltaTime", t.deltaTime);
    setInt("tapCount", t.tapCount);
    setInt("phase", static_cast<lua_Integer>(t.phase));
    return 1;
  }
  static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
  static Touch Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) detail::ThrowType(L, i, "touch record");
    const int t = lua_absindex(L, i);
    auto num = [L, t](const char* key) {
      lua_getfield(L, t, key);
      // A field that is missing or cannot be turned into a number reads as 0, so an empty table
      // gives finger 0 in phase 0, began.
      const lua_Number v = lua_tonumber(L, -1);
      lua_pop(L, 1);
      return v;
    };
    Touch out;
    out.fingerId = static_cast<int32_t>(num("fingerId"));
    out.position = {static_cast<float>(num("x")), static_cast<float>(num("y"))};
    out.deltaPosition = {static_cast<float>(num("deltaX")), static_cast<float>(num("deltaY"))};
    out.deltaTime = static_cast<float>(num("deltaTime"));
    out.tapCount = static_cast<int32_t>(num("tapCount"));
    const auto phase = static_cast<int>(num("phase"));
    // The enum has no value for a number outside 0 to 4; a phase of 7, say, becomes Canceled.
    out.phase = phase >= 0 && phase <= 4 ? static_cast<TouchPhase>(phase) : TouchPhase::Canceled;
    return out;
  }
};

}  // namespace engine::lua
