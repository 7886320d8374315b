#pragma once
// The chat screen widgets' component types (before the first scene).
namespace KXW::UI {
void RegisterChatWidgetTypes();
}  // namespace KXW::UI
