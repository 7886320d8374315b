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
#include "engine/math/Vector4.h"
#include "engine/render/TextAnchor.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIVertex.h"

namespace engine {

class RenderTexture;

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

  // What it draws with: the override when set, else the shared default UI material.
  virtual std::shared_ptr<Material> material() const;
  void SetMaterial(std::shared_ptr<Material> m);
  const std::shared_ptr<Material>& materialOverride() const { return material_; }
  static const std::shared_ptr<Material>& defaultGraphicMaterial();
  // The texture it draws; the plain white one unless a subclass has its own.
  virtual std::shared_ptr<Texture2D> mainTexture() const;
  // Its place in its canvas's drawing order (0 is drawn first); -1 when it
  // is not drawn (inactive, disabled, culled or without a canvas).
  int depth() const;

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
  Graphic(const Graphic& o)
      : Behaviour(o), color(o.color), raycastTarget(o.raycastTarget), material_(o.material_) {}
  // Fills the mesh; the default is one quad over the rect in the drawn colour.
  virtual void OnPopulateMesh(VertexHelper& vh);

 private:
  void Enqueue();
  bool vertsDirty_ = false, layoutDirty_ = false, materialDirty_ = false, queued_ = false;
  std::shared_ptr<Material> material_;
  std::vector<UIVertex> mesh_;
  int fills_ = 0;
};

// A component that can make screen points miss the graphics on its object
// and below it (up to a canvas that overrides sorting).
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(const Vector2& screenPoint, const Camera* eventCamera) const = 0;
};

// The graphics a canvas draws itself (not those of nested canvases), in
// drawing order: hierarchy order, active and enabled, not culled. Read from
// the hierarchy at each call, so it follows re-parenting and switches.
class GraphicRegistry {
 public:
  static std::vector<Graphic*> GetGraphicsForCanvas(const Canvas* canvas);
  // The same into `out` (cleared first), allocating only to grow it.
  static void GetGraphicsForCanvas(const Canvas* canvas, std::vector<Graphic*>& out);
};

// A graphic that a mask above it clips; maskable false opts out.
class MaskableGraphic : public Graphic {
 public:
  bool maskable = true;
  // Whether an enabled mask above it (within its canvas) clips it.
  bool IsMasked() const;

 protected:
  MaskableGraphic() = default;
  MaskableGraphic(const MaskableGraphic&) = default;
};

// A texture drawn through a rectangle of its coordinates.
class RawImage : public MaskableGraphic {
 public:
  static constexpr const char* kTypeName = "engine.RawImage";
  std::shared_ptr<Texture2D> texture;
  // A render target shown in place of the texture while set.
  std::shared_ptr<RenderTexture> renderTarget;
  Rect uvRect{0, 0, 1, 1};

  RawImage() = default;
  RawImage(const RawImage&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<RawImage>(); }
  std::shared_ptr<Texture2D> mainTexture() const override;

 protected:
  // One quad over the rect with the UV rect's corners.
  void OnPopulateMesh(VertexHelper& vh) override;
};

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

// A sprite drawn whole (simple), as nine slices by its border (sliced, the
// centre optional), repeated at its size inside the border (tiled) or in part
// (filled: horizontal, vertical or radial from an origin by an amount).
// Without a sprite it draws its rect in white. With an alpha hit-test
// threshold above 0, points where the sprite's alpha is below it miss.
class Image : public MaskableGraphic, public ICanvasRaycastFilter {
 public:
  static constexpr const char* kTypeName = "engine.Image";
  enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // Origins per method: horizontal Left 0, Right 1; vertical Bottom 0, Top 1;
  // radial 90 the corners BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3;
  // radial 180 and 360 the edges Bottom 0, Left 1, Top 2, Right 3.
  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  bool fillCenter = true;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  float alphaHitTestMinimumThreshold = 0;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; a change redraws.
  void SetFillAmount(float v);
  bool hasBorder() const;
  // Descriptions name the sprite by its texture asset: the whole texture, pivot at the centre.
  std::shared_ptr<Texture2D> SpriteTexture() const { return sprite ? sprite->Texture() : nullptr; }
  void SetSpriteTexture(const std::shared_ptr<Texture2D>& t) { sprite = t ? Sprite::FromTexture(t) : nullptr; }
  std::shared_ptr<Texture2D> mainTexture() const override;
  // Reads the sprite's pixel under the point; an unreadable texture is logged and counts as a hit.
  bool IsRaycastLocationValid(const Vector2& screenPoint, const Camera* eventCamera) const override;

  Image() = default;
  Image(const Image&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Image>(); }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  float fillAmount_ = 1;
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
  // Its rect snapped to the canvas's pixels: headless, the rect itself.
  Rect GetPixelAdjustedRect() const;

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

}  // namespace engine
