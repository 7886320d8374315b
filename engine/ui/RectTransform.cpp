#include "engine/ui/RectTransform.h"

namespace engine {

Rect RectTransform::GetRect() const {
  Vector2 span;
  if (const auto* parent = dynamic_cast<const RectTransform*>(Parent())) {
    const Rect p = parent->GetRect();
    span = {p.width * (anchorMax.x - anchorMin.x), p.height * (anchorMax.y - anchorMin.y)};
  }
  const Vector2 size = span + sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

}  // namespace engine
