/*
 * Builds the tree and answers the shape queries by walking it. Triangles go down first, each with
 * its box; then large nodes get a grid over those boxes, and vertices are added on request. The
 * triangle queries share one walk that prunes child nodes, narrows each node's triangles by box,
 * and hands the rest to the query's own exact test, which ends the walk by returning true. The
 * vertex query has a walk of its own.
 */
#include "map/layers/obstacles/TriangleQuadTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "map/core/Utils.h"
#include "map/layers/obstacles/ConvexPolygonCollisionCheck.h"

using engine::Rect;
using engine::Vector3;

namespace {
std::array<Rect, 4> Quadrants(const Rect& r) {
  const float w = r.width / 2, h = r.height / 2;
  return {Rect(r.x, r.y, w, h), Rect(r.x + w, r.y, w, h), Rect(r.x, r.y + h, w, h), Rect(r.x + w, r.y + h, w, h)};
}
// Half-open, so a vertex on the line between quadrants belongs to only one of them.
bool HalfOpen(const Rect& r, const Vector3& p) { return r.Contains(engine::Vector2(p.x, p.z)); }
// From this many triangles a node keeps a grid of their boxes.
constexpr size_t kGridFrom = 128;

// Must run after the last triangle is added: the grid is built from the box arrays as they stand
// and refers to triangles by their position in the node.
void BuildGrids(TriangleQuadTreeNode& node) {
  node.gridded = node.triangles.size() >= kGridFrom;
  if (node.gridded)
    node.grid.Build(node.triangles.size(), [&node](size_t i) {
      return std::array<float, 4>{node.boxMinX[i], node.boxMinZ[i], node.boxMaxX[i], node.boxMaxZ[i]};
    });
  for (auto& child : node.children)
    if (child) BuildGrids(*child);
}
}  // namespace

// With no root, every query answers no hit or an empty list, and the spans let go of the caller's
// arrays.
void TriangleQuadTree::Reset() {
  mVertices = {};
  mIndices = {};
  mRootNode.reset();
  mMaxDepth = 0;
}

void TriangleQuadTree::Create(const engine::Vector2& mapSize, std::span<const Vector3> vertices,
                              std::span<const int32_t> indices, int maxDepth, bool addVertex) {
  Reset();
  mMaxDepth = maxDepth;
  mVertices = vertices;
  mIndices = indices;
  mRootNode = std::make_unique<TriangleQuadTreeNode>(Rect(0, 0, mapSize.x, mapSize.y), 0);
  if (vertices.data() == nullptr || indices.data() == nullptr) return;
  // Seven indices give two triangles: k = 0 and 3 pass, and k = 6 would need index 8.
  for (size_t k = 0; k + 2 < indices.size(); k += 3) AddTriangle(*mRootNode, indices[k], indices[k + 1], indices[k + 2]);
  BuildGrids(*mRootNode);
  if (addVertex)
    for (size_t i = 0; i < vertices.size(); ++i) AddVertex(*mRootNode, vertices[i], static_cast<int32_t>(i));
}

int TriangleQuadTree::GetRegionIndex(const Rect& rect, int32_t v0, int32_t v1, int32_t v2, Rect& regionBounds) const {
  const auto q = Quadrants(rect);
  for (int i = 0; i < 4; ++i) {
    // All three vertices must share the quadrant. In a 10 x 10 node, (1, 1), (4, 1), (5, 4) gives
    // -1, since x = 5 already belongs to the right half, and the triangle stays in the parent.
    if (HalfOpen(q[i], mVertices[v0]) && HalfOpen(q[i], mVertices[v1]) && HalfOpen(q[i], mVertices[v2])) {
      regionBounds = q[i];
      return i;
    }
  }
  regionBounds = Rect();
  return -1;
}

int TriangleQuadTree::GetRegionIndex(const Rect& rect, const Vector3& vertex, Rect& regionBounds) {
  const auto q = Quadrants(rect);
  for (int i = 0; i < 4; ++i) {
    // Closed on all sides, so a vertex on a dividing line goes to the lowest-numbered quadrant:
    // (5, 5) in a 10 x 10 node gives 0.
    if (Contains(q[i].x, q[i].y, q[i].width, q[i].height, vertex.x, vertex.z)) {
      regionBounds = q[i];
      return i;
    }
  }
  regionBounds = Rect();
  return -1;
}

