#pragma once
// Extensions of the toolkit's scroll view, slider and scroll bar: a scroll
// view that glides its content to a target and tells what is inside its
// window, a pager over such a view, a joystick that keeps its knob within a
// circle, a slider that reports drags and a scroll bar that adds nothing.
#include <functional>
#include <memory>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector3.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

class KXWScrollRect : public engine::ScrollRect {
 public:
  static constexpr const char* kTypeName = "KXWScrollRect";
  using OnBeginDragEvent = engine::Event<>;

  bool isMoving = false;
  float curTime = 0;
  engine::Vector3 moveEndPos;
  std::function<void()> moveCallback;
  float dDistance = 0;
  float slideSpeed = 1000;
  OnBeginDragEvent onBeginDragEvent;

  // Glides the content so that srcObj arrives where tarObj is.
  void Move2TargetPos(engine::SceneObject* tarObj, engine::SceneObject* srcObj, std::function<void()> callback);
  // One frame later, glides the content just far enough that target is fully in view.
  void Focus(engine::SceneObject* target, std::function<void()> callback);
  // Overlapping the view's rect (isFullObj false) or lying wholly inside it.
  bool IsInScrollRect(engine::SceneObject* obj, bool isFullObj) const;
  // Ends a glide and calls its callback once.
  void StopMoving();

  // A user drag cancels a glide without its callback.
  void OnBeginDrag(engine::PointerEventData& data) override;
  void Update() override;

  KXWScrollRect() = default;
  KXWScrollRect(const KXWScrollRect& o) : ScrollRect(o), slideSpeed(o.slideSpeed) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWScrollRect>(); }

 private:
  void StartMove(const engine::Vector3& offset, std::function<void()> callback);
  engine::Routine FocusToTarget(engine::Ref<engine::SceneObject> target, std::function<void()> callback);
};

// Pages are the children of `content`; each has a toggle under `toggleList`
// (its first child is the template). A drag ends by easing to the nearest page.
class KXWPageView : public engine::Behaviour, public engine::IBeginDragHandler, public engine::IEndDragHandler {
 public:
  static constexpr const char* kTypeName = "KXWPageView";

  engine::Ref<engine::RectTransform> content;
  engine::Ref<engine::Transform> toggleList;
  float sensitivity = 0;
  float smooting = 4;
  engine::Event<int> OnPageChanged;

  engine::Ref<KXWScrollRect> m_rect;
  std::vector<float> m_posList;
  int m_currentPageIndex = -1;
  bool m_isDrag = false;
  float m_startDragHorizontal = 0;
  float m_targethorizontal = 0;
  float m_startTime = 0;
  bool m_stopMove = true;

  // Jumps to a page inside the range; otherwise nothing.
  void pageTo(int index);
  void SetPageIndex(int index);
  // Switches on the toggle of that page.
  void GetIndex(int index);
  void AddToggele();

  // Without a KXWScrollRect beside it the view logs once and stays inert.
  void Start() override;
  void Update() override;
  void OnBeginDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  KXWPageView() = default;
  KXWPageView(const KXWPageView& o)
      : Behaviour(o), content(o.content), toggleList(o.toggleList), sensitivity(o.sensitivity), smooting(o.smooting) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWPageView>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  float Horizontal() const;
  void SetHorizontal(float value);
};

// A joystick: the knob (the content) moves freely within mRadius of the
// centre and returns there on release.
class ScrollCircle : public engine::ScrollRect {
 public:
  static constexpr const char* kTypeName = "ScrollCircle";
  float mRadius = 0;

  void Start() override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnEndDrag(engine::PointerEventData& data) override;

  ScrollCircle() = default;
  ScrollCircle(const ScrollCircle&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ScrollCircle>(); }
};

class KXWScrollBar : public engine::Scrollbar {
 public:
  static constexpr const char* kTypeName = "KXWScrollBar";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWScrollBar>(); }
};

namespace KXW::UI {

// A slider that fires onDrag after its own drag handling.
class KXWSilder : public engine::Slider {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWSilder";
  engine::Event<> onDrag;

  void OnDrag(engine::PointerEventData& data) override;

  KXWSilder() = default;
  KXWSilder(const KXWSilder& o) : Slider(o) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWSilder>(); }
};

}  // namespace KXW::UI
