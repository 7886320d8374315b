#include "net/proto/ProtoExports.h"

#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "net/proto/IProtoMgr.h"
#include "net/proto/ProtoParser.h"
#include "boot/resources/ResourceMgr.h"

namespace KXW {

void ExportProto() {
  using M = KXW::ProtoMgr;
  engine::lua::Class<M>("KXW.ProtoMgr")
      .Static("Init", &M::Init)
      .Static("GetMsgidDef", &M::GetMsgidDef)
      .Static("GetEnumDef", &M::GetEnumDef)
      .Static("SetDecodeMT", &M::SetDecodeMT);
}

namespace {
// Protocol texts come from the resource manager, and scripts see the facade.
engine::StartupHook gProtoExports(engine::StartupPhase::BeforeFirstScene, "KXW.ProtoMgr", [] {
  Google::Protobuf::ProtoParser::SetTextLoader([](const std::string& path) { return ResourceMgr::LoadText(path); });
  engine::lua::AddExports(&ExportProto);
});
}  // namespace

}  // namespace KXW
