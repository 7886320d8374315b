/*
 * Lays 2D points on the ground plane and stores outlines closed, so three points become four while
 * an empty list stays empty.
 */
#include "map/layers/obstacles/DrawPolygon.h"

void DrawPolygon::SetVertices(const std::vector<engine::Vector2>& vertices) {
  std::vector<engine::Vector3> points;
  points.reserve(vertices.size());
  for (const engine::Vector2& v : vertices) points.push_back({v.x, 0.0f, v.y});
  SetVertices(points);
}

void DrawPolygon::SetVertices(const std::vector<engine::Vector3>& vertices) {
  polygon.assign(vertices.begin(), vertices.end());
  if (!vertices.empty()) polygon.push_back(vertices.front());
}
