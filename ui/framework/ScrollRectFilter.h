#pragma once
// Sits on a scrolling container and takes over the events of the listeners
// inside it: a click counts only when it is quick and no drag came since the
// press, and a drag along the container's axis moves the container instead
// of reaching the listener.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/ScrollRect.h"
#include "ui/framework/EventRouter.h"

class EnchanceScollView;

namespace KXW {

class EventTriggerListener;

class ScrollRectFilter : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.ScrollRectFilter";

  engine::Ref<engine::ScrollRect> m_kScrollRect;
  engine::Ref<EnchanceScollView> m_kScrollView;
  float m_fClickableTime = 1.0f;
  bool m_bVertical = false;
  bool m_bLocked = false;
  bool m_bPost = false;
  float m_fPointDownTime = 0;

  void FilterEvent(UIEventKind kind, EventTriggerListener& listener, engine::PointerEventData& data);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ScrollRectFilter>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace KXW
