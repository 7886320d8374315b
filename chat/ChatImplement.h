#pragma once
// The chat engine's state and operations: login and connection, the per-frame
// pump, the receive entry and the registry of pending request callbacks.
// Main thread, except where said.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gloox/tag.h>

#include "chat/ChatMessage.h"
#include "chat/IChatClientHandler.h"
#include "chat/MucExtensions.h"
#include "chat/SessionInfo.h"
#include "chat/XmppClient.h"
#include "engine/collections/Dictionary.h"

namespace KXW::Chat {

enum class CallbackName : int32_t {
  OnEnterMucRoom = 1,
  OnGetHistoryMessage = 2,
  OnLeaveMucRoom = 3,
  OnGetMucRoomMember = 4,
  OnChangeMucRoomTitle = 5,
};

enum class MsgBodyType : int32_t { Invalid = -1, Text = 0, Audio = 1, Picture = 2, Video = 3 };

// One value handed to a pending callback: nothing, a text, a flag or a stanza.
using StanzaValue = std::variant<std::monostate, std::string, bool, const gloox::Tag*>;
using StanzaCallback = std::function<void(const std::vector<StanzaValue>&)>;

class ChatImplement {
 public:
  using Text = std::optional<std::string>;  // scripts may pass nil
  using SessionTable = engine::Dictionary<std::string, std::shared_ptr<SessionInfo>>;
  using IdList = std::optional<std::vector<std::string>>;
  using MetaMap = std::optional<std::map<std::string, std::string>>;

  static constexpr const char* LoginFailedText = "连接至聊天服失败!!!";

  static void Init(std::shared_ptr<IChatClientHandler> handler, const std::string& savePath,
                   bool enableChatInternalLog, bool autoReconnect);
  static void SetChatClientHandler(std::shared_ptr<IChatClientHandler> handler, bool enableChatInternalLog);

  static void Login(const Text& userID, const Text& password, const Text& serverUrl, int32_t serverPort);
  // Any thread: one connection attempt on the current client, reported through OnLogin.
  static void Connect();
  static void Update();
  static void Disconnect();

  static void OnReceiveStanza(const gloox::Tag& element);
  static void CheckIfNeedResendPresence(const gloox::Tag& presence);
  static void InvokeStanzaCallbacks(const gloox::Tag& element);
  static void RegisterStanzaCallback(const std::string& id, CallbackName name, StanzaCallback callback);
  static size_t PendingCallbackCount();

  static void DiscoverInfomation(const Text& entityID, const std::string& node, int timeout);
  static void DiscoverItem(const Text& entityID, const std::string& node, int timeout);
  static int ToInternalMsgBodyType(MsgBodyType type);

  static std::string GetBareID(const std::string& jid);
  static std::string NewStanzaID() { return XmppClient::NewId(); }

  // The current client (any thread); null before the first good login.
  static std::shared_ptr<XmppClient> Client();
  static const std::string& SavePath();

  static void OnLoginSuccess();
  static void OnLoginFail();

  // Messages.
  static std::string SendMessage(const Text& to, MsgType messageType,
                                 const std::shared_ptr<PayloadValueBase>& payloadValue, const Text& meta);
  static ChatMessage CreateChatMessage(const Text& messageID, const Text& from, const Text& to,
                                       const std::shared_ptr<Payload>& payload, MsgType messageType,
                                       int64_t timeStamp, const Text& historyId);
  static MsgType ConvertMessageType(const std::string& xmppType);
  static void OnReceiveMessage(const gloox::Tag& message);
  // True when the message is consumed here (no body and no archive result).
  static bool CheckAndHandleCommandMessage(const gloox::Tag& message);
  static bool IsHistoryMessage(const gloox::Tag& message);
  static ChatMessage OnReceiveNewMessage(const gloox::Tag& message, bool& valid);
  static void OnUpdateRoomTitle(const std::string& roomID, const std::string& title);
  static const std::map<std::string, std::string>& RoomTitles();

  // Rooms and history.
  static void EnterMucRoom(const std::string& roomID, const Text& password, bool autoReEnter);
  static void LeaveMucRoom(const std::string& roomID);
  static void GetMucRoomMember(const std::string& roomID);
  // The member list's answer: the members, or the error's condition.
  static void OnGetMucRoomMember(const gloox::Tag& answer);
  static void ChangeMucRoomTitle(const std::string& roomID, const std::string& title);
  static void ChangeRoleOfMucRoomMember(const std::string& roomID, const std::string& memberNickName, MucRole role);
  // By time (ticks, UTC) or by archive id.
  static void GetHistoryMessage(const std::string& with, int64_t timeStamp, bool afterTimeStamp, int32_t count);
  static void GetHistoryMessage(const std::string& with, const std::string& messageID, bool afterThisMessage,
                                int32_t count);
  static std::string NextQueryID();
  // Registers the completion of history query queryID about `with` under a fresh
  // stanza id, which it answers; results are taken only while it is open.
  static std::string RegisterHistoryQuery(const std::string& queryID, const std::string& with);
  static void OnReceiveHistoryMessage(const gloox::Tag& message);
  static void OnGetHistoryMessageOver(const gloox::Tag* answer, const std::string& queryID, const std::string& with);
  static std::string GetSelfNickNameInMucRoom();
  static const std::map<std::string, Text>& RoomPasswords();
  // An error's defined condition as one word: "item-not-found" gives "ItemNotFound".
  static std::string ConditionName(const gloox::Tag& stanza);
  // How long a request waits for its answer before its callback (and what it collected) is dropped.
  static inline std::atomic<int64_t> StanzaCallbackTimeoutMs{60000};

  // Sessions: the table of the current login (null before the first), kept in the session list file.
  static SessionTable* GetSessionList();
  static void InitSessionList(const std::string& userName);
  static void UpdateSessionList(const ChatMessage& message);
  static void UpdateSessionList(const Text& roomID);
  static void UpdateMetaInSessionInfo(const MetaMap& sessionsToUpdate);
  static void ClearLatestMessageInSession(const IdList& sessionIDs);
  static void DeleteSession(const IdList& sessionIDs);
  static const std::string& SessionFilePath();
  // Waits for the session file's pending writes and the replay, then merges the replay.
  static void FlushSessionFileForTests();

  // For tests: back to the state before Init, the client closed.
  static void ResetForTests();
};

}  // namespace KXW::Chat
