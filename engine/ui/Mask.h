#pragma once
// A mask: the graphic on its object clips the maskable graphics below it to
// its rect (as data here: nothing draws), and points outside that rect miss
// them. The mask's own graphic shows unless showMaskGraphic is off.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Mask : public Behaviour, public ICanvasRaycastFilter {
 public:
  static constexpr const char* kTypeName = "engine.Mask";

  bool showMaskGraphic() const { return showMaskGraphic_; }
  // Redraws the mask's graphic when it changes.
  void SetShowMaskGraphic(bool v);
  // The graphic on its object, or null.
  Graphic* graphic() const;
  // Active, enabled and with a graphic to mask by.
  bool MaskEnabled() const;
  bool IsRaycastLocationValid(const Vector2& screenPoint, const Camera* eventCamera) const override;

  void OnEnable() override;
  void OnDisable() override;

  Mask() = default;
  Mask(const Mask& o) : Behaviour(o), showMaskGraphic_(o.showMaskGraphic_) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<Mask>(); }

 private:
  void Redraw();
  bool showMaskGraphic_ = true;
};

}  // namespace engine
