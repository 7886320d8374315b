#pragma once
// The thin front of the chat engine that the script facade creates once.
#include <cstdint>
#include <memory>
#include <string>

#include "chat/ChatImplement.h"

namespace KXW::Chat {

class ChatClient {
 public:
  ChatClient(std::shared_ptr<IChatClientHandler> handler, const std::string& savePath, bool enableChatInternalLog,
             bool autoReconnect);

  void Login(const ChatImplement::Text& userID, const ChatImplement::Text& password,
             const ChatImplement::Text& serverUrl, int32_t serverPort);
  void Update();
  void SetInternalLogEnable(bool enable);
  bool IsOnline() const;
};

}  // namespace KXW::Chat
