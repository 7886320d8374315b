#pragma once
// Mesh data: vertex positions and triangles as indices into them (32-bit, so
// large meshes need no sub-division). Shared by renderers and mesh colliders.
// The data stays readable after it is set; nothing is uploaded anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Object.h"

namespace engine {

enum class MeshTopology { Triangles, Lines, LineStrip };

class Mesh : public Object {
 public:
  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

  std::vector<Vector3> vertices;
  // Three indices per triangle.
  std::vector<int32_t> triangles;
  std::vector<Vector2> uv;
  std::vector<Vector3> normals;
  // The box around the vertices as last recalculated.
  Bounds bounds;

  // The index list by topology: triangles, line pairs or one line strip; the
  // bounds follow the vertices.
  void SetIndices(std::vector<int32_t> indices, MeshTopology topology);
  MeshTopology GetTopology() const { return topology_; }
  void RecalculateBounds();
  // Per vertex, the normalised sum of the faces' normals around it (by area).
  void RecalculateNormals();
  // Removes every vertex, index and attribute.
  void Clear();

 private:
  MeshTopology topology_ = MeshTopology::Triangles;
};

}  // namespace engine
