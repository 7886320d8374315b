

/*
 * Registers the chat's C++ types with the Lua layer under the KXW.Chat names. ExportChat does it
 * in one pass: the enums, the payload values and the Payload that holds them, messages and
 * sessions, and last SDKChat, through whose static functions a script drives the chat. Scripts see
 * the quoted names, so changing one breaks the scripts that use it, while a C++ member can be
 * renamed as long as its string stays.
 */
#include "chat/SDKChat.h"
#include "chat/StandardEmoji.h"
#include "core/script/LuaHost.h"
#include "engine/lua/Class.h"

namespace KXW::Chat {

namespace {
// Besides the registrations it hooks SDKChat::ClearCallbacks to the closing of the Lua
// environment, so a script function stored through the InitCallback calls does not outlive the
// environment it came from.
void ExportChat() {
  // Functions of a closed environment can only fail: their slots empty with it.
  LuaHost::EnvClosing().Add(&SDKChat::ClearCallbacks);

  // Invalid and Error are exposed as well, since a received message can carry either of them and a
  // script has to be able to tell.
  engine::lua::Enum<MsgType>("KXW.Chat.MsgType")
      .Value("Invalid", MsgType::Invalid)
      .Value("PeerToPeer", MsgType::PeerToPeer)
      .Value("PeerToGroup", MsgType::PeerToGroup)
      .Value("Error", MsgType::Error);

  engine::lua::Enum<PayloadType>("KXW.Chat.PayloadType")
      .Value("TextType", PayloadType::TextType)
      .Value("ImageType", PayloadType::ImageType)
      .Value("AudioType", PayloadType::AudioType)
      .Value("VideoType", PayloadType::VideoType)
      .Value("UserdefinedType", PayloadType::UserdefinedType);

  using engine::lua::Class;
  // No constructor is offered here: a script creates one of the kinds below, each of which names
  // this class as its base and so shares its two type fields.
  Class<PayloadValueBase>("KXW.Chat.PayloadValueBase")
      .Field("payloadTypeInString", &PayloadValueBase::payloadTypeInString)
      .Field("payloadTypeInEnum", &PayloadValueBase::payloadTypeInEnum);
  // The translated text has a field beside the original, so filling it in does not overwrite the
  // first text.
  Class<TextPayloadVal>("KXW.Chat.TextPayloadVal")
      .Base<PayloadValueBase>()
      .Constructor<>()
      .Field("content", &TextPayloadVal::content)
      .Field("contentTranslated", &TextPayloadVal::contentTranslated);
  Class<ImagePayloadVal>("KXW.Chat.ImagePayloadVal")
      .Base<PayloadValueBase>()
      .Constructor<>()
      .Field("mediaUrl", &ImagePayloadVal::mediaUrl)
      .Field("title", &ImagePayloadVal::title)
      .Field("titleTranslated", &ImagePayloadVal::titleTranslated);
  Class<AudioPayloadVal>("KXW.Chat.AudioPayloadVal")
      .Base<PayloadValueBase>()
      .Constructor<>()
      .Field("mediaUrl", &AudioPayloadVal::mediaUrl)
      .Field("mediaUrlTranslated", &AudioPayloadVal::mediaUrlTranslated)
      .Field("content", &AudioPayloadVal::content)
      .Field("contentTranslated", &AudioPayloadVal::contentTranslated);
  Class<VideoPayloadVal>("KXW.Chat.VideoPayloadVal")
      .Base<PayloadValueBase>()
      .Constructor<>()
      .Field("mediaUrl", &VideoPayloadVal::mediaUrl);
  Class<UserDefinedPayloadVal>("KXW.Chat.UserDefinedPayloadVal")
      .Base<PayloadValueBase>()
      .Constructor<>()
      .Field("data", &UserDefinedPayloadVal::data);

  // Has a slot for each of the five payload kinds rather than one slot of the base type, so a
  // script reads the slot that matches the type fields.
  Class<Payload>("KXW.Chat.Payload")
      .Constructor<>()
      .Field("payloadTypeInString", &Payload::payloadTypeInString)
      .Field("payloadTypeInEnum", &Payload::payloadTypeInEnum)
      .Field("meta", &Payload::meta)
      .Field("textPayloadValue", &Payload::textPayloadValue)
      .Field("imagePayloadValue", &Payload::imagePayloadValue)
      .Field("audioPayloadValue", &Payload::audioPayloadValue)
      .Field("videoPayloadValue", &Payload::videoPayloadValue)
      .Field("userDefinedPayloadValue", &Payload::userDefinedPayloadValue)
      .Field("source", &Payload::source)
      .Method("ToJson", &Payload::ToJson);

  // Registered with static functions only, so scripts call it without an instance.
  Class<PayloadHelper>("KXW.Chat.PayloadHelper")
      .Static("CreatePayload", &PayloadHelper::CreatePayload)
      .Static("CreateTextPayloadValue", &PayloadHelper::CreateTextPayloadValue)
      .Static("CreateImagePayloadValue", &PayloadHelper::CreateImagePayloadValue)
      .Static("CreateAudioPayloadValue", &PayloadHelper::CreateAudioPayloadValue)
      .Static("CreateVideoPayloadValue", &PayloadHelper::CreateVideoPayloadValue)
      .Static("CreateUserDefinedPayloadValue", &PayloadHelper::CreateUserDefinedPayloadValue);

  // isSystem is computed in C++, and the empty setter makes a script's assignment to it do
  // nothing.
  Class<ChatMessage>("KXW.Chat.ChatMessage")
      .Constructor<>()
      .Field("id", &ChatMessage::id)
      .Field("from", &ChatMessage::from)
      .Field("to", &ChatMessage::to)
      .Field("payload", &ChatMessage::payload)
      .Field("messageType", &ChatMessage::messageType)
      .Field("timeStamp", &ChatMessage::timeStamp)
      .Field("historyId", &ChatMessage::historyId)
      .Property("isSystem", &ChatMessage::isSystem, [](ChatMessage&, bool) {})
      .Method("ToString", &ChatMessage::ToString);

  // Both CreateSessionInfo forms share one script name and are told apart by their arguments: a
  // message with a meta text, or the meta text alone. The lambdas pick the C++ overload, whose
  // bare address would be ambiguous. A script has to look at hasLatestMessage before
  // latestMessage, because clearing a session only drops the flag.
  Class<SessionInfo>("KXW.Chat.SessionInfo")
      .Constructor<>()
      .Field("latestMessage", &SessionInfo::latestMessage)
      .Field("hasLatestMessage", &SessionInfo::hasLatestMessage)
      .Field("meta", &SessionInfo::meta)
      .Static("CreateSessionInfo",
              [](const ChatMessage& m, const Text& meta) { return SessionInfo::CreateSessionInfo(m, meta); })
      .Static("CreateSessionInfo", [](const Text& meta) { return SessionInfo::CreateSessionInfo(meta); });

  Class<StandardEmoji>("KXW.Chat.StandardEmoji")
      .Static("ReplaceEmojiInStrWithTag", &StandardEmoji::ReplaceEmojiInStrWithTag);

  // Has no constructor, since these records are made in C++ from the server's member list.
  engine::lua::Class<MucRoomMemberInfo>("KXW.Chat.MucRoomMemberInfo")
      .Field("jid", &MucRoomMemberInfo::jid)
      .Field("nickname", &MucRoomMemberInfo::nickname)
      .Field("affiliation", &MucRoomMemberInfo::affiliation)
      .Field("role", &MucRoomMemberInfo::role);

  // Static functions alone, so scripts need no instance. The callbacks should be set before Login,
  // or an early event such as the login result may come while its slot is still empty.
  engine::lua::Class<SDKChat>("KXW.Chat.SDKChat")
      .Static("Init", &SDKChat::Init)
      .Static("SetInternalLogEnable", &SDKChat::SetInternalLogEnable)
      .Static("Login", &SDKChat::Login)
      .Static("IsOnline", &SDKChat::IsOnline)
      .Static("Update", &SDKChat::Update)
      .Static("SendMessage", &SDKChat::SendMessage)
      .Static("EnterMucRoom", &SDKChat::EnterMucRoom)
      .Static("LeaveMucRoom", &SDKChat::LeaveMucRoom)
      .Static("GetMucRoomMember", &SDKChat::GetMucRoomMember)
      .Static("GetHistoryMessageByTimeStamp", &SDKChat::GetHistoryMessageByTimeStamp)
      .Static("CreateTextPayloadValue", &SDKChat::CreateTextPayloadValue)
      .Static("CreateImagePayloadValue", &SDKChat::CreateImagePayloadValue)
      .Static("CreateAudioPayloadValue", &SDKChat::CreateAudioPayloadValue)
      .Static("CreateVideoPayloadValue", &SDKChat::CreateVideoPayloadValue)
      .Static("CreateUserDefinedPayloadValue", &SDKChat::CreateUserDefinedPayloadValue)
      .Static("GetSessionList", &SDKChat::GetSessionList)
      .Static("UpdateMetaInSessionInfo", &SDKChat::UpdateMetaInSessionInfo)
      .Static("ClearLatestMessageInSession", &SDKChat::ClearLatestMessageInSession)
      .Static("DeleteSession", &SDKChat::DeleteSession)
      .Static("CreateChatMessage", &SDKChat::CreateChatMessage)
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
}
// Built during static initialisation with the address of ExportChat, which is what hooks the
// function up; nothing here calls it directly.
const engine::lua::Exports kChatExports(&ExportChat);
}  // namespace

}  // namespace KXW::Chat
