#pragma once
// The widgets' component types (before the first scene).
namespace KXW::UI {
void RegisterWidgetTypes();
}  // namespace KXW::UI
