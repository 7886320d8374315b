/*
 * Shared helpers behind the stack conversions: they turn a mismatch into a TypeError carrying the
 * stack index, read integers without loss, and offer table access as C functions.
 */
#include "engine/lua/Stack.h"

#include <cmath>

namespace engine::lua::detail {

std::string Expected(lua_State* L, int index, const char* kind) {
  const char* got = lua_type(L, index) == LUA_TNONE ? "no value" : luaL_typename(L, index);
  if (Holder* h = ToHolder(L, index)) {
    return std::string(kind) + " expected, got " + h->Type()->DisplayName();
  }
  return std::string(kind) + " expected, got " + got;
}

void ThrowType(lua_State* L, int index, const char* kind) { throw TypeError(index, Expected(L, index, kind)); }

lua_Integer ToInteger(lua_State* L, int index) {
  if (lua_isinteger(L, index)) return lua_tointeger(L, index);
  // Callers must know the value is a number, because lua_tonumber gives 0 for what it cannot
  // convert. NaN fails both comparisons below, and testing the range first keeps the cast defined.
  const lua_Number d = lua_tonumber(L, index);
  // The upper bound is exclusive: 2^63 itself is out of range.
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::floor(d) == d) {
    return static_cast<lua_Integer>(d);
  }
  throw TypeError(index, "number has no integer representation");
}

void ThrowOutOfRange(int index, lua_Integer value, std::string_view range) {
  throw TypeError(index, "value " + std::to_string(value) + " out of range " + std::string(range));
}

void EnsureStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n)) throw LuaError("Lua stack overflow: no room for " + std::to_string(n) + " more values");
}

// Expects the table in slot 1 and the key on top, which the value replaces.
int GetTable(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

int SetTable(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

}  // namespace engine::lua::detail
