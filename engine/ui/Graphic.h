#pragma once
// UI graphics as data: a colour and a raycast switch; images show a sprite,
// raw images a texture, texts a string in a font at a size and style within
// their rect transform.
#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;
class Canvas;
class CanvasRenderer;
struct TextGenerationSettings;

class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // The object's transform when it is a rect transform, else null.
  RectTransform* GetRectTransform() const;
  // The nearest enabled canvas above it (its own object included), or null.
  Canvas* GetCanvas() const;
  // The canvas renderer on its object, added on first use.
  CanvasRenderer* GetCanvasRenderer();
  // The colour it draws with: its own times its canvas renderer's.
  Color DrawnColor() const;
  // Whether a screen point hits it through the camera (null: an overlay):
  // drawn, a raycast target, inside its rect, and no canvas group above it
  // blocking raycasts.
  virtual bool Raycast(const Vector2& screenPoint, const Camera* eventCamera) const;
};

// A texture drawn through a rectangle of its coordinates.
class RawImage : public Graphic {
 public:
  static constexpr const char* kTypeName = "engine.RawImage";
  std::shared_ptr<Texture2D> texture;
  Rect uvRect{0, 0, 1, 1};

  std::shared_ptr<Component> Clone() const override { return CloneAs<RawImage>(); }
};

enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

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
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;
  bool supportRichText = true;

  // The settings its text is laid out with, for a rectangle of that size.
  TextGenerationSettings GetGenerationSettings(const Vector2& extents) const;
  // Pixels per world unit of its canvas (1 without one).
  float PixelsPerUnit() const;

  std::shared_ptr<Component> Clone() const override { return CloneAs<Text>(); }
};

// Registers the UI component types and their described fields.
void RegisterUiTypes();
// The event system and controls part of it (EventSystem.cpp).
void RegisterUiControlTypes();

// Exports the rect transform, canvas group and graphics to scripts; once per process.
void ExportUiTypes();

}  // namespace engine
