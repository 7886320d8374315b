#pragma once
// Finds, per quad-tree node, the stored triangles that may hold a point: each
// node with many triangles gets a grid over them, a cell listing (in the
// node's order) every triangle whose tolerant inside region reaches it. The
// first hit in a cell is then the node's first hit. Derived from the mesh
// when first needed; the stored tree is not changed.
#include <cstdint>
#include <vector>

#include "troops/navigation/NavigationGeometry.h"

class PathMgr;

class TriangleLocator {
 public:
  // Whether it was built from this mesh's current fields (by address and size).
  bool BuiltFor(const PathMgr& pm) const;
  // Without grids (a mesh that is not whole) every node is scanned whole.
  void Build(const PathMgr& pm, bool withGrids);
  void Clear() { *this = TriangleLocator(); }

  // The node's positions (into its objects) to test for v, ascending; null
  // when the node has no grid and every position is a candidate.
  const int32_t* Candidates(int node, const KXW::Navigation::Vector3& v, size_t& count) const;

 private:
  struct Grid {
    float x0 = 0, z0 = 0, invX = 0, invZ = 0;
    int nx = 0, nz = 0;
    uint32_t first = 0;  // into cellStart_
  };
  std::vector<Grid> grids_;           // per node; nx == 0: no grid
  std::vector<uint32_t> cellStart_;   // per cell, into entries_, one past the end last
  std::vector<int32_t> entries_;
  const void* vertices_ = nullptr;
  const void* triangles_ = nullptr;
  const void* nodes_ = nullptr;
  size_t vertexCount_ = 0, triangleCount_ = 0, nodeCount_ = 0;
  uint64_t treeGeneration_ = 0;
};
