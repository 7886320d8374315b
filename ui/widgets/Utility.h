#pragma once
// Point conversions between a transform's local space and world space.
#include "engine/math/Vector3.h"
#include "engine/scene/Transform.h"

namespace KXW::UI {

class Utility {
 public:
  // Through the full world-to-local matrix, with the division by w.
  static engine::Vector3 TransformWorld2Point(const engine::Transform& t, const engine::Vector3& p) {
    return t.WorldToLocalMatrix().MultiplyPoint(p);
  }
  static engine::Vector3 TransformPoint2World(const engine::Transform& t, const engine::Vector3& p) {
    return t.LocalToWorldMatrix().MultiplyPoint(p);
  }
};

}  // namespace KXW::UI
