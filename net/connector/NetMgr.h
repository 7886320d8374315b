#pragma once
// Start-up of the protocol layer, the per-step drain of the receive queue and
// the registry of named connectors (main thread only).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/connector/NetConnector.h"

namespace KXW {

class NetMgr {
 public:
  static void Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos);
  // Once per physics step, main thread.
  static void FixedUpdate();

  // A name in use: warned, and the old connector is disconnected and replaced.
  static std::shared_ptr<NetConnector> CreateConnector(const std::string& name);
  static void DestroyConnector(const std::string& name);
  static void DestroyConnectorAll();
  static std::shared_ptr<NetConnector> GetConnector(const std::string& name);

  static void ResetForTests();

 private:
  static inline std::map<std::string, std::shared_ptr<NetConnector>> mConnectorMap;
};

}  // namespace KXW
