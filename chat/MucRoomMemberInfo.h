/*
 * Holds one room member's details as plain data, where jid may be absent.
 */
#pragma once
#include <optional>
#include <string>

namespace KXW::Chat {

struct MucRoomMemberInfo {
  std::optional<std::string> jid;
  std::string nickname;
  std::string affiliation;
  std::string role;
};

}  // namespace KXW::Chat
