#include "chat/ChatClient.h"

#include "chat/ConnectionMgr.h"
#include "chat/Logger.h"

namespace KXW::Chat {

ChatClient::ChatClient(std::shared_ptr<IChatClientHandler> handler, const std::string& savePath,
                       bool enableChatInternalLog, bool autoReconnect) {
  ChatImplement::Init(std::move(handler), savePath, enableChatInternalLog, autoReconnect);
}

void ChatClient::Login(const ChatImplement::Text& userID, const ChatImplement::Text& password,
                       const ChatImplement::Text& serverUrl, int32_t serverPort) {
  ChatImplement::Login(userID, password, serverUrl, serverPort);
}

void ChatClient::Update() { ChatImplement::Update(); }

void ChatClient::SetInternalLogEnable(bool enable) { Logger::SetInternalLogEnable(enable); }

bool ChatClient::IsOnline() const { return ConnectionMgr::Instance().IsOnline(); }

}  // namespace KXW::Chat
