#pragma once
// A navigation mesh asset: the walkable ground as vertices and triangles, the
// edge graph and the triangle quad tree, made offline by kxw-navmesh and only
// read here, apart from what each search writes into the graph (its start and
// end links, crossing points and step costs). FindPath locates both points
// through the quad tree, runs A* over the edge graph and pulls the route
// through the crossed edges with a funnel pass. Main thread only; searches
// on one asset must not overlap.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/math/Vector3.h"
#include "troops/navigation/AdjacencyMatrix.h"
#include "troops/navigation/NavigationGeometry.h"
#include "troops/navigation/QuadTree.h"
#include "troops/navigation/TriangleLocator.h"

class PathMgr : public engine::DataAsset {
 public:
  using Triangle = KXW::Navigation::Triangle;
  using Vector2 = KXW::Navigation::Vector2;
  using Vector3 = KXW::Navigation::Vector3;

  // The data-asset kind of ".navmesh" entries.
  static constexpr const char* kKindName = "navmesh";
  static void RegisterAssetKind();

  explicit PathMgr(std::string name = {}) : DataAsset(std::move(name)) {}

  std::vector<Vector3> vertices;
  std::vector<Triangle> triangles;
  AdjacencyMatrix adjacencyMatrix;
  QuadTree quadTree;

  // Point-in-triangle tests and quad-tree candidates while locating points.
  static inline int32_t FindCount = 0;
  static inline int32_t CheckCount = 0;

  const Triangle& Tria(int idx) const { return triangles[static_cast<size_t>(idx)]; }
  const Vector3& Vert(int idx) const { return vertices[static_cast<size_t>(idx)]; }

  // Edges and corners count as inside, within the tolerance, in either winding.
  bool PointIn(const Triangle& t, const Vector3& p) const;
  int IntersectPointCount(const Triangle& t, const KXW::Navigation::Rect& r) const;
  static bool CommonVec(const Triangle& t, int index);
  static int CommonVecCnt(const Triangle& t, const Triangle& other);

  // Empty when s or e lies on no triangle or nothing connects them; [s, e]
  // within one triangle; otherwise s, the corners the route turns at, e.
  std::vector<engine::Vector3> FindPath(const engine::Vector3& s, const engine::Vector3& e);

  // The triangle holding v, or none.
  std::optional<Triangle> GetIndex(const Vector3& v);
  void InitParam();
  void InitHeap(int cnt);
  void Push(int idx);
  int Pop();
  void Swim(int c);
  void Sink(int p);
  // The funnel pass over the route in `heap`; appends its points to result.
  void CreatPathPoint(std::vector<Vector3>& result, const Vector3& startPos, const Vector3& endPos);
  // The two ends of edge (aIndex, bIndex) as seen travelling from selfCenter to otherCenter.
  void GetLeftRightPoint(const Vector3& selfCenter, const Vector3& otherCenter, int aIndex, int bIndex,
                         Vector3& leftPoint, Vector3& rightPoint) const;
  // The route position the funnel resumes from after a corner.
  static int PreComIndex(const Vector3& inflexion, int curIdx, const std::vector<Vector3>& leftPointRecord,
                         const std::vector<Vector3>& rightPointRecord);

  // The stored structure is whole: what the file reader checks. Empty when
  // it is, else what is wrong. FindPath refuses (logged, empty) a mesh that
  // scripts made inconsistent.
  // asStored: as a file holds it, with no links on the start and end nodes.
  std::string CheckStructure(bool asStored = false) const;
  // Scripts replace the stored fields through these.
  void SetVertices(std::vector<Vector3> v);
  void SetTriangles(std::vector<Triangle> t);
  void SetAdjacencyMatrix(AdjacencyMatrix m);
  void SetQuadTree(QuadTree q);

  // The working state, read by tests.
  int heapSize() const { return heapSize_; }
  const std::vector<int32_t>& heap() const { return heap_; }

 private:
  bool SearchReady();

  std::vector<uint8_t> mark_;
  std::vector<int32_t> pre_;
  std::vector<float> fDist_, gDist_, hDist_;
  std::vector<int32_t> heap_, heapIdx_;
  int heapSize_ = 0;
  // Working state that the last search left off its initial values; the
  // next search resets those only.
  std::vector<int32_t> touched_;
  std::vector<uint8_t> isTouched_;
  bool paramsClean_ = false;
  std::vector<Vector3> leftPointRecord_, rightPointRecord_, route_;
  TriangleLocator locator_;
  // Made when the stored fields pass the check: each inner node's edge ends in (x, z), read by every
  // step of the search, and the part of the graph each inner node lies in, so that a search between
  // parts that no link joins ends at once, as the full search would, with no route.
  struct EdgeEnds {
    float ax, az, bx, bz;
  };
  std::vector<EdgeEnds> edgeEnds_;
  std::vector<int32_t> part_;
  void BuildSearchIndex();
  bool MayConnect(const Triangle& s, const Triangle& e) const;
  // Whether the stored fields passed CheckStructure since they last changed.
  enum class Checked : uint8_t { No, Good, Bad } checked_ = Checked::No;
};
