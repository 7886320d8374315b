#pragma once
// An axis-aligned rectangle by position (its minimum corner) and size.
#include "engine/math/Vector2.h"

namespace engine {

struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
  constexpr Rect(const Vector2& position, const Vector2& size) : Rect(position.x, position.y, size.x, size.y) {}
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float XMin() const { return x; }
  constexpr float YMin() const { return y; }
  constexpr float XMax() const { return x + width; }
  constexpr float YMax() const { return y + height; }
  // Moving one edge keeps the opposite edge where it is.
  void SetXMin(float v) { width += x - v; x = v; }
  void SetYMin(float v) { height += y - v; y = v; }
  void SetXMax(float v) { width = v - x; }
  void SetYMax(float v) { height = v - y; }

  constexpr Vector2 Position() const { return {x, y}; }
  constexpr Vector2 Size() const { return {width, height}; }
  constexpr Vector2 Min() const { return {x, y}; }
  constexpr Vector2 Max() const { return {x + width, y + height}; }
  constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  void SetPosition(const Vector2& p) { x = p.x; y = p.y; }
  void SetSize(const Vector2& s) { width = s.x; height = s.y; }
  // Keeps the size.
  void SetCenter(const Vector2& c) { x = c.x - width * 0.5f; y = c.y - height * 0.5f; }

  // Half-open: min <= p < max on both axes, so rects that share an edge never both contain a point on it.
  constexpr bool Contains(const Vector2& p) const {
    return p.x >= XMin() && p.x < XMax() && p.y >= YMin() && p.y < YMax();
  }
  constexpr bool Contains(const Vector3& p) const { return Contains(Vector2{p.x, p.y}); }

  constexpr bool operator==(const Rect& o) const = default;
};

}  // namespace engine
