#pragma once

namespace KXW::Chat {

// The chat's script types (KXW.Chat.*): SDKChat, the message, payload and session types, StandardEmoji.
void ExportChat();

}  // namespace KXW::Chat
