/*
 * Holds the one registered protocol manager and forwards the facade's calls to it, doing nothing
 * or returning no value while there is none. The three Lua entry points bypass the manager and go
 * to the patch registry by name.
 */
#include "net/proto/IProtoMgr.h"

#include "engine/patch/PatchRegistry.h"

namespace {

// Built on first use, so registration works even during the static initialisation of other
// translation units.
std::unique_ptr<IProtoMgr>& Slot() {
  static std::unique_ptr<IProtoMgr> mgr;
  return mgr;
}

int RunReplaceable(const char* operationId) {
  engine::patch::PatchRegistry::Run(operationId);
  // Zero tells Lua that the function returns no results.
  return 0;
}

}  // namespace

IProtoMgr* IProtoMgr::Mgr() { return Slot().get(); }
// Destroys the manager held before, so pointers from Mgr() must not be used after this call.
void IProtoMgr::SetMgr(std::unique_ptr<IProtoMgr> mgr) { Slot() = std::move(mgr); }
void IProtoMgr::ResetForTests() { Slot().reset(); }

namespace KXW {

IProto* ProtoMgr::Mgr() { return IProtoMgr::Mgr(); }

void ProtoMgr::Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos) {
  if (IProto* m = Mgr()) m->Init(folder, msgid, protos);
}

std::optional<ProtoMsgidDef> ProtoMgr::GetMsgidDef() {
  if (IProto* m = Mgr()) return m->GetMsgidDef();
  return std::nullopt;
}

std::optional<ProtoEnumDef> ProtoMgr::GetEnumDef() {
  if (IProto* m = Mgr()) return m->GetEnumDef();
  return std::nullopt;
}

void ProtoMgr::SetDecodeMT(bool isOutputMT) {
  if (IProto* m = Mgr()) m->SetDecodeMT(isOutputMT);
}

int ProtoMgr::DecodeToLua(lua_State*) { return RunReplaceable("KXW.ProtoMgr.DecodeToLua"); }
int ProtoMgr::EncodeFromLua(lua_State*) { return RunReplaceable("KXW.ProtoMgr.EncodeFromLua"); }
int ProtoMgr::EncodeFromLuaRaw(lua_State*) { return RunReplaceable("KXW.ProtoMgr.EncodeFromLuaRaw"); }

}  // namespace KXW
