/*
 * Turns the engine's UI callbacks into calls on named events whose handlers are registered by type
 * word. In the full listener a callback goes to the scroll filter, if one is set and the kind is
 * filtered, or else to its own event through TriggerEvent, which applies the interactable test;
 * most kinds are then routed to the router that Start found. Looking up a type word also sets a
 * bit in m_RegisteredFlag, and the click sound and long press depend on those bits. The lighter
 * listener shares the registration helpers and the delivery test, but delays plain clicks to the
 * end of the frame.
 */
#include "ui/framework/EventTriggerListener.h"

#include <array>
#include <utility>

#include "core/audio/SDKWwiseMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "ui/framework/ScrollRectFilter.h"
#include "ui/framework/UIMgr.h"

namespace KXW {
namespace {

using engine::BaseEventData;
using engine::PointerEventData;

// Maps a type word, matched exactly, to its registered bit. Select and deselect have no word and
// are reached only through their accessors.
struct TypeWord {
  std::string_view word;
  uint8_t bit;
};
constexpr std::array<TypeWord, 8> kTypeWords = {{{"onClick", EventTriggerListener::kClickBit},
                                                 {"onDown", EventTriggerListener::kDownBit},
                                                 {"onUp", EventTriggerListener::kUpBit},
                                                 {"onDrag", EventTriggerListener::kDragBit},
                                                 {"onBeginDrag", EventTriggerListener::kBeginDragBit},
                                                 {"onEndDrag", EventTriggerListener::kEndDragBit},
                                                 {"onDrop", EventTriggerListener::kDropBit},
                                                 {"onLongPress", EventTriggerListener::kLongPressBit}}};

// The add and remove of both listeners, with their shared warnings.
template <class L>
void AddTo(L& listener, std::string_view type, UIEventHandler handler) {
  // For a known word this lookup creates a missing event and sets its bit, even before the handler
  // is checked.
  UIEvent* event = listener.GetUIEventByType(type);
  if (event && handler) {
    // Only a handler whose key names an object is stored under that key, which is what a later
    // removal goes by.
    if (handler.key.object) event->Add(handler.key, std::move(handler.fn));
    else event->Add(std::move(handler.fn));
    return;
  }
  const std::string name = listener.GetSceneObject() ? listener.GetSceneObject()->Name() : std::string();
  D::Warning(event ? "SceneObject '{0}' 添加事件 '{1}' 监听失败: 事件响应为空"
                   : "SceneObject '{0}' 添加事件 '{1}' 监听失败: 该事件类型不存在",
             name, std::string(type));
}

template <class L>
void RemoveFrom(L& listener, std::string_view type, const UIEventHandler& handler) {
  UIEvent* event = listener.GetUIEventByType(type);
  if (!event) {
    const std::string name = listener.GetSceneObject() ? listener.GetSceneObject()->Name() : std::string();
    D::Warning("SceneObject '{0}' 添加事件 '{1}' 监听失败: 该事件类型不存在", name, std::string(type));
    return;
  }
  // The function, not the key, decides between one and all: a handler with a key but no function
  // clears the whole event.
  if (handler) event->Remove(handler.key);
  else event->RemoveAll();
}

}  // namespace

// ---- ListenerBase ----

bool ListenerBase::Enable() const {
  engine::Selectable* sel = m_selectComponent.Get();
  return !sel || (sel->IsInteractable() && sel->IsActiveAndEnabled());
}

void ListenerBase::TriggerEvent(UIEvent* event, PointerEventData& data) {
  // The event is null until somebody asks for it, so callers pass the raw slot rather than the
  // accessor, which would create it.
  if (event && Enable()) event->Invoke(GetSceneObject(), data);
}

void ListenerBase::TriggerEvent(BaseEvent* event, BaseEventData& data) {
  if (event && Enable()) event->Invoke(GetSceneObject(), data);
}

void ListenerBase::Awake() {
  // A control assigned beforehand wins over the one found on the object.
  if (m_selectComponent.WasSet()) return;
  if (auto* s = GetComponent<engine::Selectable>()) m_selectComponent = engine::Ref<engine::Selectable>(s);
}

// ---- EventTriggerListener ----

EventTriggerListener::EventTriggerListener(const EventTriggerListener& o)
    : ListenerBase(o),
      handled(o.handled),
      needPass(o.needPass),
      SRFilter(o.SRFilter),
      soundKey(o.soundKey),
      m_durationThreshold(o.m_durationThreshold) {}

// The copy constructor takes over settings only: handlers, registered bits, the router and press
// state start fresh, and a clone looks for its router in its own Start. The copied filter
// reference still has to go through the clone map here.
void EventTriggerListener::RemapReferences(const engine::CloneMap& map) {
  ListenerBase::RemapReferences(map);
  SRFilter = map.Map(SRFilter);
}

EventTriggerListener* EventTriggerListener::Get(engine::SceneObject* o) {
  if (!engine::Object::IsAlive(o)) return nullptr;
  if (auto* l = o->GetComponent<EventTriggerListener>()) return l;
  return o->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::Start() {
  // The flag is read once here, so it must be cleared before Start; clearing it later leaves no
  // router to route to.
  if (handled) return;
  // Starts at the parent, so a router on this same object is not considered, and climbs past
  // ancestors that have none.
  for (engine::SceneObject* p = Common::GetParent(GetSceneObject()); p; p = Common::GetParent(p)) {
    if (auto* r = p->GetComponent<EventRouter>()) {
      m_eventRouter = engine::Ref<EventRouter>(r);
      return;
    }
  }
}

UIEvent* EventTriggerListener::GetUIEventByType(std::string_view type) {
  for (const TypeWord& t : kTypeWords) {
    if (t.word != type) continue;
    // Bits add up: "onClick" and then "onDrag" give 1 | 8 = 9. Removing handlers does not clear
    // them.
    m_RegisteredFlag |= t.bit;
    switch (t.bit) {
      case kClickBit: return &onClick();
      case kDownBit: return &onDown();
      case kUpBit: return &onUp();
      case kDragBit: return &onDrag();
      case kBeginDragBit: return &onBeginDrag();
      case kEndDragBit: return &onEndDrag();
      case kDropBit: return &onDrop();
      default: return &onLongPressed();
    }
  }
  return nullptr;
}

void EventTriggerListener::AddListener(std::string_view type, UIEventHandler handler) {
  AddTo(*this, type, std::move(handler));
}

void EventTriggerListener::RemoveListener(std::string_view type, const UIEventHandler& handler) {
  RemoveFrom(*this, type, handler);
}

void EventTriggerListener::RemoveAllListeners() {
  // Only the handlers go; the event objects stay, so references obtained from the accessors remain
  // valid. Slots that were never used are skipped. Two loops are needed because the event types
  // differ.
  for (auto* e : {&m_EventOnUp, &m_EventOnDown, &m_EventOnClick, &m_EventOnBeginDrag, &m_EventOnDrag, &m_EventOnEndDrag,
                  &m_EventOnDrop, &m_EventOnLongPressed})
    if (*e) (*e)->RemoveAll();
  for (auto* e : {&m_EventOnSelect, &m_EventOnDeselect})
    if (*e) (*e)->RemoveAll();
}

void EventTriggerListener::LaunchAudio(int loop, float speed) {
  (void)loop, (void)speed;
  if (!soundKey.empty()) SDKWwiseMgr::PlayEvent(soundKey, GameObj(), {}, 1u, false, {}, {});
}

void EventTriggerListener::StopAudio() {
  engine::patch::PatchRegistry::Run("KXW.EventTriggerListener.StopAudio");
}

// Digits go first, so that a numbered root matches as well: "UIRoot12/Panel3/Btn" becomes
// "UIRoot/Panel/Btn" and then "Panel/Btn".
std::string EventTriggerListener::cutPath(std::string_view path) {
  std::string noDigits;
  for (char c : path)
    if (c < '0' || c > '9') noDigits += c;
  return Common::StringReplace(noDigits, "UIRoot/", "");
}

// Does not apply the interactable test: an event is passed on even when the control is disabled
// and its own handlers were skipped.
void EventTriggerListener::Route(UIEventKind kind, BaseEventData& data) {
  if (handled) return;
  if (EventRouter* r = m_eventRouter.Get()) r->RouteEvent(kind, data);
}

void EventTriggerListener::OnPointerDown(PointerEventData& data) {
  if (ScrollRectFilter* f = SRFilter.Get()) f->FilterEvent(UIEventKind::PointerDown, *this, data);
  else TriggerEvent(m_EventOnDown.get(), data);
  Route(UIEventKind::PointerDown, data);
  // The long press runs only if "onLongPress" was looked up by word; the onLongPressed accessor
  // alone does not set the bit. The active test comes after delivery because a handler may have
  // just disabled this object.
  if (!canPlayAudio(kLongPressBit) || !IsActiveAndEnabled()) return;
  // Both fields are set before the routine starts, since it reads them on every pass.
  timePressStarted = engine::Time::GameTime();
  m_isPointDown = true;
  // A press while a routine still runs (a second finger) replaces it, so none is left running.
  if (longPress_) StopCoroutine(longPress_);
  longPress_ = StartCoroutine(OnLongPress(data));
}

void EventTriggerListener::OnPointerUp(PointerEventData& data) {
  TriggerEvent(m_EventOnUp.get(), data);
  Route(UIEventKind::PointerUp, data);
  // The routine loops without end, so the release has to stop it.
  if (!canPlayAudio(kLongPressBit)) return;
  m_isPointDown = false;
  if (longPress_) StopCoroutine(longPress_);
  longPress_.reset();
}

void EventTriggerListener::ClickUnfiltered(PointerEventData& data) {
  // A drag still counts as a click while the pointer stays within the tolerance. Both sides are
  // squared, which avoids a root: a move of (3, 4) is compared as 25.
  if (data.dragging && (data.pressPosition - data.position).SqrMagnitude() >= UIMgr::ClickErrorRangeSqr) return;
  TriggerEvent(m_EventOnClick.get(), data);
}

void EventTriggerListener::OnPointerClick(PointerEventData& data) {
  // With a filter set, neither the sound nor the click event is triggered here; that is left to
  // the filter.
  if (ScrollRectFilter* f = SRFilter.Get()) {
    f->FilterEvent(UIEventKind::PointerClick, *this, data);
  } else {
    if (canPlayAudio(kClickBit)) LaunchAudio(1, 1.0f);
    ClickUnfiltered(data);
  }
  Route(UIEventKind::PointerClick, data);
}

// Delivers the click without asking the filter, and plays no sound and routes nothing; the drag
// tolerance still applies.
void EventTriggerListener::OnPointerClickIgnoreSRFilter(PointerEventData& data) { ClickUnfiltered(data); }

void EventTriggerListener::OnBeginDrag(PointerEventData& data) {
  if (ScrollRectFilter* f = SRFilter.Get()) f->FilterEvent(UIEventKind::BeginDrag, *this, data);
  else TriggerEvent(m_EventOnBeginDrag.get(), data);
  Route(UIEventKind::BeginDrag, data);
}

void EventTriggerListener::OnDrag(PointerEventData& data) {
  if (ScrollRectFilter* f = SRFilter.Get()) f->FilterEvent(UIEventKind::Drag, *this, data);
  else TriggerEvent(m_EventOnDrag.get(), data);
  Route(UIEventKind::Drag, data);
}

void EventTriggerListener::OnEndDrag(PointerEventData& data) {
  if (ScrollRectFilter* f = SRFilter.Get()) f->FilterEvent(UIEventKind::EndDrag, *this, data);
  else TriggerEvent(m_EventOnEndDrag.get(), data);
  Route(UIEventKind::EndDrag, data);
}

// Drops go neither through the filter nor to the router.
void EventTriggerListener::OnDrop(PointerEventData& data) { TriggerEvent(m_EventOnDrop.get(), data); }

void EventTriggerListener::OnSelect(BaseEventData& data) {
  TriggerEvent(m_EventOnSelect.get(), data);
  Route(UIEventKind::Select, data);
}

void EventTriggerListener::OnDeselect(BaseEventData& data) {
  TriggerEvent(m_EventOnDeselect.get(), data);
  Route(UIEventKind::Deselect, data);
}

// The routine outlives this call, so it gets its own copy of the data; long-press handlers see the
// pointer as it was at the press.
std::shared_ptr<engine::Enumerator> EventTriggerListener::OnLongPress(const PointerEventData& data) {
  return std::make_shared<engine::Routine>(LongPress(std::make_shared<PointerEventData>(data)));
}

engine::Routine EventTriggerListener::LongPress(std::shared_ptr<PointerEventData> data) {
  for (;;) {
    // Restarting the clock after each delivery makes the event repeat while held. With a threshold
    // of 0.1 and a press at 2.00, a pass at 2.12 fires, and the next comes once the time exceeds
    // 2.22.
    if (m_isPointDown && engine::Time::GameTime() - timePressStarted > m_durationThreshold) {
      TriggerEvent(m_EventOnLongPressed.get(), *data);
      timePressStarted = engine::Time::GameTime();
    }
    co_yield nullptr;
  }
}

// ---- EventTriggerListenerWithoutDrag ----

UIEvent* EventTriggerListenerWithoutDrag::GetUIEventByType(std::string_view type) {
  // Built on each call because it holds this object's event pointers. The numbers equal the full
  // listener's click, down, up and drop bits, and drag or long-press words give null.
  const std::pair<std::string_view, std::pair<uint8_t, UIEvent*>> words[] = {
      {"onClick", {1, m_eventOnClick.get()}},
      {"onDown", {2, m_eventOnDown.get()}},
      {"onUp", {4, m_eventOnUp.get()}},
      {"onDrop", {64, m_eventOnDrop.get()}}};
  for (const auto& [word, entry] : words) {
    if (word != type) continue;
    m_RegisteredFlag |= entry.first;
    return entry.second;
  }
  return nullptr;
}

void EventTriggerListenerWithoutDrag::AddListener(std::string_view type, UIEventHandler handler) {
  AddTo(*this, type, std::move(handler));
}

void EventTriggerListenerWithoutDrag::RemoveListener(std::string_view type, const UIEventHandler& handler) {
  RemoveFrom(*this, type, handler);
}

void EventTriggerListenerWithoutDrag::OnPointerUp(PointerEventData& d) { TriggerEvent(m_eventOnUp.get(), d); }
void EventTriggerListenerWithoutDrag::OnPointerDown(PointerEventData& d) { TriggerEvent(m_eventOnDown.get(), d); }
void EventTriggerListenerWithoutDrag::OnDrop(PointerEventData& d) { TriggerEvent(m_eventOnDrop.get(), d); }
void EventTriggerListenerWithoutDrag::OnSelect(BaseEventData& d) { TriggerEvent(m_eventOnSelect.get(), d); }
void EventTriggerListenerWithoutDrag::OnDeselect(BaseEventData& d) { TriggerEvent(m_eventOnDeselect.get(), d); }

void EventTriggerListenerWithoutDrag::OnPointerClick(PointerEventData& data) {
  // A click that ends a drag is delivered at once. Any other is tested with Enable now, because
  // Delayed invokes the event directly and does not test again.
  if (data.dragging) return TriggerEvent(m_eventOnClick.get(), data);
  if (Enable()) StartCoroutine(DelayClick(data));
}

std::shared_ptr<engine::Enumerator> EventTriggerListenerWithoutDrag::DelayClick(const PointerEventData& data) {
  return std::make_shared<engine::Routine>(Delayed(std::make_shared<PointerEventData>(data)));
}

// The event is created with the object, so it needs no null check. The data is a copy for the same
// reason as in the long press: the click callback has returned by then.
engine::Routine EventTriggerListenerWithoutDrag::Delayed(std::shared_ptr<PointerEventData> data) {
  co_yield engine::EndOfFrame();
  m_eventOnClick->Invoke(GetSceneObject(), *data);
}

}  // namespace KXW
