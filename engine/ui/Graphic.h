#pragma once
// UI graphics as data: a colour and a raycast switch; images show a sprite,
// texts a string in a font at a size and style within their rect transform.
#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // The object's transform when it is a rect transform, else null.
  RectTransform* GetRectTransform() const;
};

class Image : public Graphic {
 public:
  static constexpr const char* kTypeName = "engine.Image";
  std::shared_ptr<Sprite> sprite;

  std::shared_ptr<Component> Clone() const override { return CloneAs<Image>(); }
};

class Text : public Graphic {
 public:
  static constexpr const char* kTypeName = "engine.Text";
  std::string text;
  std::shared_ptr<Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;

  std::shared_ptr<Component> Clone() const override { return CloneAs<Text>(); }
};

// Registers the UI component types and their described fields.
void RegisterUiTypes();

// Exports the rect transform, canvas group and graphics to scripts; once per process.
void ExportUiTypes();

}  // namespace engine
