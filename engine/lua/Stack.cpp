#include "engine/lua/Stack.h"

namespace engine::lua::detail {

std::string Expected(lua_State* L, int index, const char* kind) {
  const char* got = lua_type(L, index) == LUA_TNONE ? "no value" : luaL_typename(L, index);
  if (Holder* h = ToHolder(L, index)) {
    return std::string(kind) + " expected, got " + h->Type()->DisplayName();
  }
  return std::string(kind) + " expected, got " + got;
}

void ThrowType(lua_State* L, int index, const char* kind) { throw TypeError(index, Expected(L, index, kind)); }

void EnsureStack(lua_State* L, int n) {
  if (!lua_checkstack(L, n)) throw LuaError("Lua stack overflow: no room for " + std::to_string(n) + " more values");
}

int GetTable(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

int SetTable(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

}  // namespace engine::lua::detail
