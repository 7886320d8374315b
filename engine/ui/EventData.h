#pragma once
// What the event system hands to receivers: base event data (select,
// deselect) and pointer event data (press, release, click, drags, scroll),
// and the raycast hits they are built from.
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {

class Camera;
class EventSystem;

struct RaycastResult {
  Ref<SceneObject> gameObject;
  Ref<Behaviour> module;  // the graphic raycaster that hit
  float distance = 0;
  int index = 0;  // position in the hit list
  int depth = 0;  // drawing order within its canvas
  int sortingLayer = 0;  // the canvas's sorting layer id
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector2 screenPosition;
  bool IsValid() const { return static_cast<bool>(gameObject); }
  // The camera of the raycaster that hit; null for overlay canvases.
  Camera* eventCamera() const;
};

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
  virtual ~BaseEventData() = default;

  EventSystem* eventSystem;
  bool used = false;
  void Use() { used = true; }
  void Reset() { used = false; }
  // The event system's selected object, or null.
  SceneObject* selectedObject() const;
};

class PointerEventData : public BaseEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };
  using BaseEventData::BaseEventData;

  // -1 the mouse's left button (-2 right, -3 middle), else the finger id.
  int pointerId = -1;
  InputButton button = InputButton::Left;
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  float clickTime = 0;  // unscaled time of the last press
  int clickCount = 0;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;

  Ref<SceneObject> pointerEnter;
  Ref<SceneObject> pointerPress;     // the press receiver
  Ref<SceneObject> rawPointerPress;  // the object hit by the press
  Ref<SceneObject> lastPress;
  Ref<SceneObject> pointerDrag;
  std::vector<Ref<SceneObject>> hovered;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  // The camera of the raycaster that hit the press or the current object; null for overlay canvases.
  Camera* pressEventCamera() const;
  Camera* enterEventCamera() const;
  bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
};

}  // namespace engine
