#pragma once
// Shaders by name, and the shader state shared by every material: the global
// keywords. The names are the engine's built-in ones and the game's shaders
// that the map and the UI use; a name outside the table finds nothing.
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Material.h"
#include "engine/scene/Object.h"

namespace engine {

class Shader : public Object {
 public:
  using Object::Object;

  // One shared instance per known name; null for an unknown one.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // A new material drawing with the shader.
  static std::shared_ptr<Material> NewMaterial(const Shader& shader, std::string name = {});

  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  static void ResetGlobalsForTests();
};

}  // namespace engine
