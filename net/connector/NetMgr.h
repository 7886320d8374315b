#pragma once
// Start-up of the protocol layer and the per-step drain of the receive queue.
#include <string>
#include <vector>

namespace KXW {

class NetMgr {
 public:
  static void Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos);
  // Once per physics step, main thread.
  static void FixedUpdate();
};

}  // namespace KXW
