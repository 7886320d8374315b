/*
 * Joins a facade of static methods over a singleton with an event handler, and the two meet in
 * static slots. Registration writes a std::function into a slot; the handler, which Init creates
 * and gives to the client, reads that slot when its event is raised. The singleton holds just the
 * start flag, the handler and the client, so registering works before Init and is not undone by
 * it. Init must come before the operations that forward to the client, and Update must be called
 * repeatedly for queued events to arrive.
 */
#pragma once
// The scripts' chat: starts the chat client once, forwards to it, and hands the
// chat's events to one registered script function per event.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/ChatClient.h"
#include "chat/IChatClientHandler.h"
#include "core/dispatch/Singleton.h"

namespace KXW::Chat {

// Declared ahead because SDKChat holds a shared_ptr to it, which an incomplete type allows; the
// full class follows SDKChat.
class ChatClientHandler;

// The methods are static and fetch the instance themselves, so callers hold no object. The
// callback types follow the parameters of the handler's events, except that the two login types
// leave out the error text.
class SDKChat : public ::Singleton<SDKChat> {
 public:
  using OnLogin = std::function<void(bool)>;
  using OnReLogin = std::function<void(bool)>;
  using OnDisconnect = std::function<void()>;
  using OnSendMessageFailed = std::function<void(const ChatMessage&, const std::string&)>;
  using OnSendMessageComplete = std::function<void(const ChatMessage&)>;
  using OnReceiveMessage = std::function<void(const ChatMessage&)>;
  using OnEnterMucRoom = std::function<void(const std::string&, bool, const std::string&)>;
  using OnReEnterMucRoom = OnEnterMucRoom;
  using OnLeaveMucRoom = OnEnterMucRoom;
  using OnGetMucRoomMember =
      std::function<void(const std::string&, const std::vector<MucRoomMemberInfo>&, bool, const std::string&)>;
  using OnHistoryMessage =
      std::function<void(const std::string&, const std::vector<ChatMessage>&, bool, const std::string&)>;
  using OnSessionUpdate = std::function<void(const std::vector<std::string>&)>;
  using OnSessionListUpdate = std::function<void()>;

  // One slot per event: written on the main thread, read by the raising thread.
  template <class F>
  class Slot {
   public:
    // An empty function is stored as null, so readers need a single test for "nothing registered".
    // The new function is complete before the atomic store, so a reader on another thread gets
    // either the old one or the new one, never a half-written one.
    void Set(F f) { fn_.store(f ? std::make_shared<const F>(std::move(f)) : nullptr); }
    // Returns a counted reference: if Set replaces the function while it is running, the old one
    // lives until the caller lets go of it.
    std::shared_ptr<const F> Get() const { return fn_.load(); }

   private:
    // A plain shared_ptr written and read by different threads at once would be a data race. It
    // starts out null.
    std::atomic<std::shared_ptr<const F>> fn_;
  };

  // Inline lets these statics be defined in the header with one copy for the whole program. An
  // added slot also needs an InitCallback function and a line in ClearCallbacks.
  static inline Slot<OnLogin> callback_OnLogin;
  static inline Slot<OnReLogin> callback_OnReLogin;
  static inline Slot<OnDisconnect> callback_OnDisconnect;
  static inline Slot<OnSendMessageFailed> callback_OnSendMessageFailed;
  static inline Slot<OnSendMessageComplete> callback_OnSendMessageComplete;
  static inline Slot<OnReceiveMessage> callback_OnReceiveMessage;
  static inline Slot<OnEnterMucRoom> callback_OnEnterMucRoom;
  // Has the same function type as the slot above but is kept apart, so a script can tell a
  // re-entry from an entry.
  static inline Slot<OnReEnterMucRoom> callback_OnReEnterMucRoom;
  static inline Slot<OnLeaveMucRoom> callback_OnLeaveMucRoom;
  static inline Slot<OnGetMucRoomMember> callback_OnGetMucRoomMember;
  static inline Slot<OnHistoryMessage> callback_OnHistoryMessage;
  static inline Slot<OnSessionUpdate> callback_OnSessionUpdate;
  static inline Slot<OnSessionListUpdate> callback_OnSessionListUpdate;

  // Callbacks may be registered before this call, which lets a script be ready for the first
  // events.
  static void Init(const std::string& savePath, bool enableChatInternalLog);
  static void SetInternalLogEnable(bool enable);
  static void Login(const ChatImplement::Text& userID, const ChatImplement::Text& password,
                    const ChatImplement::Text& serverUrl, int32_t serverPort);
  // Before Init this throws instead of answering false; after Init but before a login it answers
  // false.
  static bool IsOnline();
  // Queued events run on the calling thread, so call it from the thread that runs the scripts.
  static void Update();
  // The outcome arrives later through the OnSendMessageComplete or OnSendMessageFailed slot.
  static void SendMessage(const Text& to, MsgType messageType, const std::shared_ptr<PayloadValueBase>& payloadvalue,
                          const Text& meta);
  static std::shared_ptr<TextPayloadVal> CreateTextPayloadValue(const Text& content, const TextMap& contentTranslated);
  static std::shared_ptr<ImagePayloadVal> CreateImagePayloadValue(const Text& mediaUrl, const Text& title,
                                                                  const TextMap& titleTranslated);
  static std::shared_ptr<AudioPayloadVal> CreateAudioPayloadValue(const Text& mediaUrl,
                                                                  const TextMap& mediaUrlTranslated,
                                                                  const Text& content,
                                                                  const TextMap& contentTranslated);
  static std::shared_ptr<VideoPayloadVal> CreateVideoPayloadValue(const Text& mediaUrl);
  static std::shared_ptr<UserDefinedPayloadVal> CreateUserDefinedPayloadValue(const Text& data);
  // The answer comes as an OnEnterMucRoom event with the room id, a success flag and an error
  // text. LeaveMucRoom and GetMucRoomMember answer through their own events in the same way.
  static void EnterMucRoom(const std::string& roomID, const Text& password);
  static void LeaveMucRoom(const std::string& roomID);
  static void GetMucRoomMember(const std::string& roomID);
  // timeStamp: 100-ns ticks since 0001-01-01 UTC; outside the date range it is an error and nothing is sent.
  static void GetHistoryMessageByTimeStamp(const std::string& with, int64_t timeStamp, bool afterTimeStamp,
                                           int32_t count);
  // The live table (its records are the engine's own), by session id.
  static std::map<std::string, std::shared_ptr<SessionInfo>> GetSessionList();
  static void UpdateMetaInSessionInfo(const ChatImplement::MetaMap& sessionsToUpdate);
  static void ClearLatestMessageInSession(const ChatImplement::IdList& sessionIDs);
  static void DeleteSession(const ChatImplement::IdList& sessionIDs);
  static ChatMessage CreateChatMessage(const Text& messageID, const Text& from, const Text& to,
                                       const std::shared_ptr<Payload>& payload, MsgType messageType,
                                       int64_t timeStamp, const Text& historyId);

