/*
 * Declares the callbacks through which the chat reports logins, messages, rooms, history and
 * sessions. GlobalValues::Raise calls the receiver directly, so a callback runs on the thread that
 * raised it and holds that thread until it returns. Raise keeps a shared_ptr during the call, so
 * the receiver stays alive even when another is registered meanwhile.
 */
#pragma once
// What the chat tells the game. Raisers call the receiver held in GlobalValues
// and skip the call while none is registered.
#include <string>
#include <vector>

#include "chat/ChatMessage.h"
#include "chat/MucRoomMemberInfo.h"

namespace KXW::Chat {

class IChatClientHandler {
 public:
  // Lets a delete through the interface run the implementer's own destructor.
  virtual ~IChatClientHandler() = default;
  virtual void OnLogin(bool success, const std::string& errorMsg) = 0;
  virtual void OnReLogin(bool success, const std::string& errorMsg) = 0;
  virtual void OnDisconnect() = 0;
  virtual void OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) = 0;
  virtual void OnSendMessageComplete(const ChatMessage& message) = 0;
  virtual void OnReceiveMessage(const ChatMessage& message) = 0;
  virtual void OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) = 0;
  virtual void OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) = 0;
  virtual void OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) = 0;
  virtual void OnGetMucRoomMember(const std::string& roomID, const std::vector<MucRoomMemberInfo>& memberInfo,
                                  bool success, const std::string& errorMsg) = 0;
  // messageList is a reference: copy what must outlast the call.
  virtual void OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList, bool success,
                                const std::string& errorMsg) = 0;
  virtual void OnSessionUpdate(const std::vector<std::string>& sessionIDs) = 0;
  virtual void OnSessionListUpdate() = 0;
};

}  // namespace KXW::Chat
