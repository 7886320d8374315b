/*
 * Passes calls on to the static chat engine, while the log switch goes to Logger and the online
 * state comes from ConnectionMgr. The object keeps no data of its own: the constructor sets up
 * shared state, so a second client would set up the same engine again. Build it before Login, and
 * keep calling Update, which runs the engine's main-thread work.
 */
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

// The id comes back even when nothing was sent, for example before a login or with a null payload
// value.
std::string ChatClient::SendMessage(const Text& to, MsgType messageType,
                                    const std::shared_ptr<PayloadValueBase>& payloadValue, const Text& meta) {
  return ChatImplement::SendMessage(to, messageType, payloadValue, meta);
}

ChatMessage ChatClient::CreateChatMessage(const Text& messageID, const Text& from, const Text& to,
                                          const std::shared_ptr<Payload>& payload, MsgType messageType,
                                          int64_t timeStamp, const Text& historyId) {
  return ChatImplement::CreateChatMessage(messageID, from, to, payload, messageType, timeStamp, historyId);
}

void ChatClient::EnterMucRoom(const std::string& roomID, const Text& password) {
  // false marks an enter asked for by the game: the password is remembered and the answer goes to
  // OnEnterMucRoom, not OnReEnterMucRoom.
  ChatImplement::EnterMucRoom(roomID, password, false);
}

void ChatClient::LeaveMucRoom(const std::string& roomID) { ChatImplement::LeaveMucRoom(roomID); }

void ChatClient::GetMucRoomMember(const std::string& roomID) { ChatImplement::GetMucRoomMember(roomID); }

void ChatClient::GetHistoryMessageByTimeStamp(const std::string& with, int64_t timeStamp, bool afterTimeStamp,
                                              int32_t count) {
  ChatImplement::GetHistoryMessage(with, timeStamp, afterTimeStamp, count);
}

// Null until a login; the engine owns the table and replaces it at the next login, so the pointer
// must not be kept.
ChatImplement::SessionTable* ChatClient::GetSessionList() { return ChatImplement::GetSessionList(); }

void ChatClient::UpdateMetaInSessionInfo(const ChatImplement::MetaMap& sessionsToUpdate) {
  ChatImplement::UpdateMetaInSessionInfo(sessionsToUpdate);
}

void ChatClient::ClearLatestMessageInSession(const ChatImplement::IdList& sessionIDs) {
  ChatImplement::ClearLatestMessageInSession(sessionIDs);
}

void ChatClient::DeleteSession(const ChatImplement::IdList& sessionIDs) { ChatImplement::DeleteSession(sessionIDs); }

}  // namespace KXW::Chat
