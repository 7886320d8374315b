/*
 * Walks a dotted path from the globals table one part at a time, keeping a single value on the
 * stack: the one reached so far.
 */
#include "engine/lua/GlobalPath.h"

namespace engine::lua::detail {

void PushGlobalPath(lua_State* L, std::string_view path, PathWalk walk, bool toParent) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    const bool last = dot == std::string_view::npos;
    // The parent goes back unchecked, so a caller that needs a table must test for one.
    if (last && toParent) return;
    if (last) dot = path.size();
    const int t = lua_type(L, -1);
    if (t != LUA_TTABLE && !(walk == PathWalk::Read && t == LUA_TUSERDATA)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    const std::string_view part = path.substr(start, dot - start);
    lua_pushlstring(L, part.data(), part.size());
    const int got = walk == PathWalk::MakeRaw ? lua_rawget(L, -2) : lua_gettable(L, -2);
    if (got == LUA_TNIL && walk != PathWalk::Read) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      if (walk == PathWalk::MakeRaw) lua_rawset(L, -4);
      else lua_settable(L, -4);
    }
    // Drops the table just indexed: for "a.b" the slot holds the globals, then a, then b.
    lua_remove(L, -2);
    if (last) return;
    start = dot + 1;
  }
}

}  // namespace engine::lua::detail
