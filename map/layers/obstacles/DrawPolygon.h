#pragma once
// A debug holder of a closed polygon and a circle; it draws nothing.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

class DrawPolygon : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DrawPolygon";

  float radius = 0.0f;
  engine::Vector3 center;
  // Closed: the first point repeated at the end.
  std::vector<engine::Vector3> polygon;
  engine::Color color = engine::Color::Red();

  // Points (x, 0, y).
  void SetVertices(const std::vector<engine::Vector2>& vertices);
  void SetVertices(const std::vector<engine::Vector3>& vertices);
  void SetCircle(const engine::Vector3& c, float r) {
    center = c;
    radius = r;
  }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DrawPolygon>(); }
};
