#pragma once
// A full-screen tutorial mask that lets the events falling into its circular
// hole through to the listener object below, when that object is on its
// allowed list. The hole is in the UI camera's viewport units (0 to 1 across
// each axis), so it is an ellipse on a screen that is not square. An empty
// allowed list lets nothing through.
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "ui/framework/EventRouter.h"

namespace KXW {

class MaskEventPost : public engine::Behaviour,
                      public engine::IPointerUpHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerClickHandler,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler,
                      public engine::ISelectHandler,
                      public engine::IDeselectHandler {
 public:
  static constexpr const char* kTypeName = "KXW.MaskEventPost";

  void SetMatchObjects(std::vector<engine::Ref<engine::SceneObject>> objects) { mMarchs = std::move(objects); }
  void SetHollowedCenter(const engine::Vector2& centre) { mCenter = centre; }
  void SetHollowedRadius(float radius) { mRadius = radius; }

  void OnEventTrigger(UIEventKind kind, engine::PointerEventData& data);

  void OnPointerUp(engine::PointerEventData& d) override { OnEventTrigger(UIEventKind::PointerUp, d); }
  void OnPointerDown(engine::PointerEventData& d) override { OnEventTrigger(UIEventKind::PointerDown, d); }
  void OnPointerClick(engine::PointerEventData& d) override { OnEventTrigger(UIEventKind::PointerClick, d); }
  void OnBeginDrag(engine::PointerEventData& d) override { OnEventTrigger(UIEventKind::BeginDrag, d); }
  void OnDrag(engine::PointerEventData& d) override { OnEventTrigger(UIEventKind::Drag, d); }
  void OnEndDrag(engine::PointerEventData& d) override { OnEventTrigger(UIEventKind::EndDrag, d); }
  // Empty in this build: they exist so that a patch can replace them.
  void OnSelect(engine::BaseEventData& data) override;
  void OnDeselect(engine::BaseEventData& data) override;

  MaskEventPost() = default;
  MaskEventPost(const MaskEventPost& o) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MaskEventPost>(); }

 private:
  std::vector<engine::Ref<engine::SceneObject>> mMarchs;
  engine::Vector2 mCenter;
  float mRadius = 0;
};

}  // namespace KXW
