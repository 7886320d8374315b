#pragma once
// Measures a scene-object hierarchy: the box of its mesh colliders when it
// has any, otherwise of its renderers; inactive objects are skipped with
// everything under them.
#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"

namespace engine {
class SceneObject;
}

class SceneObjectBoundsCalculator {
 public:
  // With resetTransform the root is measured at the origin, unrotated and unscaled, then put back.
  static engine::Bounds CalculateBounds(engine::SceneObject* obj, bool resetTransform);
  // (x minimum, z minimum, size x, size z) of CalculateBounds.
  static engine::Rect CalculateRect(engine::SceneObject* obj, bool resetTransform);
};
