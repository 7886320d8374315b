#pragma once
// Flat strip meshes along a 2D polyline on the ground plane (x is world x, y
// is world z). The strip lies on one side of the line, 2 × width away; the
// down edge is the line itself, the up edge the offset. u runs along the line
// so a material can draw dashes; v is 0 down and 1 up.
//
// LinePolygonEx bends at joints along the bisector of the two normals and
// ends on its start pair (it is given closed loops). LinePolygon is the older
// builder with exact mitres and an open square end.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"

class LinePolygonEx {
 public:
  static std::shared_ptr<engine::Mesh> CreateMesh(std::span<const engine::Vector2> points, float width, float uvStep);
  // Clears the mesh and fills it; the colour is not used.
  static void CreateMesh(engine::Mesh& mesh, std::span<const engine::Vector2> points, float width, engine::Color32 c,
                         float uvStep);
  // Empty for fewer than two points; uvs must already hold 2n entries.
  static std::vector<engine::Vector3> CreateVertexes(std::span<const engine::Vector2> points, float width, float uvStep,
                                                     std::vector<engine::Vector2>& uvs);
  static std::vector<int32_t> CreateTriangles(int pointCount);

  static void CalculateWrapPoints(engine::Vector2 p0, engine::Vector2 p1, float width, engine::Vector3& p3,
                                  engine::Vector3& p4);
  static void CalculateMediumPoint(const engine::Vector3& p1_down, const engine::Vector3& p1_up,
                                   const engine::Vector3& p2_down, const engine::Vector3& p2_up, float width,
                                   engine::Vector3& p5, engine::Vector3& p6);
};

class LinePolygon {
 public:
  static std::shared_ptr<engine::Mesh> CreateMesh(std::span<const engine::Vector2> points, float width, float uvStep);
  // Clears the mesh and fills it; every vertex gets the colour.
  static void CreateMesh(engine::Mesh& mesh, std::span<const engine::Vector2> points, float width, engine::Color c,
                         float uvStep);
  static std::vector<engine::Vector3> CreateVertexes(std::span<const engine::Vector2> points, float width, float uvStep,
                                                     std::vector<engine::Vector2>& uvs);
  static std::vector<int32_t> CreateTriangles(int pointCount) { return LinePolygonEx::CreateTriangles(pointCount); }

  static void CalculateUpDownPoints(engine::Vector2 p, float sin_theta, float cos_theta, float width,
                                    engine::Vector3& p1, engine::Vector3& p2);
  // Down and up points of the previous segment, then of the next; p1 the
  // meeting of the two lines, p2 that of the two offset lines.
  static void CalculateMidiumPoint(const engine::Vector3& p1_updown_0, const engine::Vector3& p1_updown_1,
                                   const engine::Vector3& p2_updown_0, const engine::Vector3& p2_updown_1,
                                   float sin_theta1, float cos_theta1, float sin_theta2, float cos_theta2,
                                   engine::Vector3& p1, engine::Vector3& p2);
};

namespace KXW::Map::detail {
// u of every point (both vertices share it): anchored to world coordinates
// so adjacent lines keep their dashes in phase; 0.1 everywhere for a step <= 0.
void FillStripUVs(std::span<const engine::Vector2> points, float uvStep, std::vector<engine::Vector2>& uvs);
}  // namespace KXW::Map::detail
