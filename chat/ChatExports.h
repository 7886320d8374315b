#pragma once

namespace KXW::Chat {

// The chat's script types: KXW.Chat.SDKChat, ChatMessage, MsgType, MucRoomMemberInfo.
void ExportChat();

}  // namespace KXW::Chat
