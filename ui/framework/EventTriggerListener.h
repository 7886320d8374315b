#pragma once
// The pointer-event listener that interactive controls carry: it hands each
// UI event its object receives to a named event of handlers, decides whether
// a click counts (after a drag, the click tolerance), plays the click sound,
// fires long-press events while held, lets a scroll-click filter take events
// over and routes events to the nearest ancestor's event router.
//
// Handlers of one event run in the order added, over a copy: a handler added
// or removed during a delivery counts from the next one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/collections/Event.h"
#include "engine/math/Vector3.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Selectable.h"
#include "ui/framework/EventRouter.h"
#include "ui/framework/ScrollRectFilter.h"

namespace KXW {

using UIEvent = engine::Event<engine::SceneObject*, engine::PointerEventData&>;
using BaseEvent = engine::Event<engine::SceneObject*, engine::BaseEventData&>;
// A handler with the identity that removes it again (a null key cannot be removed one by one).
struct UIEventHandler {
  std::function<void(engine::SceneObject*, engine::PointerEventData&)> fn;
  engine::EventKey key;
  explicit operator bool() const { return static_cast<bool>(fn); }
};

// What both listeners share: the selectable control of their object, the
// interactable test and delivery through it.
class ListenerBase : public engine::Behaviour {
 public:
  engine::Ref<engine::Selectable> m_selectComponent;

  // True without a selectable control; else whether it is interactable, active and enabled.
  bool Enable() const;
  void TriggerEvent(UIEvent* event, engine::PointerEventData& data);
  void TriggerEvent(BaseEvent* event, engine::BaseEventData& data);
  // Takes the object's selectable control when none is set.
  void Awake() override;
  void RemapReferences(const engine::CloneMap& map) override { m_selectComponent = map.Map(m_selectComponent); }

