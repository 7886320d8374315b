#pragma once
// A chat message as the game sees it: a plain value, copied when passed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace KXW::Chat {

enum class MsgType : int32_t { Invalid = 0, PeerToPeer = 1, PeerToGroup = 2, Error = 3 };

class Payload;

struct ChatMessage {
  static constexpr const char* SystemSender = "platform@localhost";

  std::string id;
  std::string from;
  std::string to;
  std::shared_ptr<Payload> payload;
  MsgType messageType = MsgType::Invalid;
  int64_t timeStamp = 0;
  std::optional<std::string> historyId;

  bool isSystem() const { return from == SystemSender; }
};

}  // namespace KXW::Chat
