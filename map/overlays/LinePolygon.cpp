/*
 * Turns a 2D polyline into a flat strip mesh with two vertices per point, down at even indices and
 * up at odd ones. In both builders CreateMesh clears the mesh, sizes the UV array, gets positions
 * and UVs from CreateVertexes and hands them to Fill, which adds triangles, bounds and normals.
 * Vertices, UVs and indices all rely on that pairing, so a change to one must be made in all
 * three. The builders differ in how they place joints and the last pair.
 */
#include "map/overlays/LinePolygon.h"

#include <cmath>

using engine::Color;
using engine::Color32;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;

namespace KXW::Map::detail {

// Needs two points or more when uvStep is positive, because points[1] is read to pick the anchor
// axis; both CreateVertexes return earlier for fewer.
void FillStripUVs(std::span<const Vector2> points, float uvStep, std::vector<Vector2>& uvs) {
  const size_t n = points.size();
  if (uvStep <= 0.0f) {
    for (size_t i = 0; i < n; ++i) {
      uvs[2 * i] = {0.1f, 0.0f};
      uvs[2 * i + 1] = {0.1f, 1.0f};
    }
    return;
  }
  float c = std::fabs(points[0].x - points[1].x) < 0.001f ? points[0].y : points[0].x;
  // Removing whole steps with floor also works for negative coordinates: from x = -1 with step 4,
  // floor(-0.25) is -1, so c becomes 3 and u starts at 0.75.
  c -= std::floor(c / uvStep) * uvStep;
  for (size_t i = 0; i < n; ++i) {
    // Distance is |dx| + |dy|, not the straight length: a segment of (3, 4) advances c by 7. c is
    // not wrapped again, so u never jumps back within a segment.
    if (i > 0) c += std::fabs(points[i].x - points[i - 1].x) + std::fabs(points[i].y - points[i - 1].y);
    const float u = c / uvStep;
    uvs[2 * i] = {u, 0.0f};
    uvs[2 * i + 1] = {u, 1.0f};
  }
}

}  // namespace KXW::Map::detail

namespace {

template <class Builder, class Colour>
std::shared_ptr<Mesh> NewStrip(std::span<const Vector2> points, float width, float uvStep) {
  auto mesh = std::make_shared<Mesh>();
  Builder::CreateMesh(*mesh, points, width, Colour{}, uvStep);
  return mesh;
}

// Fills an empty mesh; nothing for fewer than two points.
void Fill(Mesh& mesh, std::vector<Vector3> vertices, std::vector<Vector2> uvs, int pointCount) {
  if (vertices.empty()) return;
  mesh.SetVertices(std::move(vertices));
  mesh.uv = std::move(uvs);
  mesh.SetIndices(LinePolygonEx::CreateTriangles(pointCount), engine::MeshTopology::Triangles);
  mesh.RecalculateBounds();
  mesh.RecalculateNormals();
}

}  // namespace

// ---- LinePolygonEx ----

std::shared_ptr<Mesh> LinePolygonEx::CreateMesh(std::span<const Vector2> points, float width, float uvStep) {
  return NewStrip<LinePolygonEx, Color32>(points, width, uvStep);
}

void LinePolygonEx::CreateMesh(Mesh& mesh, std::span<const Vector2> points, float width, Color32, float uvStep) {
  mesh.Clear();
  std::vector<Vector2> uvs(points.size() * 2);
  auto vertices = CreateVertexes(points, width, uvStep, uvs);
  Fill(mesh, std::move(vertices), std::move(uvs), static_cast<int>(points.size()));
}

void LinePolygonEx::CalculateWrapPoints(Vector2 p0, Vector2 p1, float width, Vector3& p3, Vector3& p4) {
  p3 = {p0.x, 0.0f, p0.y};
  // (-dy, dx) is the segment turned a quarter counter-clockwise, so up lies to the left of the
  // walk from p0 to p1.
  const Vector2 up = p0 + Vector2::Normalize({-(p1.y - p0.y), p1.x - p0.x}) * (2.0f * width);
  p4 = {up.x, 0.0f, up.y};
}

void LinePolygonEx::CalculateMediumPoint(const Vector3& p1_down, const Vector3& p1_up, const Vector3& p2_down,
                                         const Vector3& p2_up, float width, Vector3& p5, Vector3& p6) {
  p5 = {p2_down.x, 0.0f, p2_down.z};
  // The summed offsets are rescaled to 2 * width, so the strip narrows at a corner instead of
  // reaching the mitre point. At (10, 0) of a square with width 0.5, offsets (0, 1) and (-1, 0)
  // give (9.29, 0.71).
  p6 = p2_down + Vector3::Normalize((p1_up - p1_down) + (p2_up - p2_down)) * (2.0f * width);
}

std::vector<Vector3> LinePolygonEx::CreateVertexes(std::span<const Vector2> points, float width, float uvStep,
                                                   std::vector<Vector2>& uvs) {
  const size_t n = points.size();
  if (n < 2) return {};
  std::vector<Vector3> v(2 * n);
  CalculateWrapPoints(points[0], points[1], width, v[0], v[1]);
  Vector3 prevDown = v[0], prevUp = v[1];
  for (size_t j = 1; j + 1 < n; ++j) {
    Vector3 down, up;
    CalculateWrapPoints(points[j], points[j + 1], width, down, up);
    CalculateMediumPoint(prevDown, prevUp, down, up, width, v[2 * j], v[2 * j + 1]);
    // Carry the segment's own pair, not the blended joint just stored, or the next bisector would
    // lean towards the earlier bend.
    prevDown = down;
    prevUp = up;
  }
  // The last point is taken to repeat the first, so copying the first pair closes the loop without
  // a gap.
  v[2 * n - 2] = v[0];
  v[2 * n - 1] = v[1];
  KXW::Map::detail::FillStripUVs(points, uvStep, uvs);
  return v;
}

