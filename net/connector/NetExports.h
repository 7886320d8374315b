#pragma once

namespace KXW {

// The game link's script types: NetMgr, NetConnector, NetMsgData, NetMsgMgr, NetHttp, NetUtils.
void ExportNetConnector();

}  // namespace KXW
