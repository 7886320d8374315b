#pragma once
// Renderers of lines: a polyline of set positions, and a trail the object
// leaves behind it as it moves.
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.LineRenderer";

  int PositionCount() const { return static_cast<int>(positions_.size()); }
  // Growing adds points at the origin; a negative count is 0.
  void SetPositionCount(int count);
  // Out of range reads give zero, writes do nothing.
  Vector3 GetPosition(int index) const;
  void SetPosition(int index, const Vector3& p);
  const std::vector<Vector3>& GetPositions() const { return positions_; }
  void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }

  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  bool loop = false;
  // Positions are world points, else local to the transform.
  bool useWorldSpace = true;

  Bounds WorldBounds() const override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<LineRenderer>(); }

 private:
  std::vector<Vector3> positions_;
};

class TrailRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.TrailRenderer";

  // Seconds a point lives.
  float time = 5.0f;
  // Whether moving adds points.
  bool emitting = true;
  float startWidth = 1.0f;
  float endWidth = 1.0f;

  // Drops every point.
  void Clear() { points_.clear(); }
  int PositionCount() const { return static_cast<int>(points_.size()); }
  Vector3 GetPosition(int index) const;

  Bounds WorldBounds() const override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<TrailRenderer>(); }

 protected:
  // Drops points older than `time` and adds the object's position when it moved.
  void LateUpdate() override;

 private:
  struct Point {
    Vector3 position;
    float born = 0;
  };
  std::vector<Point> points_;
};

}  // namespace engine
