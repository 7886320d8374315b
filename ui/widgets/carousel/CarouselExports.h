#pragma once
// The carousel's component types (before the first scene) and script exports (once per process).
namespace KXW::UI {
void RegisterCarouselTypes();
void ExportCarouselOnce();
}  // namespace KXW::UI
