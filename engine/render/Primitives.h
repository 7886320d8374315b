#pragma once
// Built-in primitive shapes: a mesh of each (shared, by name, so templates
// can name them) and objects made of one with a mesh filter, a mesh
// renderer drawing the default material and a collider of the shape.
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class SceneObject;

enum class PrimitiveType { Sphere, Cube, Plane };

class Primitives {
 public:
  // A unit sphere and cube around the origin; a 10 by 10 plane in x-z facing up.
  static std::shared_ptr<Mesh> BuiltinMesh(std::string_view name);
  static std::shared_ptr<Mesh> BuiltinMesh(PrimitiveType type);
  static const char* Name(PrimitiveType type);
  // The material of new primitives.
  static const std::shared_ptr<Material>& DefaultMaterial();
  // A new root object named after the shape.
  static SceneObject* Create(PrimitiveType type);
};

}  // namespace engine
