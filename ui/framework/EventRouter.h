#pragma once
// Passes UI events upwards: a router delivers an event to the receivers of its
// kind on its own object and, unless it handles the event, hands it to the
// router on its direct parent (a parent without one ends the routing).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace KXW {

// The event system's event kinds, by their values there.
enum class UIEventKind : int32_t {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};
std::string_view UIEventKindName(UIEventKind kind);

class EventRouter : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.EventRouter";

  bool ignore = false;
  bool handled = true;

  void RouteEvent(UIEventKind kind, engine::BaseEventData& data);

  // The object's usable receivers of the kind, appended in component order; a
  // null or inactive object adds nothing.
  static void GetHandlers(UIEventKind kind, const engine::SceneObject* o,
                          std::vector<engine::IEventSystemHandler*>& out);
  // Every usable receiver of any kind on the object.
  static void GetAllHandlers(const engine::SceneObject* o, std::vector<engine::IEventSystemHandler*>& out);
  // Whether the component receives the kind and, when it can be disabled, is active and enabled.
  static bool IsValid(UIEventKind kind, const engine::Component* c);
  // Delivers one event to one receiver. A receiver of another kind (or data
  // of the wrong sort) is passed over; a kind the routing does not deliver is
  // logged through D.Error.
  static void Execute(UIEventKind kind, engine::IEventSystemHandler* receiver, engine::BaseEventData& data);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EventRouter>(); }
};

}  // namespace KXW
