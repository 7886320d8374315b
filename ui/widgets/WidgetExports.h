#pragma once
// The widgets' component types (before the first scene) and script exports (once per process).
namespace KXW::UI {
void RegisterWidgetTypes();
void ExportUiWidgets();
}  // namespace KXW::UI
