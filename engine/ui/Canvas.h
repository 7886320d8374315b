#pragma once
// The canvas that UI elements draw on, its scaler and the per-graphic canvas
// renderer. A root canvas (one without a canvas above it) sizes its rect
// transform to the screen: as an overlay its world units are screen pixels;
// through a camera it stands at the plane distance in front of the camera and
// fills its view there. Without a camera a camera canvas behaves as an overlay.
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class RectTransform;

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Canvas";

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100.0f;
  int sortingOrder = 0;
  // A project sorting layer's id; 0 is "Default".
  int sortingLayerID = 0;
  bool overrideSorting = false;
  // The editor's not-editable hide flag: kept, it does nothing headless.
  bool notEditable = false;
  int targetDisplay = 0;
  float referencePixelsPerUnit = 100.0f;

  float ScaleFactor() const { return scaleFactor_; }
  // Values of 0 or less are refused.
  void SetScaleFactor(float f);

  bool IsRootCanvas() const;
  // The top canvas of this one's chain (itself when it is a root).
  Canvas* RootCanvas() const;
  // The sorting order that applies: its own when a root or overriding, else its parent canvas's.
  int EffectiveSortingOrder() const;
  // The sorting layer that applies, chosen as the sorting order is.
  int EffectiveSortingLayerID() const;
  std::string sortingLayerName() const;
  // An unknown name is the "Default" layer.
  void SetSortingLayerName(std::string_view name);
  // The camera that raycasts and conversions go through; null for an overlay.
  Camera* EventCamera() const;
  bool IsOverlay() const { return EventCamera() == nullptr; }

  // Applies the scaler on its object, then places and sizes a root canvas to the screen.
  void UpdateRootRect();

  // The nearest enabled canvas on the object or its ancestors.
  static Canvas* Of(const SceneObject* o);

  void Awake() override;
  void LateUpdate() override { UpdateRootRect(); }

  std::shared_ptr<Component> Clone() const override { return CloneAs<Canvas>(); }
  void RemapReferences(const CloneMap& map) override { worldCamera = map.Map(worldCamera); }

 private:
  float scaleFactor_ = 1.0f;
};

class CanvasScaler : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.CanvasScaler";
  enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;  // constant pixel size
  Vector2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0.0f;  // 0 matches the width, 1 the height
  float referencePixelsPerUnit = 100.0f;

  // The canvas scale for a screen size.
  float ScaleFor(float screenWidth, float screenHeight) const;
  // Writes the scale factor and reference pixels per unit to the canvas on its object.
  void Apply();

  void Update() override { Apply(); }
  std::shared_ptr<Component> Clone() const override { return CloneAs<CanvasScaler>(); }
};

// The drawing state of one graphic: a colour and alpha that multiply the
// graphic's, and a cull flag (a culled graphic neither draws nor is hit).
class CanvasRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "engine.CanvasRenderer";

  Color GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  float GetAlpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }
  bool cull = false;

  std::shared_ptr<Component> Clone() const override { return CloneAs<CanvasRenderer>(); }

 private:
  Color color_ = Color::White();
};

}  // namespace engine
