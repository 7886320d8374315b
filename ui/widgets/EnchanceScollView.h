#pragma once
// The carousel's drag entry points, which the scroll-click filter forwards
// drags to. Only the hooks exist so far; the carousel fills them in.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventData.h"

class EnchanceScollView : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "EnchanceScollView";

  virtual void onDragStart(engine::SceneObject* sender, engine::PointerEventData& data) { (void)sender, (void)data; }
  virtual void onDrag(engine::SceneObject* sender, engine::PointerEventData& data) { (void)sender, (void)data; }
  virtual void onDragEnd(engine::SceneObject* sender, engine::PointerEventData& data) { (void)sender, (void)data; }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EnchanceScollView>(); }
};
