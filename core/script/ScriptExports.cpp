
/*
 * Describes the engine waits and LuaHelper to Lua, so a script can build a wait, as in
 * WaitForSeconds.New(1), and pass it to YieldAndCallback.
 */
#include "core/script/LuaHelper.h"
#include "engine/lua/Class.h"

namespace KXW {

namespace {
void ExportCoreScriptTypes() {
  using engine::lua::Class;
  // Has no factory of its own; scripts create waits through the derived classes below.
  Class<engine::Yieldable>("Yieldable");
  Class<engine::WaitForSeconds>("WaitForSeconds")
      .Base<engine::Yieldable>()
      .Factory([](float seconds) { return std::make_shared<engine::WaitForSeconds>(seconds); });
  Class<engine::WaitForEndOfFrame>("WaitForEndOfFrame")
      .Base<engine::Yieldable>()
      .Factory([] { return std::make_shared<engine::WaitForEndOfFrame>(); });
  Class<LuaHelper>("LuaHelper")
      .Static("YieldAndCallback", &LuaHelper::YieldAndCallback)
      .Static("IsNull", &LuaHelper::IsNull)
      .Constant("S_ENGINE_EDITOR", LuaHelper::S_ENGINE_EDITOR)
      .Constant("S_ENGINE_STANDALONE", LuaHelper::S_ENGINE_STANDALONE)
      .Constant("S_ENGINE_ANDROID", LuaHelper::S_ENGINE_ANDROID)
      .Constant("S_ENGINE_IPHONE", LuaHelper::S_ENGINE_IPHONE);
}
// Constructing this object hands over the exporter, so no explicit call is needed here.
const engine::lua::Exports kScriptExports(&ExportCoreScriptTypes);
}  // namespace

}  // namespace KXW
