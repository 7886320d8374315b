/*
 * Finds the canvas that governs an object and fits root canvases to the screen or to a camera's
 * view. The root, sorting and event camera answers all climb the parents through Of, which passes
 * over disabled canvases. UpdateRootRect runs on Awake and in LateUpdate: an enabled scaler first
 * sets the scale factor, then the rect's size is divided by it and the local scale multiplied by
 * it, so the canvas still covers the same pixels.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Canvas::SetScaleFactor(float f) {
  // Written as a negation so that NaN is refused too; UpdateRootRect divides by this factor.
  if (!(f > 0)) {
    Log::Warning("Canvas.scaleFactor must be above 0");
    return;
  }
  scaleFactor_ = f;
}

Canvas* Canvas::Of(const SceneObject* o) {
  for (const Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent())
    for (Canvas* c : t->GetSceneObject()->GetComponents<Canvas>())
      if (c->Enabled()) return c;
  return nullptr;
}

bool Canvas::IsRootCanvas() const {
  const Transform* parent = GetTransform() ? GetTransform()->Parent() : nullptr;
  // The search starts at the parent because Of would otherwise find this canvas itself. A canvas
  // with only disabled canvases above it counts as a root.
  return !parent || Of(parent->GetSceneObject()) == nullptr;
}

Canvas* Canvas::RootCanvas() const {
  Canvas* c = const_cast<Canvas*>(this);
  while (!c->IsRootCanvas()) c = Of(c->GetTransform()->Parent()->GetSceneObject());
  return c;
}

int Canvas::EffectiveSortingOrder() const {
  // A nested canvas that overrides sorting ends the climb, for itself and for the canvases below
  // it that inherit.
  if (IsRootCanvas() || overrideSorting) return sortingOrder;
  return Of(GetTransform()->Parent()->GetSceneObject())->EffectiveSortingOrder();
}

int Canvas::EffectiveSortingLayerID() const {
  if (IsRootCanvas() || overrideSorting) return sortingLayerID;
  return Of(GetTransform()->Parent()->GetSceneObject())->EffectiveSortingLayerID();
}

std::string Canvas::sortingLayerName() const { return SortingLayers::IDToName(sortingLayerID); }
void Canvas::SetSortingLayerName(std::string_view name) { sortingLayerID = SortingLayers::NameToID(name); }

Camera* Canvas::EventCamera() const {
  const Canvas* root = RootCanvas();
  // The root's mode and camera decide; those set on a nested canvas are ignored.
  if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  return root->worldCamera.Get();
}

void Canvas::Awake() { UpdateRootRect(); }

void Canvas::UpdateRootRect() {
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled()) scaler->Apply();
  auto* rt = dynamic_cast<RectTransform*>(GetTransform());
  if (!rt || !IsRootCanvas() || renderMode == RenderMode::WorldSpace) return;
  Camera* cam = worldCamera.Get();
  const bool overlay = renderMode == RenderMode::ScreenSpaceOverlay || !cam;
  const float pixelsW = overlay ? static_cast<float>(Screen::Width()) : static_cast<float>(cam->PixelWidth());
  const float pixelsH = overlay ? static_cast<float>(Screen::Height()) : static_cast<float>(cam->PixelHeight());
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = {};
  // With 1920x1080 pixels and a factor of 2 the rect is 960x540 units, and the scale set at the
  // end brings it back to 1920x1080 pixels.
  rt->sizeDelta = {pixelsW / scaleFactor_, pixelsH / scaleFactor_};
  float worldPerPixel = 1.0f;
  if (overlay) {
    rt->SetPositionAndRotation({pixelsW * 0.5f, pixelsH * 0.5f, 0}, Quaternion::Identity());
  } else {
    // Height of the camera's view in world units, for a perspective camera measured at
    // planeDistance: at distance 100 and a 60 degree field of view it is about 115.5.
    const float viewHeight = cam->orthographic ? 2 * cam->orthographicSize
                                               : 2 * planeDistance * std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    worldPerPixel = viewHeight / pixelsH;
    // The canvas centre is the centre of the camera's pixel rect, planeDistance ahead.
    const Rect px = cam->PixelRect();
    Vector3 centre = cam->ScreenToWorldPoint({px.x + pixelsW * 0.5f, px.y + pixelsH * 0.5f, planeDistance});
    rt->SetPositionAndRotation(centre, cam->GetTransform()->Rotation());
  }
  const float world = worldPerPixel * scaleFactor_;
  Vector3 parentScale = rt->Parent() ? rt->Parent()->LossyScale() : Vector3::One();
  auto safe = [](float v) { return v == 0 ? 1.0f : v; };
  // Dividing by the parent's world scale cancels it, so the canvas keeps its intended size under a
  // scaled parent. An axis scaled to 0 is divided by 1 instead.
  rt->SetLocalScale({world / safe(parentScale.x), world / safe(parentScale.y), world / safe(parentScale.z)});
}

float CanvasScaler::ScaleFor(float screenWidth, float screenHeight) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
  // Matching in log space keeps halving and doubling symmetric.
  const float logW = std::log2(screenWidth / referenceResolution.x);
  // A 1600x600 screen against 800x600 gives logs of 1 and 0. A match of 0.5 then yields 2^0.5,
  // about 1.41, while 0 yields 2 and 1 yields 1.
  const float logH = std::log2(screenHeight / referenceResolution.y);
  const float match = Mathf::Clamp01(matchWidthOrHeight);
  return std::pow(2.0f, Mathf::LerpUnclamped(logW, logH, match));
}

void CanvasScaler::Apply() {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->IsRootCanvas()) return;
  Camera* cam = canvas->renderMode == RenderMode::ScreenSpaceOverlay ? nullptr : canvas->worldCamera.Get();
  const float w = cam ? static_cast<float>(cam->PixelWidth()) : static_cast<float>(Screen::Width());
  const float h = cam ? static_cast<float>(cam->PixelHeight()) : static_cast<float>(Screen::Height());
  const float f = ScaleFor(w, h);
  // A constant scaleFactor of 0 or less stops here, so the canvas keeps its last factor and no
  // warning is logged every frame.
  if (f > 0) canvas->SetScaleFactor(f);
  canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

}  // namespace engine
