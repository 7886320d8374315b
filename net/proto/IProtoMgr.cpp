#include "net/proto/IProtoMgr.h"

#include <unordered_map>

namespace {

std::unique_ptr<IProtoMgr>& Slot() {
  static std::unique_ptr<IProtoMgr> mgr;
  return mgr;
}

std::unordered_map<std::string, lua_CFunction>& Replacements() {
  static std::unordered_map<std::string, lua_CFunction> r;
  return r;
}

int RunReplaceable(const char* operationId, lua_State* L) {
  if (lua_CFunction f = KXW::ProtoPatchSeam::FindReplacement(operationId)) return f(L);
  return 0;
}

}  // namespace

IProtoMgr* IProtoMgr::Mgr() { return Slot().get(); }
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

int ProtoMgr::DecodeToLua(lua_State* L) { return RunReplaceable(ProtoPatchSeam::kDecodeToLua, L); }
int ProtoMgr::EncodeFromLua(lua_State* L) { return RunReplaceable(ProtoPatchSeam::kEncodeFromLua, L); }
int ProtoMgr::EncodeFromLuaRaw(lua_State* L) { return RunReplaceable(ProtoPatchSeam::kEncodeFromLuaRaw, L); }

namespace ProtoPatchSeam {
void SetReplacement(const std::string& operationId, lua_CFunction replacement) {
  if (replacement) Replacements()[operationId] = replacement;
  else Replacements().erase(operationId);
}
lua_CFunction FindReplacement(const std::string& operationId) {
  auto it = Replacements().find(operationId);
  return it == Replacements().end() ? nullptr : it->second;
}
void ResetForTests() { Replacements().clear(); }
}  // namespace ProtoPatchSeam

}  // namespace KXW
