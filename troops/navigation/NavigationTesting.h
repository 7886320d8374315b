#pragma once
// For the navigation tests: meshes from vertex and corner lists, through the
// asset builder (no welding) or as bare lists. Include it from tests only.
#include <array>
#include <memory>
#include <vector>

#include "tools/kxw-navmesh/NavMeshBuilder.h"
#include "troops/navigation/PathMgr.h"

namespace navtest {

// Built whole (tree and graph) unless `full` is false: then the lists only,
// triangles numbered by position and without edges.
inline std::shared_ptr<PathMgr> MeshOf(const std::vector<engine::Vector3>& vertices,
                                       const std::vector<std::array<int32_t, 3>>& triangles, bool full = true) {
  if (full) {
    kxwnavmesh::Soup soup{vertices, triangles};
    kxwnavmesh::Options o;
    o.weldTolerance = 0;
    return kxwnavmesh::Build(soup, o).mesh;
  }
  auto pm = std::make_shared<PathMgr>();
  for (const auto& v : vertices) pm->vertices.emplace_back(v);
  for (const auto& t : triangles) {
    KXW::Navigation::Triangle tri;
    tri.index = static_cast<int32_t>(pm->triangles.size());
    tri.aIndex = t[0];
    tri.bIndex = t[1];
    tri.cIndex = t[2];
    pm->triangles.push_back(tri);
  }
  return pm;
}

// Six triangles in an L; vertex 4, the inner corner, stands `cornerHeight` high.
inline std::shared_ptr<PathMgr> LShape(float cornerHeight = 0) {
  return MeshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, cornerHeight, 1}, {2, 0, 1}, {1, 0, 2}, {2, 0, 2}},
                {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {4, 5, 7}, {4, 7, 6}});
}

}  // namespace navtest
