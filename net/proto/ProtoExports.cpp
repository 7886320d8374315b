#include "net/proto/ProtoExports.h"

#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "net/proto/IProtoMgr.h"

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
engine::StartupHook gProtoExports(engine::StartupPhase::BeforeFirstScene, "KXW.ProtoMgr exports",
                                  [] { engine::lua::AddExports(&ExportProto); });
}  // namespace

}  // namespace KXW
