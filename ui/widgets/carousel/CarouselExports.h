#pragma once
// The carousel's component types (before the first scene).
namespace KXW::UI {
void RegisterCarouselTypes();
}  // namespace KXW::UI