 protected:
  ListenerBase() = default;
  ListenerBase(const ListenerBase&) = default;
};

class EventTriggerListener : public ListenerBase,
                             public engine::IPointerUpHandler,
                             public engine::IPointerDownHandler,
                             public engine::IPointerClickHandler,
                             public engine::IBeginDragHandler,
                             public engine::IDragHandler,
                             public engine::IEndDragHandler,
                             public engine::IDropHandler,
                             public engine::ISelectHandler,
                             public engine::IDeselectHandler {
 public:
  static constexpr const char* kTypeName = "KXW.EventTriggerListener";
  // Registered-event bits.
  static constexpr uint8_t kClickBit = 1, kDownBit = 2, kUpBit = 4, kDragBit = 8, kBeginDragBit = 16,
                           kEndDragBit = 32, kDropBit = 64, kLongPressBit = 128;

  // The world position of the last map tap delivered to a listener.
  static inline engine::Vector3 lastClickPosition;

  bool handled = true;
  bool needPass = false;
  engine::Ref<ScrollRectFilter> SRFilter;
  float timePressStarted = 0;
  std::string soundKey;

  // Each event is made on first use.
  UIEvent& onUp() { return Make(m_EventOnUp); }
  UIEvent& onDown() { return Make(m_EventOnDown); }
  UIEvent& onClick() { return Make(m_EventOnClick); }
  UIEvent& onBeginDrag() { return Make(m_EventOnBeginDrag); }
  UIEvent& onDrag() { return Make(m_EventOnDrag); }
  UIEvent& onEndDrag() { return Make(m_EventOnEndDrag); }
  UIEvent& onDrop() { return Make(m_EventOnDrop); }
  UIEvent& onLongPressed() { return Make(m_EventOnLongPressed); }
  BaseEvent& onSelect() { return Make(m_EventOnSelect); }
  BaseEvent& onDeselect() { return Make(m_EventOnDeselect); }

  float durationThreshold() const { return m_durationThreshold; }
  void SetDurationThreshold(float seconds) { m_durationThreshold = seconds; }
  uint8_t RegisteredFlag() const { return m_RegisteredFlag; }
  EventRouter* Router() const { return m_eventRouter.Get(); }

  // The object's listener, added when it has none; null for a null object.
  static EventTriggerListener* Get(engine::SceneObject* o);

  // The type word's event (made on first use), or null for a word outside
  // the table; every found word sets its bit.
  UIEvent* GetUIEventByType(std::string_view type);
  void AddListener(std::string_view type, UIEventHandler handler);
  // A null handler removes every handler of the event.
  void RemoveListener(std::string_view type, const UIEventHandler& handler = {});
  void RemoveAllListeners();
  bool canPlayAudio(uint8_t mask) const { return (m_RegisteredFlag & mask) == mask; }
  // The click sound; the loop flag and the speed have no effect.
  void LaunchAudio(int loop, float speed);
  // Empty in this build: it exists so that a patch can replace it.
  void StopAudio();
  void OnPointerClickIgnoreSRFilter(engine::PointerEventData& data);
  // The long-press routine of one press (not started).
  std::shared_ptr<engine::Enumerator> OnLongPress(const engine::PointerEventData& data);
  bool IsPressd() const { return m_isPointDown; }
  // The path with every run of digits, then every "UIRoot/", removed.
  static std::string cutPath(std::string_view path);

  void OnPointerUp(engine::PointerEventData& data) override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;
  void OnDrop(engine::PointerEventData& data) override;
  void OnSelect(engine::BaseEventData& data) override;
  void OnDeselect(engine::BaseEventData& data) override;

  void Start() override;

  EventTriggerListener() = default;
  EventTriggerListener(const EventTriggerListener& o);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EventTriggerListener>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  template <class E>
  static E& Make(std::unique_ptr<E>& slot) {
    if (!slot) slot = std::make_unique<E>();
    return *slot;
  }
  void Route(UIEventKind kind, engine::BaseEventData& data);
  void ClickUnfiltered(engine::PointerEventData& data);
  engine::Routine LongPress(std::shared_ptr<engine::PointerEventData> data);

  std::unique_ptr<UIEvent> m_EventOnUp, m_EventOnDown, m_EventOnClick, m_EventOnBeginDrag, m_EventOnDrag,
      m_EventOnEndDrag, m_EventOnDrop;
  std::unique_ptr<BaseEvent> m_EventOnSelect, m_EventOnDeselect;
  std::unique_ptr<UIEvent> m_EventOnLongPressed;
  uint8_t m_RegisteredFlag = 0;
  engine::Ref<EventRouter> m_eventRouter;
  float m_durationThreshold = 0.1f;
  bool m_isPointDown = false;
  std::shared_ptr<engine::RoutineHandle> longPress_;
};

// A lighter listener for controls inside scrolling containers: no drags (a
// drag reaches the container), no router, filter, sound or long press; a
// plain click is delivered at the end of the frame.
class EventTriggerListenerWithoutDrag : public ListenerBase,
                                        public engine::IPointerUpHandler,
                                        public engine::IPointerDownHandler,
                                        public engine::IPointerClickHandler,
                                        public engine::IDropHandler,
                                        public engine::ISelectHandler,
                                        public engine::IDeselectHandler {
 public:
  static constexpr const char* kTypeName = "KXW.EventTriggerListenerWithoutDrag";

  UIEvent& onUp() { return *m_eventOnUp; }
  UIEvent& onDown() { return *m_eventOnDown; }
  UIEvent& onClick() { return *m_eventOnClick; }
  UIEvent& onDrop() { return *m_eventOnDrop; }
  BaseEvent& onSelect() { return *m_eventOnSelect; }
  BaseEvent& onDeselect() { return *m_eventOnDeselect; }
  uint8_t RegisteredFlag() const { return m_RegisteredFlag; }

  UIEvent* GetUIEventByType(std::string_view type);
  void AddListener(std::string_view type, UIEventHandler handler);
  void RemoveListener(std::string_view type, const UIEventHandler& handler = {});
  // The delayed-click routine (not started).
  std::shared_ptr<engine::Enumerator> DelayClick(const engine::PointerEventData& data);

  void OnPointerUp(engine::PointerEventData& data) override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerClick(engine::PointerEventData& data) override;
  void OnDrop(engine::PointerEventData& data) override;
  void OnSelect(engine::BaseEventData& data) override;
  void OnDeselect(engine::BaseEventData& data) override;

  EventTriggerListenerWithoutDrag() = default;
  EventTriggerListenerWithoutDrag(const EventTriggerListenerWithoutDrag& o) : ListenerBase(o) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EventTriggerListenerWithoutDrag>(); }

 private:
  engine::Routine Delayed(std::shared_ptr<engine::PointerEventData> data);

  std::unique_ptr<UIEvent> m_eventOnUp = std::make_unique<UIEvent>(), m_eventOnDown = std::make_unique<UIEvent>(),
                           m_eventOnClick = std::make_unique<UIEvent>(), m_eventOnDrop = std::make_unique<UIEvent>();
  std::unique_ptr<BaseEvent> m_eventOnSelect = std::make_unique<BaseEvent>(),
                             m_eventOnDeselect = std::make_unique<BaseEvent>();
  uint8_t m_RegisteredFlag = 0;
};

}  // namespace KXW
