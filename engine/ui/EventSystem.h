#pragma once
// The UI event system: the current system, the selected object, raycasting
// through every graphic raycaster, and the pointer input module that turns
// the frame's mouse and touches into events.
//
// The order the listeners rely on, per pointer and frame:
// - A press sends down up the hierarchy from the top-most hit; the press
//   receiver is the object that took it, else the hit's click receiver. The
//   hit's drag receiver gets initialise-drag.
// - While pressed, a move past the drag threshold (10 px from the press)
//   sends begin-drag to the drag receiver, then drag on every move. When the
//   drag receiver is not the press receiver, the press receiver gets up
//   there and can no longer be clicked.
// - A release sends up to the press receiver; click when the object under
//   the pointer has the press receiver as its click receiver and the click is
//   still eligible (a drag by the press receiver itself leaves it eligible,
//   the data still saying dragging); drop up the hierarchy from the object
//   under the pointer when dragging; then end-drag to the drag receiver.
// - A press elsewhere than the selected object's select receiver deselects it.
// The mouse is pointer -1 (buttons -2 and -3); touches use their finger ids.
#include <map>
#include <memory>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventData.h"

namespace engine {

class Canvas;
class Graphic;

class EventSystem : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.EventSystem";

  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;

  // The enabled event system most recently enabled; null when there is none.
  static EventSystem* current();

  SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
  // Deselects the old object (deselect receivers), then selects the new one
  // (select receivers); nothing when it is already selected. Re-entrant calls
  // during a change are ignored.
  void SetSelectedGameObject(SceneObject* o, BaseEventData* data = nullptr);
  bool alreadySelecting() const { return selecting_; }

  // Every hit of the pointer's position through the active raycasters, front
  // first: overlay canvases before camera canvases, then by camera depth, by
  // sorting order, by drawing order (later drawn first).
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const;
  // Whether a pointer (-1 the mouse) is over a UI object now.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  void OnEnable() override;
  void OnDisable() override;
  // Runs the input module on its object.
  void Update() override;

  std::shared_ptr<Component> Clone() const override { return CloneAs<EventSystem>(); }

 private:
  Ref<SceneObject> selected_;
  bool selecting_ = false;
};

// Raycasts the graphics of the canvas on its object. A camera canvas can be
// blocked by colliders in front of its graphics along the camera's ray: 2D
// colliders (TwoD), 3D ones (ThreeD) or both (All), on the blocking mask's
// layers within the camera's clip range.
class GraphicRaycaster : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.GraphicRaycaster";
  enum class BlockingObjects : int32_t { None = 0, TwoD = 1, ThreeD = 2, All = 3 };
  bool ignoreReversedGraphics = true;
  BlockingObjects blockingObjects = BlockingObjects::None;
  int blockingMask = -1;  // every layer

  Canvas* GetCanvas() const;
  virtual Camera* eventCamera() const;
  // The hits of the pointer among the canvas's own graphics, appended front
  // first (depth descending), each with its index in the whole list. Nothing
  // when the pointer is on another display or outside this one's viewport.
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) const;
  // The graphics of `graphics` that take the point through the camera (drawn,
  // raycast targets, not culled, containing it, not beyond the far plane and
  // accepting it themselves), appended deepest first.
  static void RaycastGraphics(const Camera* eventCamera, const Vector2& pointerPosition,
                              const std::vector<Graphic*>& graphics, std::vector<Graphic*>& results);
  // The pointer's position on the display the canvas is seen on; false when
  // it is on another display or outside that display's viewport.
  bool EventPosition(const Vector2& pointer, Vector2& position) const;

  void OnEnable() override;
  void OnDisable() override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<GraphicRaycaster>(); }

 private:
  mutable std::vector<Graphic*> graphics_;  // the canvas's, per call
};

class PointerInputModule : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.PointerInputModule";
  // Presses this close in unscaled seconds count up the click count.
  static constexpr float kMultiClickSeconds = 0.3f;

  // One frame of pointer events from the input snapshot: touches when there
  // are any, else the mouse.
  void Process(EventSystem& system);
  // The data of a pointer seen before; null for one never seen.
  PointerEventData* GetPointerData(int pointerId);

  PointerInputModule() = default;
  PointerInputModule(const PointerInputModule& o) : Behaviour(o) {}  // pointers are live state, not copied
  std::shared_ptr<Component> Clone() const override { return CloneAs<PointerInputModule>(); }

 private:
  PointerEventData& Data(EventSystem& system, int pointerId, bool& created);
  void Raycast(EventSystem& system, PointerEventData& data);
  void ProcessPress(EventSystem& system, PointerEventData& data, bool pressed, bool released);
  void ProcessMove(PointerEventData& data, SceneObject* over);
  void ProcessDrag(EventSystem& system, PointerEventData& data);
  void Exit(PointerEventData& data);

  std::map<int, std::unique_ptr<PointerEventData>> pointers_;
};

}  // namespace engine