void TriangleQuadTree::AddTriangle(TriangleQuadTreeNode& node, int32_t v0, int32_t v1, int32_t v2) {
  TriangleQuadTreeNode* at = &node;
  for (;;) {
    Rect quadrant;
    // At the maximum depth the search is skipped, and -1 ends the descent there. Children are
    // created only on the way to a triangle, so absent ones mean empty quadrants.
    const int i = at->depth != mMaxDepth ? GetRegionIndex(at->bounds, v0, v1, v2, quadrant) : -1;
    if (i < 0) break;
    if (!at->children[i]) at->children[i] = std::make_unique<TriangleQuadTreeNode>(quadrant, at->depth + 1);
    at = at->children[i].get();
  }
  at->triangles.push_back({v0, v1, v2});
  const Vector3 &a = mVertices[v0], &b = mVertices[v1], &c = mVertices[v2];
  // The four box arrays grow together with the triangle list; entry i of each describes triangle
  // i, which the scans and the grid depend on.
  at->boxMinX.push_back(std::min({a.x, b.x, c.x}));
  at->boxMinZ.push_back(std::min({a.z, b.z, c.z}));
  at->boxMaxX.push_back(std::max({a.x, b.x, c.x}));
  at->boxMaxZ.push_back(std::max({a.z, b.z, c.z}));
}

void TriangleQuadTree::AddVertex(TriangleQuadTreeNode& node, const Vector3& vertex, int32_t index) {
  TriangleQuadTreeNode* at = &node;
  for (;;) {
    Rect quadrant;
    // A vertex outside the root's rectangle fits no quadrant and stays in the root.
    const int i = at->depth != mMaxDepth ? GetRegionIndex(at->bounds, vertex, quadrant) : -1;
    if (i < 0) break;
    if (!at->children[i]) at->children[i] = std::make_unique<TriangleQuadTreeNode>(quadrant, at->depth + 1);
    at = at->children[i].get();
  }
  at->vertices.push_back({vertex, index});
}


template <bool ordered, class Test>
bool TriangleQuadTree::AnyTriangle(const TriangleQuadTreeNode& node, float minX, float minZ, float maxX, float maxZ,
                                   Test& test) const {
  // The root is never pruned: triangles reaching outside it are kept there and
  // must be found by queries beyond its rectangle too.
  if (node.depth > 0 && !node.IsIntersected(minX, minZ, maxX, maxZ)) return false;
  const size_t n = node.triangles.size();
  // NaN bounds bypass the grid. In the plain scan their comparisons are all false, so no box is
  // skipped and the exact test decides.
  if (node.gridded && !std::isnan(minX) && !std::isnan(minZ) && !std::isnan(maxX) && !std::isnan(maxZ)) {
    // One buffer serves the whole walk, because a node finishes with its candidates before its
    // children are visited. It only grows.
    if (mCandidates.size() < n) mCandidates.resize(n);
    const auto testAll = [&](const uint32_t* found, size_t count) {
      for (size_t k = 0; k < count; ++k) {
        const Triangle& t = node.triangles[found[k]];
        if (test(mVertices[t[0]], mVertices[t[1]], mVertices[t[2]], t)) return true;
      }
      return false;
    };
    uint32_t* found = mCandidates.data();
    if constexpr (ordered) {
      const size_t count = node.grid.Find(minX, minZ, maxX, maxZ, found);
      // Candidates are positions in the node's list, so sorting them restores list order.
      if (!node.grid.FindsInOrder()) std::sort(found, found + count);
      if (testAll(found, count)) return true;
    } else if (node.grid.FindUntil(minX, minZ, maxX, maxZ, found, testAll)) {
      return true;
    }
  } else if (ScanAll(node, minX, minZ, maxX, maxZ, test)) {
    return true;
  }
  for (const auto& child : node.children)
    if (child && AnyTriangle<ordered>(*child, minX, minZ, maxX, maxZ, test)) return true;
  return false;
}

template <class Test>
bool TriangleQuadTree::ScanAll(const TriangleQuadTreeNode& node, float minX, float minZ, float maxX, float maxZ,
                               Test& test) const {
  // Boxes are checked 64 at a time, so an early hit saves the rest: 100 triangles make runs of 64
  // and 36.
  constexpr size_t kChunk = 64;
  const size_t n = node.triangles.size();
  for (size_t base = 0; base < n; base += kChunk) {
    const size_t m = std::min(kChunk, n - base);
    const float *x0 = &node.boxMinX[base], *z0 = &node.boxMinZ[base], *x1 = &node.boxMaxX[base],
                *z1 = &node.boxMaxZ[base];
    uint8_t near[kChunk];
    // The single & evaluates all four comparisons without branching. Each is a negated miss, so
    // touching boxes stay in.
    for (size_t j = 0; j < m; ++j)
      near[j] = static_cast<uint8_t>(!(x1[j] < minX) & !(x0[j] > maxX) & !(z1[j] < minZ) & !(z0[j] > maxZ));
    for (size_t j = 0; j < m; ++j) {
      if (!near[j]) continue;
      const Triangle& t = node.triangles[base + j];
      if (test(mVertices[t[0]], mVertices[t[1]], mVertices[t[2]], t)) return true;
    }
  }
  return false;
}

