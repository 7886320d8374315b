#pragma once
// A scrolling container: its drags move the content by the pointer's
// movement along the enabled axes, kept within the viewport (content no
// larger than the viewport stays put). No inertia or elasticity here: the
// velocity is the content's movement per second while dragged, and 0 once
// released. The normalised position is 0 at the left and bottom and 1 at the
// right and top. An unrestricted view lets drags and scrolls take the content
// anywhere.
#include <cstdint>
#include <memory>

#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  static constexpr const char* kTypeName = "engine.ScrollRect";
  enum class MovementType : int32_t { Unrestricted = 0, Clamped = 1 };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // null: the scroll rect's own rect
  bool horizontal = true;
  bool vertical = true;
  float scrollSensitivity = 1.0f;
  MovementType movementType = MovementType::Clamped;
  Event<Vector2> onValueChanged;

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(const Vector2& p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  bool IsDragging() const { return dragging_; }
  Vector2 velocity() const { return velocity_; }
  void SetVelocity(const Vector2& v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;
  // Measures the velocity over the frame.
  void LateUpdate() override;

  ScrollRect() = default;
  ScrollRect(const ScrollRect& o)
      : Behaviour(o), content(o.content), viewport(o.viewport), horizontal(o.horizontal), vertical(o.vertical),
        scrollSensitivity(o.scrollSensitivity), movementType(o.movementType) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<ScrollRect>(); }
  void RemapReferences(const CloneMap& map) override;

 private:
  RectTransform* View() const;
  void MoveContentTo(Vector2 anchored);
  // The anchored position nearest to `anchored` that keeps the content over
  // the viewport; `anchored` itself when unrestricted.
  Vector2 Clamped(Vector2 anchored) const;

  bool dragging_ = false;
  Vector2 pointerStart;  // in the view's local space
  Vector2 contentStart;
  Vector2 velocity_;
  Vector2 lastPosition_;  // of the content at the last LateUpdate
};

}  // namespace engine
