#pragma once
// Receivers of UI events, one interface per kind, and their delivery. A
// component receives a kind by deriving from its interface; an object's
// receivers are its components in component order, and a receiver counts
// while it is on an object active in its hierarchy and, when it can be
// disabled, enabled.
#include <exception>
#include <type_traits>
#include <vector>

#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventData.h"

namespace engine {

struct IEventSystemHandler {
  virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
  virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
  virtual void OnDrop(PointerEventData& data) = 0;
};
struct IScrollHandler : virtual IEventSystemHandler {
  virtual void OnScroll(PointerEventData& data) = 0;
};
struct ISelectHandler : virtual IEventSystemHandler {
  virtual void OnSelect(BaseEventData& data) = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
  virtual void OnDeselect(BaseEventData& data) = 0;
};

namespace ExecuteEvents {

// Whether a receiver on a component counts now.
bool IsUsable(const Component* c);
// Logs an exception that escaped a receiver.
void ReportFailure(const Component* c, const std::exception* e);

// The object's usable receivers of H, in component order.
template <class H>
std::vector<H*> GetEventList(const SceneObject* o) {
  std::vector<H*> out;
  if (!o || !o->ActiveInHierarchy()) return out;
  for (const auto& c : o->Components()) {
    if (!IsUsable(c.get())) continue;
    if (auto* h = dynamic_cast<H*>(c.get())) out.push_back(h);
  }
  return out;
}

template <class H>
bool CanHandle(const SceneObject* o) {
  return !GetEventList<H>(o).empty();
}

// Calls f(receiver) on each usable receiver of H on the object; whether there was one.
// A receiver that throws is logged and the others still get the event.
template <class H, class F>
bool Execute(SceneObject* o, F&& f) {
  auto list = GetEventList<H>(o);
  for (H* h : list) {
    auto* c = dynamic_cast<Component*>(h);
    if (!Object::IsAlive(c)) continue;
    try {
      f(*h);
    } catch (const std::exception& e) {
      ReportFailure(c, &e);
    } catch (...) {
      ReportFailure(c, nullptr);
    }
  }
  return !list.empty();
}

// The object or its nearest ancestor that has a usable receiver of H.
template <class H>
SceneObject* GetEventHandler(SceneObject* o) {
  for (Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent())
    if (CanHandle<H>(t->GetSceneObject())) return t->GetSceneObject();
  return nullptr;
}

// Delivers to the first object up from o that has a receiver of H; that object, or null.
template <class H, class F>
SceneObject* ExecuteHierarchy(SceneObject* o, F&& f) {
  SceneObject* target = GetEventHandler<H>(o);
  if (target) Execute<H>(target, f);
  return target;
}

}  // namespace ExecuteEvents

}  // namespace engine