bool TriangleQuadTree::IsTriangleIntersectedWithCircle(float centerX, float centerZ, float radius) const {
  if (!mRootNode) return false;
  // Reversed, the upward-facing triangles run counter-clockwise in (x, z), as the circle test needs.
  auto test = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Triangle&) {
    return KXW::Map::Utils::TriangleCircleIntersection2D(
        centerX, centerZ, radius, {engine::Vector2(c.x, c.z), engine::Vector2(b.x, b.z), engine::Vector2(a.x, a.z)});
  };
  // The circle's bounding square picks the candidates; the exact test then rejects those that only
  // meet its corners.
  return AnyTriangle<false>(*mRootNode, centerX - radius, centerZ - radius, centerX + radius, centerZ + radius, test);
}

bool TriangleQuadTree::IsTriangleIntersectedWithConvexPolygon(const std::vector<Vector3>& convexPolygon,
                                                              const Rect& bounds) {
  if (!mRootNode) return false;
  // Reversed as for the circle, into the scratch triangle that the constructor sized to three. The
  // bounds must cover the whole polygon, since triangles outside them are skipped untested.
  auto test = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Triangle&) {
    mTriangleVertices[0] = c;
    mTriangleVertices[1] = b;
    mTriangleVertices[2] = a;
    return ConvexPolygonCollisionCheck::ConvexPolygonHit2D(mTriangleVertices, convexPolygon);
  };
  return AnyTriangle<false>(*mRootNode, bounds.XMin(), bounds.YMin(), bounds.XMax(), bounds.YMax(), test);
}

bool TriangleQuadTree::IsTriangleIntersectedWithRectangle(float minX, float minZ, float maxX, float maxZ) const {
  if (!mRootNode) return false;
  auto test = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Triangle&) {
    return KXW::Map::Utils::TriangleRectangleIntersection2D(minX, minZ, maxX, maxZ, a.x, a.z, b.x, b.z, c.x, c.z);
  };
  return AnyTriangle<false>(*mRootNode, minX, minZ, maxX, maxZ, test);
}

std::vector<TriangleQuadTree::Triangle> TriangleQuadTree::GetIntersectedTriangles(float minX, float minZ, float maxX,
                                                                                    float maxZ) const {
  std::vector<Triangle> out;
  if (!mRootNode) return out;
  auto collect = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Triangle& t) {
    if (KXW::Map::Utils::TriangleRectangleIntersection2D(minX, minZ, maxX, maxZ, a.x, a.z, b.x, b.z, c.x, c.z))
      out.push_back(t);
    return false;  // every hit, no early end
  };
  // The ordered walk makes the result's order independent of whether a node has a grid.
  AnyTriangle<true>(*mRootNode, minX, minZ, maxX, maxZ, collect);
  return out;
}

namespace {
bool HitVertexIn(const TriangleQuadTreeNode& node, float cx, float cz, float r, float nearest,
                 std::optional<VertexInfo>& out) {
  if (!node.IsIntersected(cx - r, cz - r, cx + r, cz + r)) return false;
  bool found = false;
  for (const VertexInfo& v : node.vertices) {
    // Squared 3D distance less the squared radius: zero on the sphere, negative inside. Height
    // counts: with r = 5, a vertex 3 away in x and 4 up gives 9 + 16 - 25 = 0 and is a hit.
    const float d = (v.position - Vector3(cx, 0, cz)).SqrMagnitude() - r * r;
    if (d <= 0) {
      found = true;
      if (d < nearest) {
        nearest = d;
        out = v;
      }
      break;
    }
  }
  // Each child starts from this node's nearest value: siblings do not see each other's finds.
  for (const auto& child : node.children)
    if (child && HitVertexIn(*child, cx, cz, r, nearest, out)) found = true;
  return found;
}
}  // namespace

bool TriangleQuadTree::GetHitVertex(float centerX, float centerZ, float radius,
                                    std::optional<VertexInfo>& vertexInfo) const {
  vertexInfo.reset();
  if (!mRootNode) return false;
  // Starting from the largest float lets the first hit be stored; without a hit the output stays
  // empty from the reset above.
  return HitVertexIn(*mRootNode, centerX, centerZ, radius, std::numeric_limits<float>::max(), vertexInfo);
}
