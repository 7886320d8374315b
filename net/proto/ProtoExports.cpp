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
// Every environment sees the facade, and protocol texts come from the resource manager.
[[maybe_unused]] const bool gExported = (engine::lua::AddExports(&ExportProto), true);
engine::StartupHook gTexts(engine::StartupPhase::BeforeFirstScene, "KXW.ProtoMgr texts", [] {
  Google::Protobuf::ProtoParser::SetTextLoader([](const std::string& path) { return ResourceMgr::LoadText(path); });
});
}  // namespace

}  // namespace KXW
