#pragma once
// A rectangle of grid cells with inclusive bounds: it holds x = minX..maxX and
// y = minY..maxY. Grid layers address their visible tiles with it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/Vector3.h"

namespace KXW::Map {

struct Rect2D {
  int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;

  static const Rect2D empty;

  constexpr Rect2D() = default;
  // The bounds as given, not reordered.
  constexpr Rect2D(int32_t minX_, int32_t minY_, int32_t maxX_, int32_t maxY_)
      : minX(minX_), minY(minY_), maxX(maxX_), maxY(maxY_) {}

  constexpr bool IsEmpty() const { return maxX < minX || maxY < minY; }
  constexpr int32_t width() const { return maxX + 1 - minX; }
  constexpr int32_t height() const { return maxY + 1 - minY; }
  engine::Vector3 center() const {
    return {static_cast<float>(minX + maxX) * 0.5f, 0.0f, static_cast<float>(minY + maxY) * 0.5f};
  }
  constexpr bool Contains(int32_t x, int32_t y) const { return minX <= x && x <= maxX && minY <= y && y <= maxY; }
  // Whether the two share a cell.
  constexpr bool Intersect(int32_t otherMinX, int32_t otherMinY, int32_t otherMaxX, int32_t otherMaxY) const {
    return maxX >= otherMinX && maxY >= otherMinY && minX <= otherMaxX && minY <= otherMaxY;
  }
  static constexpr bool Intersect(const Rect2D& a, const Rect2D& b) {
    return a.minX <= b.maxX && a.minY <= b.maxY && b.minX <= a.maxX && b.minY <= a.maxY;
  }
  constexpr bool operator==(const Rect2D&) const = default;
  // "minX, minY, maxX, maxY".
  std::string ToString() const;

  // The cells of a outside b and of b outside a, as four rectangles (some
  // may be empty): with L the one further left, [0] the part of L left of
  // the other, [1] and [2] the strips above or below, [3] the part right of L.
  static void GetDifference(const Rect2D& a, const Rect2D& b, std::array<Rect2D, 4>& differenceRects);
};

inline constexpr Rect2D Rect2D::empty{0, 0, -1, -1};

}  // namespace KXW::Map

template <>
struct std::hash<KXW::Map::Rect2D> {
  size_t operator()(const KXW::Map::Rect2D& r) const noexcept {
    uint64_t h = static_cast<uint32_t>(r.minX);
    for (int32_t v : {r.minY, r.maxX, r.maxY}) h = h * 1000003u ^ static_cast<uint32_t>(v);
    return static_cast<size_t>(h);
  }
};
