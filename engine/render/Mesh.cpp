/*
 * Guards mesh data on its way in and derives bounds and normals from it. The setters check
 * everything first and assign last, so a refused call logs its reason and leaves the mesh as it
 * was. Indices are checked against the current vertices, so vertices must be set before them.
 * Sub-mesh 0 lives in `triangles` and `topology_`, and sub-mesh n from 1 on in `extra_[n - 1]`.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"

namespace engine {

namespace {
void Refuse(const Mesh& m, const std::string& why) { Log::Error("mesh \"" + m.Name() + "\": " + why); }
}  // namespace

bool Mesh::Writable(const char* what) const {
  if (readable_) return true;
  Refuse(*this, std::string("not readable, ") + what + " refused");
  return false;
}

bool Mesh::SetVertices(std::vector<Vector3> v) {
  if (!Writable("vertices")) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z)) {
      Refuse(*this, "vertex " + std::to_string(i) + " is not finite");
      return false;
    }
  }
  // Exactly 65,535 vertices still pass; 65,536 are refused until the format is 32-bit.
  if (indexFormat_ == IndexFormat::UInt16 && v.size() > kMaxUInt16Vertices) {
    Refuse(*this, std::to_string(v.size()) + " vertices need 32-bit indices");
    return false;
  }
  vertices = std::move(v);
  RecalculateBounds();
  return true;
}

bool Mesh::SetIndexFormat(IndexFormat format) {
  if (format == IndexFormat::UInt16 && vertices.size() > kMaxUInt16Vertices) {
    Refuse(*this, std::to_string(vertices.size()) + " vertices need 32-bit indices");
    return false;
  }
  indexFormat_ = format;
  return true;
}

// Sub-mesh 0 is not in `extra_`, hence the minus one: a count of 3 keeps two extras, and 0 or a
// negative count keeps none.
void Mesh::SetSubMeshCount(int count) { extra_.resize(static_cast<size_t>(std::max(count, 1) - 1)); }

bool Mesh::SetIndices(std::vector<int32_t> indices, MeshTopology topology, int subMesh) {
  if (!Writable("indices")) return false;
  if (subMesh < 0 || subMesh >= SubMeshCount()) {
    Refuse(*this, "no sub-mesh " + std::to_string(subMesh));
    return false;
  }
  // With no vertices n is 0 and any index is refused, though an empty list passes.
  const auto n = static_cast<int64_t>(vertices.size());
  for (int32_t i : indices) {
    if (i < 0 || i >= n) {
      Refuse(*this, "index " + std::to_string(i) + " is outside its " + std::to_string(n) + " vertices");
      return false;
    }
  }
  if (subMesh == 0) {
    triangles = std::move(indices);
    topology_ = topology;
  } else {
    extra_[static_cast<size_t>(subMesh - 1)] = {std::move(indices), topology};
  }
  // The indices do not affect the box; this picks up vertices that were written straight into the
  // public vector.
  RecalculateBounds();
  return true;
}

const std::vector<int32_t>& Mesh::GetIndices(int subMesh) const {
  // A static empty list, so that the returned reference stays valid.
  static const std::vector<int32_t> none;
  if (subMesh == 0) return triangles;
  if (subMesh < 0 || subMesh >= SubMeshCount()) return none;
  return extra_[static_cast<size_t>(subMesh - 1)].indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const {
  // A number outside the sub-meshes answers with sub-mesh 0's topology, while GetIndices gives an
  // empty list for it.
  if (subMesh <= 0 || subMesh >= SubMeshCount()) return topology_;
  return extra_[static_cast<size_t>(subMesh - 1)].topology;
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
  const auto n = static_cast<int32_t>(vertices.size());
  for (int s = 0; s < SubMeshCount(); ++s) {
    if (GetTopology(s) != MeshTopology::Triangles) continue;
    const std::vector<int32_t>& tris = GetIndices(s);
    // Leftover indices are ignored: 7 of them make triangles at 0 and 3. Adding to i, rather than
    // subtracting from the unsigned size, keeps an empty list from wrapping round.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      const int32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
      // The vectors are public and SetVertices does not recheck existing indices, so a triangle
      // may point past the vertices here; it is skipped.
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      // Clockwise seen from the front, as the left-handed frame draws it.
      const Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
      // The cross product's length is twice the triangle's area, so larger triangles weigh more in
      // the sum.
      for (int32_t k : {a, b, c}) normals[k] += face;
    }
  }
  for (Vector3& v : normals) v = v.Normalized();
}

// The index format, the dynamic mark, readability and the upload count are kept.
void Mesh::Clear() {
  vertices.clear();
  triangles.clear();
  uv.clear();
  normals.clear();
  colors.clear();
  colors32.clear();
  extra_.clear();
  bounds = Bounds();
  topology_ = MeshTopology::Triangles;
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  ++uploads_;
  // Nothing in the class sets this back, so the setters that call Writable refuse from here on.
  if (markNoLongerReadable) readable_ = false;
}

}  // namespace engine
