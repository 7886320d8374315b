

/*
 * Describes the protocol interface and its static manager facade to the Lua binder, through one
 * registration function that a namespace-scope object hands over during static initialisation.
 */
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "net/proto/IProtoMgr.h"
#include "net/proto/ProtoParser.h"

namespace KXW {

namespace {

// An entry that exists to be replaced: whatever the script passes, it returns nothing.
template <int (*Entry)(lua_State*)>
void Replaceable(engine::lua::Class<KXW::ProtoMgr>& type, const char* name) {
  using engine::lua::LuaValue;
  // The overloads differ only in accepting zero, one or two arguments; the LuaValue parameters
  // stay unnamed because Entry is handed L alone, and its int result is dropped.
  type.Static(name, [](lua_State* L) { Entry(L); })
      .Static(name, [](lua_State* L, LuaValue) { Entry(L); })
      .Static(name, [](lua_State* L, LuaValue, LuaValue) { Entry(L); });
}

void ExportProto() {
  engine::lua::Class<IProto>("IProto")
      .Method("Init", &IProto::Init)
      .Method("GetMsgidDef", &IProto::GetMsgidDef)
      .Method("GetEnumDef", &IProto::GetEnumDef)
      .Method("SetDecodeMT", &IProto::SetDecodeMT);

  using M = KXW::ProtoMgr;
  engine::lua::Class<M> facade("KXW.ProtoMgr");
  // The lambda defers M::Mgr() until the getter runs, so registration doesn't capture a manager.
  facade.StaticProperty("Mgr", [] { return M::Mgr(); })
      .Static("Init", &M::Init)
      .Static("GetMsgidDef", &M::GetMsgidDef)
      .Static("GetEnumDef", &M::GetEnumDef)
      .Static("SetDecodeMT", &M::SetDecodeMT);
  Replaceable<&M::DecodeToLua>(facade, "DecodeToLua");
  Replaceable<&M::EncodeFromLua>(facade, "EncodeFromLua");
  Replaceable<&M::EncodeFromLuaRaw>(facade, "EncodeFromLuaRaw");
}
const engine::lua::Exports kProtoExports(&ExportProto);
}  // namespace

}  // namespace KXW
