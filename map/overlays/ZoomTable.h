#pragma once
// Zoom tables: (zoom, value) points ascending by zoom, read piecewise-
// linearly. An empty table gives the neutral value, one point its value for
// every zoom, and zooms outside the table the first or last value. The UI
// scale and offset switches and the fight marker's out length share it.
#include <cstddef>
#include <vector>

namespace ZoomTable {

// zoomOf(point) and valueOf(point) read a point; the value needs +, - and
// multiplication and division by a float.
template <class P, class V, class ZoomOf, class ValueOf>
V Evaluate(const std::vector<P>& points, float zoom, const V& neutral, ZoomOf zoomOf, ValueOf valueOf) {
  if (points.empty()) return neutral;
  if (points.size() == 1) return valueOf(points[0]);
  size_t k = 0;
  while (k < points.size() && !(zoom <= zoomOf(points[k]))) ++k;
  if (k == 0) return valueOf(points[0]);
  if (k == points.size()) return valueOf(points.back());
  // Point k is the first at or above the zoom, so k - 1 lies below it: the segment has width.
  const float z0 = zoomOf(points[k - 1]), z1 = zoomOf(points[k]);
  const V v0 = valueOf(points[k - 1]), v1 = valueOf(points[k]);
  const V slope = (v0 - v1) / (z0 - z1);
  return slope * zoom + (v0 - slope * z0);
}

}  // namespace ZoomTable
