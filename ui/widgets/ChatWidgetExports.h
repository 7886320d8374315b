#pragma once
// The chat screen widgets' component types (before the first scene) and script exports (once per process).
namespace KXW::UI {
void RegisterChatWidgetTypes();
void ExportChatWidgets();
}  // namespace KXW::UI
