#pragma once
// A text shown in the world, for debug labels: the text, its size and where
// it is anchored. It is drawn by a mesh renderer with the built-in font's
// material; headless, nothing is laid out.
#include <memory>
#include <string>

#include "engine/assets/Material.h"
#include "engine/render/TextAnchor.h"
#include "engine/scene/Component.h"

namespace engine {


class TextMesh : public Component {
 public:
  static constexpr const char* kTypeName = "engine.TextMesh";

  std::string text;
  int fontSize = 0;  // 0: the font's own size
  float characterSize = 1.0f;
  TextAnchor anchor = TextAnchor::UpperLeft;

  // The material of the built-in font ("Arial.ttf"), one shared instance.
  static const std::shared_ptr<Material>& BuiltinFontMaterial();

  std::shared_ptr<Component> Clone() const override { return CloneAs<TextMesh>(); }
};

}  // namespace engine
