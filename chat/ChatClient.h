/*
 * Declares a class without data members for logging in, sending, rooms, history and the session
 * list. Results other than return values come back through the handler given to the constructor,
 * so the owner has to keep calling Update.
 */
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

  // Returns the message's id; the message later given to the handler on completion or failure
  // carries the same id, so the two can be matched.
  std::string SendMessage(const Text& to, MsgType messageType, const std::shared_ptr<PayloadValueBase>& payloadValue,
                          const Text& meta);
  ChatMessage CreateChatMessage(const Text& messageID, const Text& from, const Text& to,
                                const std::shared_ptr<Payload>& payload, MsgType messageType, int64_t timeStamp,
                                const Text& historyId);
  void EnterMucRoom(const std::string& roomID, const Text& password);
  void LeaveMucRoom(const std::string& roomID);
  void GetMucRoomMember(const std::string& roomID);
  void GetHistoryMessageByTimeStamp(const std::string& with, int64_t timeStamp, bool afterTimeStamp, int32_t count);
  // The caller does not own the table and has to check for null.
  ChatImplement::SessionTable* GetSessionList();
  void UpdateMetaInSessionInfo(const ChatImplement::MetaMap& sessionsToUpdate);
  void ClearLatestMessageInSession(const ChatImplement::IdList& sessionIDs);
  void DeleteSession(const ChatImplement::IdList& sessionIDs);
};

}  // namespace KXW::Chat
