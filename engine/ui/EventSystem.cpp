/*
 * Turns the frame's mouse or touch input into calls on UI receivers. The current event system runs
 * its input module, which raycasts for a pointer, takes the front hit and works out press,
 * release, enter, exit and drag from that hit and the state kept in the pointer's data. Raycasting
 * asks the enabled raycasters in turn, each adding the graphics of its canvas that take the point,
 * and then sorts the sum front to back. Two process-wide lists, kept by the enable and disable
 * hooks, decide which system is current and which raycasters take part. A pointer's press step
 * must run before its drag step, because it sets and clears the drag receiver.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Display.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

// Enabled systems and raycasters, in the order they were enabled.
std::vector<Ref<EventSystem>>& Systems() {
  static std::vector<Ref<EventSystem>> v;
  return v;
}
std::vector<Ref<GraphicRaycaster>>& Raycasters() {
  static std::vector<Ref<GraphicRaycaster>> v;
  return v;
}

template <class T>
void Drop(std::vector<Ref<T>>& list, const T* item) {
  // References that no longer hold anything go as well, so stale entries are shed whenever an item
  // is added or removed.
  std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
}

// The nearest transform that is an ancestor of both, an object counting as its own ancestor; null
// when either is null or they share no root. For a parent and its child it is the parent.
Transform* CommonRoot(SceneObject* a, SceneObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* t = a->GetTransform(); t; t = t->Parent())
    for (Transform* u = b->GetTransform(); u; u = u->Parent())
      if (t == u) return t;
  return nullptr;
}

// The graphics that take the point, with their depths (depthOf(graphic, index in the list)), deepest first.
template <class DepthOf>
std::vector<std::pair<int, Graphic*>> GraphicHits(const Camera* cam, const Vector2& pointer,
                                                  const std::vector<Graphic*>& graphics, DepthOf&& depthOf) {
  std::vector<std::pair<int, Graphic*>> found;
  for (size_t i = 0; i < graphics.size(); ++i) {
    Graphic* g = graphics[i];
    if (!g || !g->raycastTarget) continue;
    const int depth = depthOf(g, i);
    // A depth of -1 marks a graphic that its canvas does not list as drawn; RaycastGraphics's
    // look-up can give it, while the index used by Raycast cannot.
    if (depth == -1) continue;
    if (const auto* r = g->GetComponent<CanvasRenderer>(); r && r->cull) continue;
    const RectTransform* rt = g->GetRectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, pointer, cam)) continue;
    // The far-plane test uses the rect's own position, not the point hit, so a tilted graphic is
    // kept or dropped as a whole.
    if (cam && cam->WorldToScreenPoint(rt->Position()).z > cam->farClipPlane) continue;
    if (!g->Raycast(pointer, cam)) continue;
    found.emplace_back(depth, g);
  }
  // Depths taken from different canvases can tie, for instance the first graphic of each at 0; the
  // stable sort then keeps the order of the list passed in.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return found;
}

}  // namespace

// Read live from the event system, so during a selection change the answer moves from the old
// object to the new one between the deselect and the select calls.
SceneObject* BaseEventData::selectedObject() const {
  return eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
}

Camera* RaycastResult::eventCamera() const {
  auto* m = dynamic_cast<GraphicRaycaster*>(module.Get());
  return m ? m->eventCamera() : nullptr;
}

// ProcessPress copies the raycast at the press, so this camera stays that of the pressed canvas
// while a drag passes over other canvases; the enter camera follows the latest raycast instead.
Camera* PointerEventData::pressEventCamera() const { return pointerPressRaycast.eventCamera(); }
Camera* PointerEventData::enterEventCamera() const { return pointerCurrentRaycast.eventCamera(); }

bool ExecuteEvents::IsUsable(const Component* c) {
  if (!Object::IsAlive(c)) return false;
  if (const auto* b = dynamic_cast<const Behaviour*>(c)) return b->IsActiveAndEnabled();
  return c->GetSceneObject() && c->GetSceneObject()->ActiveInHierarchy();
}

// A null e stands for a thrown value that is not a std::exception, as passed by Execute's
// catch-all.
void ExecuteEvents::ReportFailure(const Component* c, const std::exception* e) {
  const std::string where = c->TypeName() + " receiving a UI event";
  if (e) LogCaughtException(*e, where);
  else LogUnknownException(where);
}

// ---- EventSystem ----

EventSystem* EventSystem::current() {
  // Searched from the back, so the latest enabled system wins and an earlier one takes over again
  // once that one is disabled.
  auto& list = Systems();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it && (*it)->IsActiveAndEnabled()) return it->Get();
  return nullptr;
}

void EventSystem::OnEnable() {
  // Dropped before it is added, so a system is listed once and enabling it again moves it to the
  // end, which makes it current.
  Drop(Systems(), this);
  Systems().push_back(Ref<EventSystem>(this));
}

void EventSystem::OnDisable() { Drop(Systems(), this); }

void EventSystem::Update() {
  // Other enabled systems stay idle; otherwise the same press would be delivered once per system.
  if (current() != this) return;
  if (auto* module = GetComponent<PointerInputModule>(); module && module->IsActiveAndEnabled()) module->Process(*this);
}

void EventSystem::SetSelectedGameObject(SceneObject* o, BaseEventData* data) {
  if (selecting_) {
    Log::Error("EventSystem: a selection was asked for while one is being made; it is ignored");
    return;
  }
  // Selecting the same object again sends nothing, so receivers hear real changes only.
  if (o == selected_.Get()) return;
  BaseEventData fallback(this);
  BaseEventData& d = data ? *data : fallback;
  selecting_ = true;
  // The old object is still the selected one while its deselect receivers run; the new one is
  // already stored when the select receivers run. A null on either side simply has no receivers.
  ExecuteEvents::Execute<IDeselectHandler>(selected_.Get(), [&](IDeselectHandler& h) { h.OnDeselect(d); });
  selected_ = Ref<SceneObject>(o);
  ExecuteEvents::Execute<ISelectHandler>(o, [&](ISelectHandler& h) { h.OnSelect(d); });
  // Execute catches what a receiver throws, so a failing receiver does not leave the flag set and
  // block later selections.
  selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
  results.clear();
  auto raycasters = Raycasters();  // a receiver may enable or disable canvases later
  for (const auto& r : raycasters) {
    GraphicRaycaster* rc = r.Get();
    if (!rc || !rc->IsActiveAndEnabled()) continue;
    // The root rect is brought up to date before the hit tests that depend on it.
    if (Canvas* c = rc->GetCanvas()) c->RootCanvas()->UpdateRootRect();
    rc->Raycast(data, results);
  }
  std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
    const Camera* ca = a.eventCamera();
    const Camera* cb = b.eventCamera();
    if ((ca == nullptr) != (cb == nullptr)) return ca == nullptr;  // overlays in front
    // Two cameras of equal depth fall through to the sorting layer and order, as do two hits
    // through the same camera.
    if (ca && cb && ca != cb && ca->depth != cb->depth) return ca->depth > cb->depth;
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // A depth is an index in one canvas's drawing list, so it is compared only between hits of the
    // same raycaster; hits of different ones go on to distance.
    if (a.module == b.module && a.depth != b.depth) return a.depth > b.depth;
    return a.distance < b.distance;
  });
  // Raycast numbered the hits in the order they were found; after sorting, index 0 is the front
  // one.
  for (size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  auto* module = GetComponent<PointerInputModule>();
  // A pointer without data is over nothing. That includes a lifted finger, whose data Process
  // erases.
  PointerEventData* d = module ? module->GetPointerData(pointerId) : nullptr;
  return d && d->pointerEnter;
}

// ---- GraphicRaycaster ----

Canvas* GraphicRaycaster::GetCanvas() const {
  Canvas* c = GetComponent<Canvas>();
  // A disabled canvas counts as no canvas, which makes Raycast return without hits and leaves the
  // event camera null.
  return c && c->Enabled() ? c : nullptr;
}

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = GetCanvas();
  return c ? c->EventCamera() : nullptr;
}

bool GraphicRaycaster::EventPosition(const Vector2& pointer, Vector2& position) const {
  const Canvas* canvas = GetCanvas();
  const Camera* cam = eventCamera();
  // An overlay canvas, or one without a camera, is seen on its own target display; otherwise the
  // camera's display decides.
  const int display = !cam || canvas->RootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay
                          ? canvas->targetDisplay
                          : cam->targetDisplay;
  const Vector3 relative = Display::RelativeMouseAt(pointer);
  position = pointer;
  if (relative != Vector3::Zero()) {  // else no multi-display look-up: the point as it is
    // The look-up's z is read as a display index: with z 1 and a canvas on display 0, the pointer
    // is elsewhere and there is no hit.
    if (static_cast<int>(relative.z) != display) return false;
    position = {relative.x, relative.y};
  }
  Vector2 viewport;
  if (!cam) {
    // Display 0 and an index past the display count both use the main screen's size.
    const bool other = display > 0 && display < Display::DisplayCount();
    const float w = static_cast<float>(other ? Display::SystemWidth(display) : Screen::Width());
    const float h = static_cast<float>(other ? Display::SystemHeight(display) : Screen::Height());
    // On a 1280 x 720 screen the point (640, 360) becomes (0.5, 0.5). The test below takes in both
    // edges, 0 and 1.
    viewport = {position.x / w, position.y / h};
  } else {
    const Vector3 v = cam->ScreenToViewportPoint({position.x, position.y, 0});
    viewport = {v.x, v.y};
  }
  return viewport.x >= 0 && viewport.x <= 1 && viewport.y >= 0 && viewport.y <= 1;
}

void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) const {
  Canvas* canvas = GetCanvas();
  if (!canvas) return;
  GraphicRegistry::GetGraphicsForCanvas(canvas, graphics_);
  const std::vector<Graphic*>& graphics = graphics_;
  if (graphics.empty()) return;
  const Camera* cam = eventCamera();
  Vector2 pos;
  if (!EventPosition(data.position, pos)) return;

  // A canvas without a camera is treated as an overlay, so wherever overlay is false below, cam is
  // not null.
  const bool overlay = canvas->RootCanvas()->renderMode == RenderMode::ScreenSpaceOverlay || !cam;
  // The largest float means that nothing blocks: an overlay hit, at distance 0, passes the
  // comparison below.
  float hitDistance = std::numeric_limits<float>::max();
  Ray ray;
  if (cam) ray = cam->ScreenPointToRay({pos.x, pos.y, 0});
  if (!overlay && blockingObjects != BlockingObjects::None) {
    const float reach = cam->farClipPlane - cam->nearClipPlane;
    if (blockingObjects == BlockingObjects::ThreeD || blockingObjects == BlockingObjects::All) {
      RaycastHit hit;
      if (Physics::Raycast(ray.origin, ray.direction, hit, reach, blockingMask)) hitDistance = hit.distance;
    }
    if (blockingObjects == BlockingObjects::TwoD || blockingObjects == BlockingObjects::All) {
      const auto hits = Physics2D::GetRayIntersectionAll(ray, reach, blockingMask);
      // The nearer blocker counts: with a 3D hit at 12 and a 2D hit at 9, graphics from distance 9
      // on are dropped.
      if (!hits.empty()) hitDistance = std::min(hitDistance, hits.front().distance);
    }
  }

  // The canvas's own list is its drawing order: a graphic's depth is its index there.
  for (const auto& [depth, g] : GraphicHits(cam, pos, graphics, [](const Graphic*, size_t i) { return static_cast<int>(i); })) {
    const Transform* gt = g->GetTransform();
    if (ignoreReversedGraphics) {
      const Vector3 forward = cam ? cam->Forward() : Vector3::Forward();
      // Drops graphics seen from behind and those exactly edge-on: turned half round, a graphic
      // gives -1, at a right angle 0.
      if (Vector3::Dot(forward, gt->Forward()) <= 0) continue;
    }
    float distance = 0;
    if (!overlay) {
      const Vector3 normal = gt->Forward();
      const float along = Vector3::Dot(normal, ray.direction);
      if (along == 0) continue;  // the ray runs in the graphic's plane
      // Ray against plane: a ray from z = -20 along +z and a graphic at z = -15 facing along z
      // give 5 / 1 = 5. A negative result lies behind the ray's origin and is skipped.
      distance = Vector3::Dot(normal, gt->Position() - ray.origin) / along;
      if (distance < 0) continue;
    }
    if (distance >= hitDistance) continue;
    RaycastResult hit;
    hit.gameObject = Ref<SceneObject>(g->GetSceneObject());
    hit.module = Ref<Behaviour>(const_cast<GraphicRaycaster*>(this));
    hit.distance = distance;
    hit.screenPosition = pos;
    hit.index = static_cast<int>(results.size());
    hit.depth = depth;
    hit.sortingLayer = canvas->EffectiveSortingLayerID();
    hit.sortingOrder = canvas->EffectiveSortingOrder();
    // Without a camera ray, an overlay hit reports the screen point itself, with the graphic's z.
    hit.worldPosition = overlay ? Vector3(pos.x, pos.y, gt->Position().z) : ray.origin + ray.direction * distance;
    results.push_back(hit);
  }
}

void GraphicRaycaster::RaycastGraphics(const Camera* cam, const Vector2& pointer, const std::vector<Graphic*>& graphics,
                                       std::vector<Graphic*>& results) {
  std::unordered_map<const Canvas*, std::unordered_map<const Graphic*, int>> depths;  // one registry read per canvas
  auto depthOf = [&](const Graphic* g, size_t) {
    const Canvas* c = g->GetCanvas();
    // The graphics may belong to several canvases. The first one of a canvas fills that canvas's
    // depth table, and later ones find it ready.
    auto [it, added] = depths.try_emplace(c);
    if (added) {
      int d = 0;
      for (const Graphic* drawn : GraphicRegistry::GetGraphicsForCanvas(c)) it->second[drawn] = d++;
    }
    auto found = it->second.find(g);
    return found == it->second.end() ? -1 : found->second;
  };
  for (const auto& [depth, g] : GraphicHits(cam, pointer, graphics, depthOf)) results.push_back(g);
}

void GraphicRaycaster::OnEnable() {
  Drop(Raycasters(), this);
  Raycasters().push_back(Ref<GraphicRaycaster>(this));
}

void GraphicRaycaster::OnDisable() { Drop(Raycasters(), this); }

// ---- PointerInputModule ----

PointerEventData* PointerInputModule::GetPointerData(int pointerId) {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second.get();
}

PointerEventData& PointerInputModule::Data(EventSystem& system, int pointerId, bool& created) {
  // The look-up inserts an empty slot for a new pointer, and an empty slot is how a new pointer is
  // recognised.
  auto& slot = pointers_[pointerId];
  created = !slot;
  if (created) {
    slot = std::make_unique<PointerEventData>(&system);
    slot->pointerId = pointerId;
  }
  slot->eventSystem = &system;
  // Process works out the movement from the position left by the last frame, so that must still be
  // there after this reset.
  slot->Reset();
  return *slot;
}

void PointerInputModule::Raycast(EventSystem& system, PointerEventData& data) {
  std::vector<RaycastResult> hits;
  system.RaycastAll(data, hits);
  // With no hit an empty result replaces last frame's, so the pointer is seen to leave the UI.
  data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

void PointerInputModule::Process(EventSystem& system) {
  // A frame with touches returns before the mouse part, leaving the mouse pointer's data as it
  // was.
  if (Input::TouchCount() > 0) {
    for (const Touch& t : Input::Touches()) {
      bool created = false;
      PointerEventData& d = Data(system, t.fingerId, created);
      d.delta = created ? Vector2() : t.position - d.position;
      d.position = t.position;
      d.button = PointerEventData::InputButton::Left;
      const bool pressed = t.phase == TouchPhase::Began;
      const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      Raycast(system, d);
      // A new finger has not hovered before, so enter is sent ahead of down; the later move then
      // finds the same object and does nothing.
      if (pressed) ProcessMove(d, d.pointerCurrentRaycast.gameObject.Get());
      ProcessPress(system, d, pressed, released);
      if (released) {
        Exit(d);
        // This destroys d, so nothing may use it afterwards; the loop goes straight on to the next
        // touch.
        pointers_.erase(t.fingerId);
        continue;
      }
      ProcessMove(d, d.pointerCurrentRaycast.gameObject.Get());
      ProcessDrag(system, d);
    }
    return;
  }
  bool created = false;
  PointerEventData& d = Data(system, -1, created);
  const Vector3 mouse = Input::MousePosition();
  const Vector2 position{mouse.x, mouse.y};
  d.delta = created ? Vector2() : position - d.position;
  d.position = position;
  d.scrollDelta = Input::MouseScrollDelta();
  d.button = PointerEventData::InputButton::Left;
  Raycast(system, d);
  SceneObject* over = d.pointerCurrentRaycast.gameObject.Get();
  ProcessPress(system, d, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0));
  ProcessMove(d, over);
  ProcessDrag(system, d);
  if (d.scrollDelta.SqrMagnitude() > 0) {
    SceneObject* target = ExecuteEvents::GetEventHandler<IScrollHandler>(over);
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(d); });
  }
}

void PointerInputModule::ProcessPress(EventSystem& system, PointerEventData& d, bool pressed, bool released) {
  SceneObject* over = d.pointerCurrentRaycast.gameObject.Get();
  if (pressed) {
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    // Done before the down event, so a receiver that selects itself on down is not deselected
    // again. A press on a child of the selected object keeps the selection.
    if (SceneObject* selected = system.currentSelectedGameObject();
        selected && ExecuteEvents::GetEventHandler<ISelectHandler>(over) != selected)
      system.SetSelectedGameObject(nullptr, &d);
    SceneObject* receiver =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object with only a click receiver gets no down, but it becomes the press receiver and can
    // be clicked.
    if (!receiver) receiver = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const float now = Time::UnscaledTime();
    // Presses on one receiver at 0.0, 0.2 and 0.6 s count 1, 2, 1: the last gap of 0.4 s is past
    // the limit.
    if (receiver && receiver == d.lastPress.Get() && now - d.clickTime < kMultiClickSeconds) ++d.clickCount;
    else d.clickCount = 1;
    d.clickTime = now;
    d.pointerPress = Ref<SceneObject>(receiver);
    d.rawPointerPress = Ref<SceneObject>(over);
    d.pointerDrag = Ref<SceneObject>(ExecuteEvents::GetEventHandler<IDragHandler>(over));
    if (d.pointerDrag)
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          d.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }
  if (released) {
    SceneObject* press = d.pointerPress.Get();
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    // The flag dragging is still set here, so a click receiver can tell a click that ends a drag
    // from a tap.
    if (press && press == ExecuteEvents::GetEventHandler<IPointerClickHandler>(over) && d.eligibleForClick)
      ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.pointerDrag && d.dragging)
      ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(d); });
    d.eligibleForClick = false;
    // A press given up to a drag has already been reset, and the earlier lastPress then stays.
    if (d.pointerPress) d.lastPress = d.pointerPress;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
    if (d.pointerDrag && d.dragging)
      ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.pointerDrag.Reset();
  }
}

void PointerInputModule::ProcessDrag(EventSystem& system, PointerEventData& d) {
  // A mouse release has cleared pointerDrag earlier in the frame, so no drag can follow the
  // end-drag.
  if (!d.pointerDrag || !d.IsPointerMoving()) return;
  if (!d.dragging) {
    const float threshold = static_cast<float>(system.pixelDragThreshold);
    // With a threshold of 10, a move of 9 px gives 81 < 100 and waits; 10 px gives 100 and starts
    // the drag. A receiver of initialise-drag can clear useDragThreshold to start at the first
    // move.
    if (d.useDragThreshold && (d.pressPosition - d.position).SqrMagnitude() < threshold * threshold) return;
    ExecuteEvents::Execute<IBeginDragHandler>(d.pointerDrag.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
  }
  // Once the press is reset this still holds on later drags, but a null target has no receivers,
  // so up is sent once.
  if (d.pointerPress != d.pointerDrag) {
    ExecuteEvents::Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
  }
  ExecuteEvents::Execute<IDragHandler>(d.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void PointerInputModule::ProcessMove(PointerEventData& d, SceneObject* over) {
  if (!over || !d.pointerEnter) {
    Exit(d);
    if (!over) return;
  }
  if (d.pointerEnter.Get() == over) return;
  Transform* common = CommonRoot(d.pointerEnter.Get(), over);
  // Moving between siblings sends exit to the old one and enter to the new one, while their shared
  // parent hears nothing. Moving from a child to its parent exits the child alone.
  for (Transform* t = d.pointerEnter ? d.pointerEnter->GetTransform() : nullptr; t && t != common; t = t->Parent()) {
    ExecuteEvents::Execute<IPointerExitHandler>(t->GetSceneObject(), [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    std::erase(d.hovered, Ref<SceneObject>(t->GetSceneObject()));
  }
  d.pointerEnter = Ref<SceneObject>(over);
  for (Transform* t = over->GetTransform(); t && t != common; t = t->Parent()) {
    ExecuteEvents::Execute<IPointerEnterHandler>(t->GetSceneObject(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
    d.hovered.push_back(Ref<SceneObject>(t->GetSceneObject()));
  }
}

void PointerInputModule::Exit(PointerEventData& d) {
  // A copy, because a receiver might change the hovered list while it is being walked.
  auto hovered = d.hovered;
  for (const auto& h : hovered)
    ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
  d.hovered.clear();
  d.pointerEnter.Reset();
}

}  // namespace engine
