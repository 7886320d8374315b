/*
 * Starts the protocol and message layers and keeps the connectors by name. The map shares
 * ownership with whoever asked for a connector, so taking one out of the map does not by itself
 * end its connection; the destroy calls disconnect it first.
 */
#include "net/connector/NetMgr.h"

#include "core/log/D.h"
#include "engine/lua/Class.h"
#include "net/connector/NetMsgMgr.h"
#include "net/proto/IProtoMgr.h"

namespace KXW {

void NetMgr::Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos) {
  ProtoMgr::Init(folder, msgid, protos);
  NetMsgMgr::Init();
}

void NetMgr::FixedUpdate() { NetMsgMgr::FixedUpdate(); }

std::shared_ptr<NetConnector> NetMgr::CreateConnector(const std::string& name) {
  if (mConnectorMap.count(name)) {
    D::Warning("已存在同名的 NetConnector ({0}).", name);
    // Overwriting the map entry alone would leave the old connector connected for as long as
    // anyone else held it.
    DestroyConnector(name);
  }
  auto connector = NetConnector::Create(name);
  mConnectorMap[name] = connector;
  return connector;
}

void NetMgr::DestroyConnector(const std::string& name) {
  auto it = mConnectorMap.find(name);
  if (it == mConnectorMap.end()) return;
  // The copy keeps the connector alive through the disconnect, and the erase goes by name, so
  // nothing rests on the iterator still being valid after that call.
  auto connector = it->second;
  connector->DisconnectFromServer();
  mConnectorMap.erase(name);
}

void NetMgr::DestroyConnectorAll() {
  // Walks a copy, so a change to the map during a disconnect cannot upset the loop.
  auto connectors = mConnectorMap;
  for (auto& [name, connector] : connectors) connector->DisconnectFromServer();
  mConnectorMap.clear();
}

std::shared_ptr<NetConnector> NetMgr::GetConnector(const std::string& name) {
  auto it = mConnectorMap.find(name);
  return it == mConnectorMap.end() ? nullptr : it->second;
}

void NetMgr::ResetForTests() { mConnectorMap.clear(); }

}  // namespace KXW
