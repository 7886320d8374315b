#pragma once
// Double-precision reference answers for the ground-plane tests, written
// plainly: a polygon clip for shapes against a rectangle and exact distances
// for a circle. For tests and benchmarks only.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace KXW::Map::testing {

struct P2 {
  double x, y;
};

// The part of a convex polygon inside the closed rectangle (Sutherland-Hodgman).
inline std::vector<P2> ClipToRect(std::vector<P2> poly, double minX, double minY, double maxX, double maxY) {
  auto clip = [&](auto inside, auto cross) {
    std::vector<P2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const P2 a = poly[i], b = poly[(i + 1) % poly.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia && ib) {
        out.push_back(b);
      } else if (ia) {
        out.push_back(cross(a, b));
      } else if (ib) {
        out.push_back(cross(a, b));
        out.push_back(b);
      }
    }
    poly = std::move(out);
  };
  auto atX = [](double x) {
    return [x](P2 a, P2 b) { return P2{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto atY = [](double y) {
    return [y](P2 a, P2 b) { return P2{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  clip([&](P2 p) { return p.x >= minX; }, atX(minX));
  clip([&](P2 p) { return p.x <= maxX; }, atX(maxX));
  clip([&](P2 p) { return p.y >= minY; }, atY(minY));
  clip([&](P2 p) { return p.y <= maxY; }, atY(maxY));
  return poly;
}

inline double Area(const std::vector<P2>& poly) {
  double a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

// Whether the triangle and the rectangle share area; nothing is said (-1)
// when the answer changes within margin of the rectangle's edges.
inline int TriangleMeetsRect(const std::array<P2, 3>& t, double minX, double minY, double maxX, double maxY,
                             double margin) {
  const std::vector<P2> tri(t.begin(), t.end());
  const bool grown = Area(ClipToRect(tri, minX - margin, minY - margin, maxX + margin, maxY + margin)) > 0;
  const bool shrunk = Area(ClipToRect(tri, minX + margin, minY + margin, maxX - margin, maxY - margin)) > 0;
  return grown == shrunk ? static_cast<int>(grown) : -1;
}

inline double SegmentDistance(P2 p, P2 a, P2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether the circle meets the counter-clockwise triangle: -1 within margin of the boundary.
inline int CircleMeetsTriangle(P2 c, double r, const std::array<P2, 3>& t, double margin) {
  double edge = 1e300;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const P2 a = t[i], b = t[(i + 1) % 3];
    edge = std::min(edge, SegmentDistance(c, a, b));
    inside = inside && (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
  }
  if (std::fabs(edge - r) < margin || edge < margin) return -1;
  return inside || edge <= r;
}

}  // namespace KXW::Map::testing

namespace KXW::Map::testing {

inline double Orient(P2 a, P2 b, P2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

inline double SegmentSegmentDistance(P2 a, P2 b, P2 c, P2 d) {
  if (Orient(a, b, c) * Orient(a, b, d) < 0 && Orient(c, d, a) * Orient(c, d, b) < 0) return 0;
  return std::min({SegmentDistance(a, c, d), SegmentDistance(b, c, d), SegmentDistance(c, a, b),
                   SegmentDistance(d, a, b)});
}

// Whether the segment reaches the rectangle's boundary (meets it and is not
// wholly inside): -1 within margin of deciding otherwise.
inline int SegmentCrossesRect(P2 a, P2 b, double minX, double minY, double maxX, double maxY, double margin) {
  auto inside = [&](P2 p, double m) { return p.x > minX + m && p.x < maxX - m && p.y > minY + m && p.y < maxY - m; };
  auto near = [&](P2 p) { return inside(p, -margin) && !inside(p, margin); };
  if (near(a) || near(b)) return -1;
  if (inside(a, 0) && inside(b, 0)) return 0;
  if (inside(a, 0) || inside(b, 0)) return 1;
  const P2 corners[4] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
  double d = 1e300;
  for (int i = 0; i < 4; ++i) d = std::min(d, SegmentSegmentDistance(a, b, corners[i], corners[(i + 1) % 4]));
  if (d > 0 && d < margin) return -1;
  return d == 0;
}

}  // namespace KXW::Map::testing
