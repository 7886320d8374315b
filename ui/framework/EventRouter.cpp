/*
 * Delivers a UI event to receivers on the router's own object and then, if the router leaves it
 * unhandled, climbs one parent at a time. RouteEvent gathers the receivers through GetHandlers,
 * which filters components with IsValid, and hands each one to Execute, where the kind picks the
 * interface method to call. The same event data object travels the whole way up, so a change made
 * by one receiver is seen by those after it.
 */
#include "ui/framework/EventRouter.h"

#include "core/common/Common.h"
#include "core/log/D.h"

namespace KXW {
namespace {

using namespace engine;

// Whether the receiver takes the kind; false for kinds the routing does not deliver.
bool Takes(UIEventKind kind, IEventSystemHandler* h) {
  // A component may implement several handler interfaces, so each kind is tested by a cast across
  // to its own interface.
  switch (kind) {
    case UIEventKind::PointerDown: return dynamic_cast<IPointerDownHandler*>(h) != nullptr;
    case UIEventKind::PointerUp: return dynamic_cast<IPointerUpHandler*>(h) != nullptr;
    case UIEventKind::PointerClick: return dynamic_cast<IPointerClickHandler*>(h) != nullptr;
    case UIEventKind::Drag: return dynamic_cast<IDragHandler*>(h) != nullptr;
    case UIEventKind::BeginDrag: return dynamic_cast<IBeginDragHandler*>(h) != nullptr;
    case UIEventKind::EndDrag: return dynamic_cast<IEndDragHandler*>(h) != nullptr;
    case UIEventKind::Select: return dynamic_cast<ISelectHandler*>(h) != nullptr;
    case UIEventKind::Deselect: return dynamic_cast<IDeselectHandler*>(h) != nullptr;
    case UIEventKind::PointerEnter: return dynamic_cast<IPointerEnterHandler*>(h) != nullptr;
    case UIEventKind::PointerExit: return dynamic_cast<IPointerExitHandler*>(h) != nullptr;
    case UIEventKind::Drop: return dynamic_cast<IDropHandler*>(h) != nullptr;
    case UIEventKind::Scroll: return dynamic_cast<IScrollHandler*>(h) != nullptr;
    case UIEventKind::InitializePotentialDrag: return dynamic_cast<IInitializePotentialDragHandler*>(h) != nullptr;
    default: return false;
  }
}

}  // namespace

std::string_view UIEventKindName(UIEventKind kind) {
  // Indexed by the enum's value, so the order must match UIEventKind: Drag is 5 and names[5] is
  // "Drag".
  static constexpr std::string_view names[] = {
      "PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick", "Drag", "Drop", "Scroll",
      "UpdateSelected", "Select", "Deselect", "Move", "InitializePotentialDrag", "BeginDrag", "EndDrag", "Submit",
      "Cancel"};
  // A negative value turns into a huge index here and so ends up as "Unknown" too.
  const auto i = static_cast<size_t>(kind);
  return i < std::size(names) ? names[i] : std::string_view("Unknown");
}

bool EventRouter::IsValid(UIEventKind kind, const Component* c) {
  // The const is dropped only to make the cast to the handler interface; nothing is changed
  // through it.
  auto* h = dynamic_cast<IEventSystemHandler*>(const_cast<Component*>(c));
  return h && Takes(kind, h) && ExecuteEvents::IsUsable(c);
}

void EventRouter::GetHandlers(UIEventKind kind, const SceneObject* o, std::vector<IEventSystemHandler*>& out) {
  // The list is not cleared, here or below, so a caller that reuses one must empty it first.
  if (!Object::IsAlive(o) || !o->ActiveInHierarchy()) return;
  for (const auto& c : o->Components())
    if (IsValid(kind, c.get())) out.push_back(dynamic_cast<IEventSystemHandler*>(c.get()));
}

void EventRouter::GetAllHandlers(const SceneObject* o, std::vector<IEventSystemHandler*>& out) {
  if (!Object::IsAlive(o) || !o->ActiveInHierarchy()) return;
  for (const auto& c : o->Components()) {
    auto* h = dynamic_cast<IEventSystemHandler*>(c.get());
    if (h && ExecuteEvents::IsUsable(c.get())) out.push_back(h);
  }
}

void EventRouter::Execute(UIEventKind kind, IEventSystemHandler* receiver, BaseEventData& data) {
  // Null when the data is not pointer data; Select and Deselect do without it.
  auto* pointer = dynamic_cast<PointerEventData*>(&data);
  // Calls f on the receiver as H when it is one and the data is pointer data.
  auto deliver = [&]<class H>(auto f) {
    if (auto* h = dynamic_cast<H*>(receiver); h && pointer) f(*h, *pointer);
  };
  switch (kind) {
    // The interface appears in no parameter and cannot be deduced, hence the spelled-out
    // operator() call.
    case UIEventKind::PointerDown:
      return deliver.operator()<IPointerDownHandler>([](auto& h, auto& d) { h.OnPointerDown(d); });
    case UIEventKind::PointerUp:
      return deliver.operator()<IPointerUpHandler>([](auto& h, auto& d) { h.OnPointerUp(d); });
    case UIEventKind::PointerClick:
      return deliver.operator()<IPointerClickHandler>([](auto& h, auto& d) { h.OnPointerClick(d); });
    case UIEventKind::Drag:
      return deliver.operator()<IDragHandler>([](auto& h, auto& d) { h.OnDrag(d); });
    case UIEventKind::BeginDrag:
      return deliver.operator()<IBeginDragHandler>([](auto& h, auto& d) { h.OnBeginDrag(d); });
    case UIEventKind::EndDrag:
      return deliver.operator()<IEndDragHandler>([](auto& h, auto& d) { h.OnEndDrag(d); });
    case UIEventKind::Select:
      if (auto* h = dynamic_cast<ISelectHandler*>(receiver)) h->OnSelect(data);
      return;
    case UIEventKind::Deselect:
      if (auto* h = dynamic_cast<IDeselectHandler*>(receiver)) h->OnDeselect(data);
      return;
    default:
      D::Error("UIEventKind {0} not supported", std::string(UIEventKindName(kind)));
  }
}

void EventRouter::RouteEvent(UIEventKind kind, BaseEventData& data) {
  // Ignoring also stops the climb: the parent's router is not asked.
  if (ignore) return;
  // The list is complete before the first delivery, so a receiver that disables another one does
  // not keep this event from it.
  std::vector<IEventSystemHandler*> receivers;
  GetHandlers(kind, GetSceneObject(), receivers);
  for (IEventSystemHandler* r : receivers) Execute(kind, r, data);
  // Read after the deliveries, so a receiver can still decide whether the event climbs.
  if (handled) return;
  SceneObject* parent = Common::GetParent(GetSceneObject());
  if (!parent) return;
  if (auto* next = parent->GetComponent<EventRouter>()) next->RouteEvent(kind, data);
}

}  // namespace KXW
