/*
 * Marks the materials of the graphics found from its object downwards as dirty whenever masking
 * may have changed, and filters raycasts by its own rect.
 */
#include "engine/ui/Mask.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Graphic* Mask::graphic() const { return GetComponent<Graphic>(); }

bool Mask::MaskEnabled() const { return IsActiveAndEnabled() && graphic(); }

void Mask::SetShowMaskGraphic(bool v) {
  if (v == showMaskGraphic_) return;
  showMaskGraphic_ = v;
  Redraw();
}

bool Mask::IsRaycastLocationValid(const Vector2& screenPoint, const Camera* eventCamera) const {
  const auto* rt = dynamic_cast<const RectTransform*>(GetTransform());
  // True lets the point through, so a mask that is off or has no rect blocks nothing.
  if (!MaskEnabled() || !rt) return true;
  return RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

// The graphics below it change between clipped and not.
void Mask::Redraw() {
  if (const SceneObject* o = GetSceneObject())
    for (Graphic* g : o->GetComponentsInChildren<Graphic>()) g->SetMaterialDirty();
}

void Mask::OnEnable() { Redraw(); }
void Mask::OnDisable() { Redraw(); }

}  // namespace engine
