#pragma once
// The transform of a UI element: a rectangle placed by anchors within its
// parent's rectangle, with a pivot. It replaces the object's plain transform
// when added.
#include <memory>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Transform.h"

namespace engine {

class RectTransform : public Transform {
 public:
  static constexpr const char* kTypeName = "engine.RectTransform";

  // The pivot's offset from the anchors' reference point.
  Vector2 anchoredPosition;
  // The size beyond what the anchors span.
  Vector2 sizeDelta{100, 100};
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};

  // In local coordinates, relative to the pivot: the anchors' span of the
  // parent rectangle (none without a rect parent) plus sizeDelta.
  Rect GetRect() const;

  RectTransform() = default;
  RectTransform(const RectTransform&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<RectTransform>(); }
};

}  // namespace engine
