#pragma once
// UI graphics as data: a colour and a raycast switch; images show a sprite,
// raw images a texture, texts a string in a font at a size and style within
// their rect transform.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIVertex.h"

namespace engine {

class Camera;
class Canvas;
class Material;
class TextGenerator;
class CanvasRenderer;
class VertexHelper;
struct TextGenerationSettings;

// Graphics are rebuilt in the canvas update, a frame phase after LateUpdate
// and before the end-of-frame waits: every graphic marked dirty since the
// last update fills its mesh once, however many changes it saw.
class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  void SetAllDirty();
  void SetVerticesDirty();
  void SetLayoutDirty();
  void SetMaterialDirty();
  bool IsVerticesDirty() const { return vertsDirty_; }
  bool IsLayoutDirty() const { return layoutDirty_; }
  bool IsMaterialDirty() const { return materialDirty_; }
  // Fills the mesh when its vertices are dirty and clears the flags.
  void Rebuild();
  // The mesh of the last fill, and how many fills ran.
  const std::vector<UIVertex>& MeshVertices() const { return mesh_; }
  int MeshFillCount() const { return fills_; }

  // Rebuilds every dirty graphic once; the frame loop calls it.
  static void PerformCanvasUpdate();
  static size_t PendingRebuildCount();
  static void ResetForTests();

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

  void OnEnable() override { SetAllDirty(); }

 protected:
  Graphic() = default;
  Graphic(const Graphic& o) : Behaviour(o), color(o.color), raycastTarget(o.raycastTarget) {}
  // Fills the mesh; the default is one quad over the rect in the drawn colour.
  virtual void OnPopulateMesh(VertexHelper& vh);

 private:
  void Enqueue();
  bool vertsDirty_ = false, layoutDirty_ = false, materialDirty_ = false, queued_ = false;
  std::vector<UIVertex> mesh_;
  int fills_ = 0;
};

// A graphic that draws with a material and a main texture of its own; the
// defaults are no material (the UI default) and the plain white texture.
class MaskableGraphic : public Graphic {
 public:
  virtual std::shared_ptr<Material> material() const { return nullptr; }
  virtual std::shared_ptr<Texture2D> mainTexture() const;

 protected:
  MaskableGraphic() = default;
  MaskableGraphic(const MaskableGraphic&) = default;
};

// A texture drawn through a rectangle of its coordinates.
class RawImage : public Graphic {
 public:
  static constexpr const char* kTypeName = "engine.RawImage";
  std::shared_ptr<Texture2D> texture;
  Rect uvRect{0, 0, 1, 1};

  RawImage() = default;
  RawImage(const RawImage&) = default;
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

  Image() = default;
  Image(const Image&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Image>(); }
};

// Its text is read through GetText at each rebuild, and written through
// SetText; both, and the preferred sizes, can be overridden (localised texts
// show a key's entry). Changing the stored text requests a rebuild.
class Text : public Graphic {
 public:
  static constexpr const char* kTypeName = "engine.Text";
  std::shared_ptr<Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;
  bool supportRichText = true;

  virtual std::string GetText() const { return m_Text; }
  virtual void SetText(std::string value);
  // The text as stored, whatever GetText shows.
  const std::string& StoredText() const { return m_Text; }
  // Width of the text unwrapped, and height wrapped at the rect's width, in the rect's units.
  virtual float preferredWidth() const;
  virtual float preferredHeight() const;

  // The settings its text is laid out with, for a rectangle of that size.
  TextGenerationSettings GetGenerationSettings(const Vector2& extents) const;
  // Pixels per world unit of its canvas (1 without one).
  float PixelsPerUnit() const;

  Text() = default;
  Text(const Text&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Text>(); }

 protected:
  // One quad per UTF-16 unit of GetText, from the text generator.
  void OnPopulateMesh(VertexHelper& vh) override;
  // The same for `text` through the caller's generator, which keeps the
  // records; false (and an empty mesh) without a font.
  bool PopulateText(TextGenerator& generator, std::string_view text, VertexHelper& vh) const;
  // Stores the text; a change requests a rebuild.
  void StoreText(std::string&& value);

 private:
  std::string m_Text;
};

// Registers the UI component types and their described fields.
void RegisterUiTypes();
// The event system and controls part of it (EventSystem.cpp).
void RegisterUiControlTypes();

// Exports the rect transform, canvas group and graphics to scripts; once per process.
void ExportUiTypes();

}  // namespace engine