  // Replaces any earlier function, and an empty one unregisters, which is what a script gets by
  // passing nil. The parameter is taken by value and moved on, saving a copy. The registration
  // functions below work the same way.
  static void InitCallbackOnLogin(OnLogin cb) { callback_OnLogin.Set(std::move(cb)); }
  static void InitCallbackOnReLogin(OnReLogin cb) { callback_OnReLogin.Set(std::move(cb)); }
  static void InitCallbackOnDisconnect(OnDisconnect cb) { callback_OnDisconnect.Set(std::move(cb)); }
  static void InitCallbackOnSendMessageFailed(OnSendMessageFailed cb) { callback_OnSendMessageFailed.Set(std::move(cb)); }
  static void InitCallbackOnSendMessageComplete(OnSendMessageComplete cb) {
    callback_OnSendMessageComplete.Set(std::move(cb));
  }
  static void InitCallbackOnReceiveMessage(OnReceiveMessage cb) { callback_OnReceiveMessage.Set(std::move(cb)); }
  static void InitCallbackOnEnterMucRoom(OnEnterMucRoom cb) { callback_OnEnterMucRoom.Set(std::move(cb)); }
  static void InitCallbackOnReEnterMucRoom(OnReEnterMucRoom cb) { callback_OnReEnterMucRoom.Set(std::move(cb)); }
  static void InitCallbackOnLeaveMucRoom(OnLeaveMucRoom cb) { callback_OnLeaveMucRoom.Set(std::move(cb)); }
  static void InitCallbackOnGetMucRoomMember(OnGetMucRoomMember cb) { callback_OnGetMucRoomMember.Set(std::move(cb)); }
  static void InitCallbackOnHistoryMessage(OnHistoryMessage cb) { callback_OnHistoryMessage.Set(std::move(cb)); }
  static void InitCallbackOnSessionUpdate(OnSessionUpdate cb) { callback_OnSessionUpdate.Set(std::move(cb)); }
  static void InitCallbackOnSessionListUpdate(OnSessionListUpdate cb) {
    callback_OnSessionListUpdate.Set(std::move(cb));
  }
  // Every slot back to none (the scripts' environment closed).
  static void ClearCallbacks();
  // For tests: not started, no callbacks.
  static void ResetForTests();

  // Set by the first Init, and the reason later ones return early. Need and Update look at
  // mChatClient instead.
  bool mChatClientInited = false;
  // Declared before the client and therefore destroyed after it, since members go in reverse
  // order; the handler still exists while the client is being destroyed.
  std::shared_ptr<ChatClientHandler> mChatClientHandler;
  // Null until Init. This is the sole owner; the static methods borrow the client for the length
  // of a call.
  std::unique_ptr<ChatClient> mChatClient;

 private:
  // The client, or an error to the calling script before Init.
  static ChatClient& Need();
};

// Hands each event to the script function registered for it.
class ChatClientHandler : public IChatClientHandler {
 public:
  // The handler has no fields and each method reads a static slot, so any instance, such as one
  // made by a test, reaches the same registered functions.
  void OnLogin(bool success, const std::string& errorMsg) override;
  void OnReLogin(bool success, const std::string& errorMsg) override;
  void OnDisconnect() override;
  void OnSendMessageFailed(const ChatMessage& message, const std::string& errorMsg) override;
  void OnSendMessageComplete(const ChatMessage& message) override;
  void OnReceiveMessage(const ChatMessage& message) override;
  void OnEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
  void OnReEnterMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
  void OnLeaveMucRoom(const std::string& roomID, bool success, const std::string& errorMsg) override;
  void OnGetMucRoomMember(const std::string& roomID, const std::vector<MucRoomMemberInfo>& memberInfo, bool success,
                          const std::string& errorMsg) override;
  void OnHistoryMessage(const std::string& with, const std::vector<ChatMessage>& messageList, bool success,
                        const std::string& errorMsg) override;
  // Names the sessions whose content changed, such as their meta; sessions added or deleted are
  // reported by OnSessionListUpdate instead.
  void OnSessionUpdate(const std::vector<std::string>& sessionIDs) override;
  void OnSessionListUpdate() override;
};

}  // namespace KXW::Chat
