#pragma once
// The facades' "object" values (kit data, event senders, action user data) as
// they cross to scripts: nothing is nil, plain values are themselves, and a
// value that came from a script goes back as it came. Include it only in the
// platform's exports and their tests.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/lua/Conversions.h"

namespace engine::lua {

// Kit values of exported types (a received push message, for one): each
// pusher answers whether it pushed the value. Registered by the exports.
using AnyPusher = bool (*)(lua_State* L, const std::any& v);
inline std::vector<AnyPusher>& AnyPushers() {
  static std::vector<AnyPusher> pushers;
  return pushers;
}

template <>
struct Stack<std::any> {
  static bool PushRegistered(lua_State* L, const std::any& v) {
    for (AnyPusher p : AnyPushers())
      if (p(L, v)) return true;
    return false;
  }
  static int Push(lua_State* L, const std::any& v) {
    if (const auto* lv = std::any_cast<LuaValue>(&v)) {
      lv->Push(L);
    } else if (const auto* s = std::any_cast<std::string>(&v)) {
      lua_pushlstring(L, s->data(), s->size());
    } else if (const auto* b = std::any_cast<bool>(&v)) {
      lua_pushboolean(L, *b);
    } else if (const auto* i = std::any_cast<int32_t>(&v)) {
      lua_pushinteger(L, *i);
    } else if (const auto* l = std::any_cast<int64_t>(&v)) {
      lua_pushinteger(L, *l);
    } else if (const auto* d = std::any_cast<double>(&v)) {
      lua_pushnumber(L, *d);
    } else if (!PushRegistered(L, v)) {
      lua_pushnil(L);  // nothing, or a kit value scripts cannot hold
    }
    return 1;
  }
  static bool Check(lua_State*, int) { return true; }
  static std::any Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    return LuaValue::FromStack(L, i);
  }
};

}  // namespace engine::lua