std::vector<int32_t> LinePolygonEx::CreateTriangles(int pointCount) {
  if (pointCount < 2) return {};
  std::vector<int32_t> t(static_cast<size_t>(6 * (pointCount - 1)));
  for (int32_t i = 0, k = 0; i < pointCount - 1; ++i, k += 6) {
    const int32_t a = 2 * i;
    // Both triangles wind the same way, so the whole strip faces one side.
    t[k] = a;
    t[k + 1] = a + 1;
    t[k + 2] = a + 2;
    t[k + 3] = a + 2;
    t[k + 4] = a + 1;
    t[k + 5] = a + 3;
  }
  return t;
}

// ---- LinePolygon ----

std::shared_ptr<Mesh> LinePolygon::CreateMesh(std::span<const Vector2> points, float width, float uvStep) {
  return NewStrip<LinePolygon, Color>(points, width, uvStep);
}

void LinePolygon::CreateMesh(Mesh& mesh, std::span<const Vector2> points, float width, Color c, float uvStep) {
  mesh.Clear();
  std::vector<Vector2> uvs(points.size() * 2);
  auto vertices = CreateVertexes(points, width, uvStep, uvs);
  // Read before the move, after which the vector's size can't be relied on.
  const size_t count = vertices.size();
  Fill(mesh, std::move(vertices), std::move(uvs), static_cast<int>(points.size()));
  if (count > 0) mesh.colors.assign(count, c);
}

void LinePolygon::CalculateUpDownPoints(Vector2 p, float sin_theta, float cos_theta, float width, Vector3& p1,
                                        Vector3& p2) {
  p1 = {p.x, 0.0f, p.y};
  p2 = {p.x - 2.0f * width * sin_theta, 0.0f, p.y + 2.0f * width * cos_theta};
}

void LinePolygon::CalculateMidiumPoint(const Vector3& p1_updown_0, const Vector3& p1_updown_1,
                                       const Vector3& p2_updown_0, const Vector3& p2_updown_1, float sin_theta1,
                                       float cos_theta1, float sin_theta2, float cos_theta2, Vector3& p1,
                                       Vector3& p2) {
  // g equals sin(theta2 - theta1), so it is near zero for a straight run and for a full reversal
  // alike.
  const float g = cos_theta1 * sin_theta2 - sin_theta1 * cos_theta2;
  if (std::fabs(g) < 1e-6f) {
    // Parallel segments meet nowhere: the joint takes the next segment's straight offset.
    p1 = p2_updown_0;
    p2 = p2_updown_1;
    return;
  }
  auto meet = [&](const Vector3& q1, const Vector3& q2) {
    // x * sin - z * cos is constant along a line of that direction, so k1 and k2 identify the two
    // lines and Cramer's rule gives their meeting. For the up lines at corner (10, 0) of a square
    // with width 0.5, k1 = -1, k2 = 9 and g = 1 give (9, 1).
    const float k1 = q1.x * sin_theta1 - q1.z * cos_theta1;
    const float k2 = q2.x * sin_theta2 - q2.z * cos_theta2;
    return Vector3{(k1 * cos_theta2 - k2 * cos_theta1) / -g, 0.0f, (k2 * sin_theta1 - k1 * sin_theta2) / g};
  };
  p1 = meet(p1_updown_0, p2_updown_0);
  p2 = meet(p1_updown_1, p2_updown_1);
}

std::vector<Vector3> LinePolygon::CreateVertexes(std::span<const Vector2> points, float width, float uvStep,
                                                 std::vector<Vector2>& uvs) {
  const size_t n = points.size();
  if (n < 2) return {};
  std::vector<Vector3> v(2 * n);
  auto angle = [&](size_t i) { return std::atan2(points[i + 1].y - points[i].y, points[i + 1].x - points[i].x); };
  float prevTheta = angle(0);
  float prevSin = std::sin(prevTheta), prevCos = std::cos(prevTheta);
  CalculateUpDownPoints(points[0], prevSin, prevCos, width, v[0], v[1]);
  Vector3 prevDown = v[0], prevUp = v[1];
  for (size_t j = 1; j + 1 < n; ++j) {
    const float theta = angle(j);
    const float s = std::sin(theta), c = std::cos(theta);
    Vector3 down, up;
    CalculateUpDownPoints(points[j], s, c, width, down, up);
    CalculateMidiumPoint(prevDown, prevUp, down, up, prevSin, prevCos, s, c, v[2 * j], v[2 * j + 1]);
    prevDown = down;
    prevUp = up;
    prevSin = s;
    prevCos = c;
  }
  // After the loop prevSin and prevCos belong to the last segment, or to the only one when there
  // are two points.
  CalculateUpDownPoints(points[n - 1], prevSin, prevCos, width, v[2 * n - 2], v[2 * n - 1]);
  KXW::Map::detail::FillStripUVs(points, uvStep, uvs);
  return v;
}
