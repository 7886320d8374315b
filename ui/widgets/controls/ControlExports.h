#pragma once
// The control widgets' component types (before the first scene).
namespace KXW::UI {
void RegisterControlTypes();
}  // namespace KXW::UI
