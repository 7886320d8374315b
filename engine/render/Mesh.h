#pragma once
// Mesh data: vertex positions and triangles as indices into them (32-bit, so
// large meshes need no sub-division). Shared by renderers and mesh colliders.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Object.h"

namespace engine {

class Mesh : public Object {
 public:
  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

  std::vector<Vector3> vertices;
  // Three indices per triangle.
  std::vector<int32_t> triangles;
};

}  // namespace engine
