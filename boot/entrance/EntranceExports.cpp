#include "boot/entrance/EntranceExports.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "boot/entrance/Entrance.h"
#include "engine/lua/Class.h"

namespace KXW {
namespace {

// Entrance.OnEntrance("+", f) adds f, Entrance.OnEntrance("-", f) removes it
// again: a script function is known by its identity.
void ChangeOnEntrance(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TFUNCTION)
    throw std::invalid_argument("Entrance.OnEntrance: expects \"+\" or \"-\" and a function");
  const std::string op = lua_tostring(L, 1);
  const engine::EventKey key{lua_topointer(L, 2), 0};
  if (op == "+") {
    auto fn = engine::lua::Stack<engine::lua::LuaFunction>::Get(L, 2);
    Entrance::OnEntrance.Add(key, [fn](bool ok) { fn.Call(ok); });
  } else if (op == "-") {
    Entrance::OnEntrance.Remove(key);
  } else {
    throw std::invalid_argument("Entrance.OnEntrance: \"" + op + "\" is neither \"+\" nor \"-\"");
  }
}

}  // namespace

void ExportEntrance() {
  static std::once_flag once;
  std::call_once(once, [] {
    using engine::lua::Class;
    using T = Entrance;
    Class<T>("KXW.Entrance")
        .Static("GetEntranceInfo", &T::GetEntranceInfo)
        .Static("SetEntranceInfo", &T::SetEntranceInfo)
        .Static("EntranceReq",
                [] { return std::shared_ptr<engine::Yieldable>(std::make_shared<engine::Routine>(T::EntranceReq())); })
        .Static("GetCachedAMFPath", &T::GetCachedAMFPath)
        .Static("SaveResVersion", &T::SaveResVersion)
        .Static("SaveAssetBundleInfo",
                [](const std::string& bytes) {
                  T::SaveAssetBundleInfo(
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
                })
        .Static("SaveAssetBundleHash",
                [](const std::string& text) {
                  auto hash = engine::Hash128::TryParse(text);
                  if (!hash) throw std::invalid_argument("Entrance.SaveAssetBundleHash: not a 128-bit hash: " + text);
                  T::SaveAssetBundleHash(*hash);
                })
        .Static("GetAssetBundleHash", &T::GetAssetBundleHash)
        .StaticProperty("EntranceAzoUrl", &T::EntranceAzoUrl, &T::SetEntranceAzoUrl)
        .Static("OnEntrance", &ChangeOnEntrance);
  });
}

}  // namespace KXW
