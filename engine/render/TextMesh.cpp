/*
 * Makes the font material on first use and keeps it for the process.
 */
#include "engine/render/TextMesh.h"

namespace engine {

const std::shared_ptr<Material>& TextMesh::BuiltinFontMaterial() {
  static const auto material = std::make_shared<Material>("Font Material", "GUI/Text Shader");
  return material;
}

}  // namespace engine
