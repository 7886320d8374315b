
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/log/D.h"
#include "engine/lua/Class.h"

namespace KXW::Debugger {
namespace {

// A script value as the facade sees it. Only the stack is read: no metamethod
// runs, so no Lua error can jump over the C++ frames of the call.
engine::text::FormatArg ArgAt(lua_State* L, int i) {
  switch (lua_type(L, i)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return engine::text::FormatArg(lua_toboolean(L, i) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, i)) return engine::text::FormatArg(static_cast<int64_t>(lua_tointeger(L, i)));
      return engine::text::FormatArg(static_cast<double>(lua_tonumber(L, i)));
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      return engine::text::FormatArg(std::string(s, n));
    }
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s: %p", luaL_typename(L, i), lua_topointer(L, i));
      return engine::text::FormatArg(std::string(buf));
    }
  }
}

D::Values ValuesFrom(lua_State* L, int first) {
  D::Values values;
  for (int i = first, top = lua_gettop(L); i <= top; ++i) values.push_back(ArgAt(L, i));
  return values;
}

// Log, Warning, Error, BattleReport: (msg, ...). The gate comes first, so a
// closed one neither formats nor minds an absent message.
template <void (*Call)(std::string_view, const D::Values&)>
auto Logging(const char* name, std::atomic<bool>& gate) {
  return [name, &gate](lua_State* L) {
    if (!gate.load(std::memory_order_relaxed)) return;
    if (lua_isnoneornil(L, 1)) throw std::invalid_argument(std::string("D.") + name + ": msg is nil");
    Call(ArgAt(L, 1).ToString(), ValuesFrom(L, 2));
  };
}

void ExportLog() {
  using engine::lua::Class;
  Class<D> d("D");
  for (auto entry : {std::pair{"EnableLog", &D::EnableLog}, std::pair{"EnableWarning", &D::EnableWarning},
                     std::pair{"EnableError", &D::EnableError}, std::pair{"ForceOpenLog", &D::ForceOpenLog}}) {
    auto* sw = entry.second;
    d.StaticProperty(entry.first, [sw] { return sw->load(); }, [sw](bool v) { *sw = v; });
  }
  // One signature each: the binder hands a single signature the whole
  // argument list, which the variadic calls read themselves.
  d.Static("Log", Logging<&D::Log>("Log", D::EnableLog))
      .Static("Warning", Logging<&D::Warning>("Warning", D::EnableWarning))
      .Static("Error", Logging<&D::Error>("Error", D::EnableError))
      .Static("BattleReport", Logging<&D::BattleReport>("BattleReport", D::EnableLog))
      .Static("Assert",
              [](lua_State* L) {
                if (!D::EnableError.load(std::memory_order_relaxed) || lua_toboolean(L, 1)) return;
                std::string msg = lua_isnoneornil(L, 2) ? std::string() : ArgAt(L, 2).ToString();
                D::Assert(false, msg, ValuesFrom(L, 3));
              })
      .Static("LogThreadID", &D::LogThreadID)
      .Static("SetLogLevel", &D::SetLogLevel)
      .Static("DrawRect",
              [](float ltx, float lty, float ltz, float lbx, float lby, float lbz, float rtx, float rty, float rtz,
                 float rbx, float rby, float rbz) {
                D::DrawRect({ltx, lty, ltz}, {lbx, lby, lbz}, {rtx, rty, rtz}, {rbx, rby, rbz});
              })
      .Static("Init", &D::Init)
      .Static("Update", &D::Update)
      .Static("Release", &D::Release)
      .Static("OnApplicationPause", &D::OnApplicationPause);
}
const engine::lua::Exports kLogExports(&ExportLog);
}  // namespace

}  // namespace KXW::Debugger
