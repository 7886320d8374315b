#include "chat/ChatExports.h"

#include <mutex>

#include "chat/SDKChat.h"
#include "core/script/LuaHost.h"
#include "engine/lua/Class.h"

namespace KXW::Chat {

void ExportChat() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Functions of a closed environment can only fail: their slots empty with it.
    LuaHost::EnvClosing().Add(&SDKChat::ClearCallbacks);

    engine::lua::Enum<MsgType>("KXW.Chat.MsgType")
        .Value("Invalid", MsgType::Invalid)
        .Value("PeerToPeer", MsgType::PeerToPeer)
        .Value("PeerToGroup", MsgType::PeerToGroup)
        .Value("Error", MsgType::Error);

    engine::lua::Class<ChatMessage>("KXW.Chat.ChatMessage")
        .Field("id", &ChatMessage::id)
        .Field("from", &ChatMessage::from)
        .Field("to", &ChatMessage::to)
        .Field("messageType", &ChatMessage::messageType)
        .Field("timeStamp", &ChatMessage::timeStamp)
        .Field("historyId", &ChatMessage::historyId)
        .Property("isSystem", &ChatMessage::isSystem, [](ChatMessage&, bool) {});

    engine::lua::Class<MucRoomMemberInfo>("KXW.Chat.MucRoomMemberInfo")
        .Field("jid", &MucRoomMemberInfo::jid)
        .Field("nickname", &MucRoomMemberInfo::nickname)
        .Field("affiliation", &MucRoomMemberInfo::affiliation)
        .Field("role", &MucRoomMemberInfo::role);

    engine::lua::Class<SDKChat>("KXW.Chat.SDKChat")
        .Static("Init", &SDKChat::Init)
        .Static("SetInternalLogEnable", &SDKChat::SetInternalLogEnable)
        .Static("Login", &SDKChat::Login)
        .Static("IsOnline", &SDKChat::IsOnline)
        .Static("Update", &SDKChat::Update)
        .Static("InitCallbackOnLogin", &SDKChat::InitCallbackOnLogin)
        .Static("InitCallbackOnReLogin", &SDKChat::InitCallbackOnReLogin)
        .Static("InitCallbackOnDisconnect", &SDKChat::InitCallbackOnDisconnect)
        .Static("InitCallbackOnSendMessageFailed", &SDKChat::InitCallbackOnSendMessageFailed)
        .Static("InitCallbackOnSendMessageComplete", &SDKChat::InitCallbackOnSendMessageComplete)
        .Static("InitCallbackOnReceiveMessage", &SDKChat::InitCallbackOnReceiveMessage)
        .Static("InitCallbackOnEnterMucRoom", &SDKChat::InitCallbackOnEnterMucRoom)
        .Static("InitCallbackOnReEnterMucRoom", &SDKChat::InitCallbackOnReEnterMucRoom)
        .Static("InitCallbackOnLeaveMucRoom", &SDKChat::InitCallbackOnLeaveMucRoom)
        .Static("InitCallbackOnGetMucRoomMember", &SDKChat::InitCallbackOnGetMucRoomMember)
        .Static("InitCallbackOnHistoryMessage", &SDKChat::InitCallbackOnHistoryMessage)
        .Static("InitCallbackOnSessionUpdate", &SDKChat::InitCallbackOnSessionUpdate)
        .Static("InitCallbackOnSessionListUpdate", &SDKChat::InitCallbackOnSessionListUpdate);
  });
}

[[maybe_unused]] const bool gExported = (engine::lua::AddExports(&ExportChat), true);

}  // namespace KXW::Chat
