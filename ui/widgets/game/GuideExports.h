#pragma once
// The component types (before the first scene) of the guide, button, tree, world-follow and small UI components.
namespace KXW::UI {
void RegisterGuideTypes();
}  // namespace KXW::UI
