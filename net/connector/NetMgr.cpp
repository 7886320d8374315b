#include "net/connector/NetMgr.h"

#include "net/connector/NetMsgMgr.h"
#include "net/proto/IProtoMgr.h"

namespace KXW {

void NetMgr::Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos) {
  ProtoMgr::Init(folder, msgid, protos);
  NetMsgMgr::Init();
}

void NetMgr::FixedUpdate() { NetMsgMgr::FixedUpdate(); }

}  // namespace KXW
