/*
 * Passes calls from scripts to the one ChatClient held by the singleton and carries the client's
 * events back to them. Init builds the handler and the client; forwarding calls then go through
 * Need, which throws while there is no client, whereas Update and SetInternalLogEnable quietly do
 * nothing in that state. In the other direction, each ChatClientHandler method gives its arguments
 * to Call, which runs the function held in the matching slot. The slots are static, so they can be
 * filled before Init and are not emptied when the instance goes away.
 */
#include "chat/SDKChat.h"

#include <stdexcept>

#include "engine/text/DateTime.h"

namespace KXW::Chat {

// Only the first call counts: after Init("/tmp/first", false), a call of Init("/tmp/second", true)
// returns at the guard, and both its path and its log switch are ignored.
void SDKChat::Init(const std::string& savePath, bool enableChatInternalLog) {
  SDKChat& self = Instance();
  if (self.mChatClientInited) return;
  self.mChatClientInited = true;
  // Built before the client, whose constructor takes it.
  self.mChatClientHandler = std::make_shared<ChatClientHandler>();
  self.mChatClient = std::make_unique<ChatClient>(self.mChatClientHandler, savePath, enableChatInternalLog, true);
}

// Tests the pointer rather than the flag, since the pointer is what gets dereferenced. The
// singleton keeps ownership, so use the reference within the call and do not store it.
ChatClient& SDKChat::Need() {
  SDKChat& self = Instance();
  if (!self.mChatClient) throw std::runtime_error("SDKChat.Init has not been called");
  return *self.mChatClient;
}

// Without a client the value is dropped, not remembered for a later Init, which passes its own
// switch.
void SDKChat::SetInternalLogEnable(bool enable) {
  if (Instance().mChatClient) Instance().mChatClient->SetInternalLogEnable(enable);
}

// Returns no result; the outcome comes back as an OnLogin event.
void SDKChat::Login(const ChatImplement::Text& userID, const ChatImplement::Text& password,
                    const ChatImplement::Text& serverUrl, int32_t serverPort) {
  Need().Login(userID, password, serverUrl, serverPort);
}

bool SDKChat::IsOnline() { return Need().IsOnline(); }

// A main loop may call this before Init. Events queued for the main thread reach the scripts from
// here, so they wait for as long as it is not called.
void SDKChat::Update() {
  if (Instance().mChatClient) Instance().mChatClient->Update();
}

void SDKChat::SendMessage(const Text& to, MsgType messageType, const std::shared_ptr<PayloadValueBase>& payloadvalue,
                          const Text& meta) {
  Need().SendMessage(to, messageType, payloadvalue, meta);
}

// Need is called just for its exception: the helper is given no client, yet building a payload
// before Init fails like the forwarding operations. The four creators below do the same.
std::shared_ptr<TextPayloadVal> SDKChat::CreateTextPayloadValue(const Text& content, const TextMap& contentTranslated) {
  Need();
  return PayloadHelper::CreateTextPayloadValue(content, contentTranslated);
}

std::shared_ptr<ImagePayloadVal> SDKChat::CreateImagePayloadValue(const Text& mediaUrl, const Text& title,
                                                                  const TextMap& titleTranslated) {
  Need();
  return PayloadHelper::CreateImagePayloadValue(mediaUrl, title, titleTranslated);
}

std::shared_ptr<AudioPayloadVal> SDKChat::CreateAudioPayloadValue(const Text& mediaUrl,
                                                                  const TextMap& mediaUrlTranslated,
                                                                  const Text& content,
                                                                  const TextMap& contentTranslated) {
  Need();
  return PayloadHelper::CreateAudioPayloadValue(mediaUrl, mediaUrlTranslated, content, contentTranslated);
}

std::shared_ptr<VideoPayloadVal> SDKChat::CreateVideoPayloadValue(const Text& mediaUrl) {
  Need();
  return PayloadHelper::CreateVideoPayloadValue(mediaUrl);
}

std::shared_ptr<UserDefinedPayloadVal> SDKChat::CreateUserDefinedPayloadValue(const Text& data) {
  Need();
  return PayloadHelper::CreateUserDefinedPayloadValue(data);
}

void SDKChat::EnterMucRoom(const std::string& roomID, const Text& password) { Need().EnterMucRoom(roomID, password); }

void SDKChat::LeaveMucRoom(const std::string& roomID) { Need().LeaveMucRoom(roomID); }

void SDKChat::GetMucRoomMember(const std::string& roomID) { Need().GetMucRoomMember(roomID); }

void SDKChat::GetHistoryMessageByTimeStamp(const std::string& with, int64_t timeStamp, bool afterTimeStamp,
                                           int32_t count) {
  // Fetched ahead of the range test, so before Init the caller gets the Init error even if the
  // time stamp is bad as well.
  ChatClient& client = Need();
  // Both ends are included: 0 and kMaxTicks pass, while -1 and kMaxTicks + 1 throw before the
  // client is called.
  if (timeStamp < 0 || timeStamp > engine::text::kMaxTicks)
    throw std::out_of_range("the time stamp " + std::to_string(timeStamp) + " is outside the date-time range");
  client.GetHistoryMessageByTimeStamp(with, timeStamp, afterTimeStamp, count);
}

// The map is built anew on each call and ordered by id. Adding or erasing entries in it leaves the
// client's table alone, but a change to a record is seen by both.
std::map<std::string, std::shared_ptr<SessionInfo>> SDKChat::GetSessionList() {
  std::map<std::string, std::shared_ptr<SessionInfo>> out;
  // A client without a table gives an empty map, not an error.
  if (auto* table = Need().GetSessionList())
    for (auto& [id, info] : *table) out[id] = info;
  return out;
}

void SDKChat::UpdateMetaInSessionInfo(const ChatImplement::MetaMap& sessionsToUpdate) {
  Need().UpdateMetaInSessionInfo(sessionsToUpdate);
}

void SDKChat::ClearLatestMessageInSession(const ChatImplement::IdList& sessionIDs) {
  Need().ClearLatestMessageInSession(sessionIDs);
}

void SDKChat::DeleteSession(const ChatImplement::IdList& sessionIDs) { Need().DeleteSession(sessionIDs); }

ChatMessage SDKChat::CreateChatMessage(const Text& messageID, const Text& from, const Text& to,
                                       const std::shared_ptr<Payload>& payload, MsgType messageType,
                                       int64_t timeStamp, const Text& historyId) {
  return Need().CreateChatMessage(messageID, from, to, payload, messageType, timeStamp, historyId);
}

// Set turns the null into an empty slot. A new slot needs its line here as well, or its function
// would stay registered after a reset.
void SDKChat::ClearCallbacks() {
  callback_OnLogin.Set(nullptr);
  callback_OnReLogin.Set(nullptr);
  callback_OnDisconnect.Set(nullptr);
  callback_OnSendMessageFailed.Set(nullptr);
  callback_OnSendMessageComplete.Set(nullptr);
  callback_OnReceiveMessage.Set(nullptr);
  callback_OnEnterMucRoom.Set(nullptr);
  callback_OnReEnterMucRoom.Set(nullptr);
  callback_OnLeaveMucRoom.Set(nullptr);
  callback_OnGetMucRoomMember.Set(nullptr);
  callback_OnHistoryMessage.Set(nullptr);
  callback_OnSessionUpdate.Set(nullptr);
  callback_OnSessionListUpdate.Set(nullptr);
}

// Cleaning the instance would not touch the static slots, so they are emptied separately. Doing it
// first means that an event raised while the client is being destroyed finds no function.
void SDKChat::ResetForTests() {
  ClearCallbacks();
  CleanInstance();
}

namespace {
// Loads the slot once and holds the result during the call; with one load for the test and another
// for the call, the slot could be cleared in between. The function runs on the thread that raises
// the event, and an empty slot drops the event.
template <class S, class... A>
void Call(const S& slot, const A&... args) {
  if (auto fn = slot.Get()) (*fn)(args...);
}
}  // namespace

// The error text stops here, because the OnLogin callback type takes only the flag. OnReLogin does
// the same.
void ChatClientHandler::OnLogin(bool success, const std::string&) { Call(SDKChat::callback_OnLogin, success); }
void ChatClientHandler::OnReLogin(bool success, const std::string&) { Call(SDKChat::callback_OnReLogin, success); }
void ChatClientHandler::OnDisconnect() { Call(SDKChat::callback_OnDisconnect); }
void ChatClientHandler::OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) {
  Call(SDKChat::callback_OnSendMessageFailed, message, errorMsg);
}
void ChatClientHandler::OnSendMessageComplete(const ChatMessage& message) {
  Call(SDKChat::callback_OnSendMessageComplete, message);
}
void ChatClientHandler::OnReceiveMessage(const ChatMessage& message) {
  Call(SDKChat::callback_OnReceiveMessage, message);
}
void ChatClientHandler::OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
  Call(SDKChat::callback_OnEnterMucRoom, roomID, success, errorMsg);
}
void ChatClientHandler::OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
  Call(SDKChat::callback_OnReEnterMucRoom, roomID, success, errorMsg);
}
void ChatClientHandler::OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) {
  Call(SDKChat::callback_OnLeaveMucRoom, roomID, success, errorMsg);
}
// The list goes on by const reference, so a callback that keeps it after returning has to copy it.
void ChatClientHandler::OnGetMucRoomMember(const std::string& roomID, const std::vector<MucRoomMemberInfo>& memberInfo,
                                           bool success, const std::string& errorMsg) {
  Call(SDKChat::callback_OnGetMucRoomMember, roomID, memberInfo, success, errorMsg);
}
void ChatClientHandler::OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList,
                                         bool success, const std::string& errorMsg) {
  Call(SDKChat::callback_OnHistoryMessage, with, messageList, success, errorMsg);
}
void ChatClientHandler::OnSessionUpdate(const std::vector<std::string>& sessionIDs) {
  Call(SDKChat::callback_OnSessionUpdate, sessionIDs);
}
// Brings no ids; a callback that needs the new state calls GetSessionList.
void ChatClientHandler::OnSessionListUpdate() { Call(SDKChat::callback_OnSessionListUpdate); }

}  // namespace KXW::Chat
