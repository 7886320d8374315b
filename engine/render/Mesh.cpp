#include "engine/render/Mesh.h"

#include <algorithm>

namespace engine {

void Mesh::SetIndices(std::vector<int32_t> indices, MeshTopology topology) {
  triangles = std::move(indices);
  topology_ = topology;
  RecalculateBounds();
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = Bounds();
    return;
  }
  Vector3 min = vertices[0], max = vertices[0];
  for (const Vector3& v : vertices) {
    min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
    max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
  }
  bounds = Bounds::FromMinMax(min, max);
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), Vector3::Zero());
  if (topology_ != MeshTopology::Triangles) return;
  const auto n = static_cast<int32_t>(vertices.size());
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const int32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    // Clockwise seen from the front, as the left-handed frame draws it.
    const Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    for (int32_t k : {a, b, c}) normals[k] += face;
  }
  for (Vector3& v : normals) v = v.Normalized();
}

void Mesh::Clear() {
  vertices.clear();
  triangles.clear();
  uv.clear();
  normals.clear();
  bounds = Bounds();
  topology_ = MeshTopology::Triangles;
}

}  // namespace engine
