#pragma once
// Mesh data: vertex positions and attributes, and sub-meshes, each an index
// list with its own topology. Sub-mesh 0's indices are `triangles`, so code
// that only knows one list keeps working. Shared by renderers and mesh
// colliders; nothing is uploaded anywhere, an upload only counts and may drop
// readability.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Object.h"

namespace engine {

enum class MeshTopology { Triangles = 0, Lines = 3, LineStrip = 4, Points = 5 };
enum class IndexFormat { UInt16 = 0, UInt32 = 1 };

class Mesh : public Object {
 public:
  static constexpr size_t kMaxUInt16Vertices = 65535;

  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

  std::vector<Vector3> vertices;
  // Sub-mesh 0's indices; three per triangle when its topology is triangles.
  std::vector<int32_t> triangles;
  std::vector<Vector2> uv;
  std::vector<Vector3> normals;
  std::vector<Color> colors;
  std::vector<Color32> colors32;
  // The box around the vertices as last recalculated.
  Bounds bounds;

  // Refuses (logged, the mesh unchanged) a non-finite vertex, or more
  // vertices than a 16-bit index format addresses; the bounds follow.
  bool SetVertices(std::vector<Vector3> v);

  // 32-bit until set; 16-bit refuses a mesh of more than 65,535 vertices.
  IndexFormat GetIndexFormat() const { return indexFormat_; }
  bool SetIndexFormat(IndexFormat format);

  // At least 1; a larger count adds empty triangle lists, a smaller drops the last.
  int SubMeshCount() const { return static_cast<int>(extra_.size()) + 1; }
  void SetSubMeshCount(int count);
  // Refuses (logged, the mesh unchanged) an index outside the vertices or a
  // sub-mesh past the count; the bounds follow the vertices.
  bool SetIndices(std::vector<int32_t> indices, MeshTopology topology, int subMesh = 0);
  bool SetTriangles(std::vector<int32_t> indices, int subMesh) {
    return SetIndices(std::move(indices), MeshTopology::Triangles, subMesh);
  }
  // Empty for a sub-mesh past the count.
  const std::vector<int32_t>& GetIndices(int subMesh = 0) const;
  MeshTopology GetTopology(int subMesh = 0) const;

  void RecalculateBounds();
  // Per vertex, the normalised sum of the triangles' normals around it (by area).
  void RecalculateNormals();
  // Removes every vertex, index, attribute and sub-mesh.
  void Clear();

  // A hint that the mesh changes often.
  void MarkDynamic() { dynamic_ = true; }
  bool IsDynamic() const { return dynamic_; }
  // Counts the upload; the data stays readable unless asked otherwise, and a
  // mesh no longer readable refuses further writes through its setters.
  void UploadMeshData(bool markNoLongerReadable);
  bool IsReadable() const { return readable_; }
  int UploadCount() const { return uploads_; }

 private:
  struct SubMesh {
    std::vector<int32_t> indices;
    MeshTopology topology = MeshTopology::Triangles;
  };
  bool Writable(const char* what) const;

  MeshTopology topology_ = MeshTopology::Triangles;
  std::vector<SubMesh> extra_;  // sub-meshes 1 and on
  IndexFormat indexFormat_ = IndexFormat::UInt32;
  bool dynamic_ = false;
  bool readable_ = true;
  int uploads_ = 0;
};

}  // namespace engine
