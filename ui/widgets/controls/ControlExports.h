#pragma once
// The control widgets' component types (before the first scene) and script exports (once per process).
namespace KXW::UI {
void RegisterControlTypes();
void ExportControls();
}  // namespace KXW::UI
