#pragma once
// The component types (before the first scene) and script exports (once per
// process) of the guide, button, tree, world-follow and small UI components.
namespace KXW::UI {
void RegisterGuideTypes();
void ExportGuideWidgets();
}  // namespace KXW::UI
