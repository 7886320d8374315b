#pragma once
// A ground-plane (x/z) index of one mesh's triangles, so that circle,
// rectangle and convex-polygon queries test only the triangles near them. A
// triangle sits in the first node, going down, where no quadrant holds all
// three of its vertices (half-open quadrants), or at the maximum depth.
// Queries walk the tree in pre-order: a node's triangles, then children 0..3.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/core/BoxGrid.h"

struct VertexInfo {
  engine::Vector3 position;
  int32_t index = 0;
};

class TriangleQuadTreeNode {
 public:
  using Triangle = std::array<int32_t, 3>;

  TriangleQuadTreeNode(const engine::Rect& bounds_, int depth_) : bounds(bounds_), depth(depth_) {}

  // Touching counts.
  bool IsIntersected(float minX, float minZ, float maxX, float maxZ) const {
    return !(maxX < bounds.XMin() || maxZ < bounds.YMin() || bounds.XMax() < minX || minZ > bounds.YMax());
  }

  // Quadrants: 0 lower x lower z, 1 upper x lower z, 2 lower x upper z, 3 upper x upper z.
  std::array<std::unique_ptr<TriangleQuadTreeNode>, 4> children;
  std::vector<Triangle> triangles;
  // The x/z box of each triangle, by component: queries skip the triangles
  // whose box misses theirs, which the exact tests would reject too, in a
  // branch-free pass over these arrays before any exact test.
  std::vector<float> boxMinX, boxMinZ, boxMaxX, boxMaxZ;
  // The same boxes by cell, for a node of many triangles: a query reads only the boxes near it.
  KXW::Map::BoxGrid grid;
  bool gridded = false;
  std::vector<VertexInfo> vertices;
  engine::Rect bounds;
  int depth;
};

class TriangleQuadTree {
 public:
  using Triangle = TriangleQuadTreeNode::Triangle;

  TriangleQuadTree() : mTriangleVertices(3, engine::Vector3::Zero()) {}

  // Over (0, 0, mapSize.x, mapSize.y). The vertex and index arrays stay the
  // caller's and must outlive the tree; trailing indices beyond a multiple of
  // three are ignored, and every index must lie within the vertices.
  void Create(const engine::Vector2& mapSize, std::span<const engine::Vector3> vertices,
              std::span<const int32_t> indices, int maxDepth, bool addVertex);
  void Reset();
  std::span<const engine::Vector3> vertices() const { return mVertices; }
  const TriangleQuadTreeNode* root() const { return mRootNode.get(); }

  bool IsTriangleIntersectedWithCircle(float centerX, float centerZ, float radius) const;
  // Not reentrant: it fills one scratch triangle.
  bool IsTriangleIntersectedWithConvexPolygon(const std::vector<engine::Vector3>& convexPolygon,
                                              const engine::Rect& bounds);
  bool IsTriangleIntersectedWithRectangle(float minX, float minZ, float maxX, float maxZ) const;
  std::vector<Triangle> GetIntersectedTriangles(float minX, float minZ, float maxX, float maxZ) const;
  // The nearest vertex within the radius (3D distance to (x, 0, z)) as the walk finds it.
  bool GetHitVertex(float centerX, float centerZ, float radius, std::optional<VertexInfo>& vertexInfo) const;

  // The quadrant holding all three vertices (half-open), or -1 with zero bounds.
  int GetRegionIndex(const engine::Rect& rect, int32_t v0, int32_t v1, int32_t v2, engine::Rect& regionBounds) const;
  // The first quadrant holding the vertex (closed), or -1.
  static int GetRegionIndex(const engine::Rect& rect, const engine::Vector3& vertex, engine::Rect& regionBounds);
  static bool Contains(float minX, float minY, float width, float height, float x, float y) {
    return x >= minX && x <= minX + width && y >= minY && y <= minY + height;
  }

 private:
  void AddTriangle(TriangleQuadTreeNode& node, int32_t v0, int32_t v1, int32_t v2);
  void AddVertex(TriangleQuadTreeNode& node, const engine::Vector3& vertex, int32_t index);
  // ordered: the tests run in the node's list order (else in any order, for a yes-or-no answer).
  template <bool ordered, class Test>
  bool AnyTriangle(const TriangleQuadTreeNode& node, float minX, float minZ, float maxX, float maxZ, Test& test) const;
  // The node's own triangles in list order, their boxes first.
  template <class Test>
  bool ScanAll(const TriangleQuadTreeNode& node, float minX, float minZ, float maxX, float maxZ, Test& test) const;

  std::span<const engine::Vector3> mVertices;
  std::span<const int32_t> mIndices;
  std::unique_ptr<TriangleQuadTreeNode> mRootNode;
  int mMaxDepth = 0;
  std::vector<engine::Vector3> mTriangleVertices;
  // The candidates of one node's grid: queries are not reentrant.
  mutable std::vector<uint32_t> mCandidates;
};
