/*
 * Splits a listener's pointer events between the listener and the container around it. BeginDrag
 * decides once, in m_bPost, who gets the drag, and Drag and EndDrag follow that choice. A press
 * starts the next cycle by clearing m_bLocked.
 */
#include "ui/framework/ScrollRectFilter.h"

#include <cmath>

#include "engine/runtime/Time.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/widgets/carousel/EnchanceScollView.h"

namespace KXW {

void ScrollRectFilter::RemapReferences(const engine::CloneMap& map) {
  m_kScrollRect = map.Map(m_kScrollRect);
  m_kScrollView = map.Map(m_kScrollView);
}

void ScrollRectFilter::FilterEvent(UIEventKind kind, EventTriggerListener& listener, engine::PointerEventData& data) {
  engine::ScrollRect* rect = m_kScrollRect.Get();
  EnchanceScollView* view = m_kScrollView.Get();
  engine::SceneObject* source = listener.GetSceneObject();
  switch (kind) {
    case UIEventKind::PointerDown:
      m_bLocked = false;
      m_fPointDownTime = engine::Time::GameTime();
      return;
    case UIEventKind::PointerClick:
      // A drag since the press has set the lock, so its release does not count as a click.
      if (m_bLocked) return;
      if (engine::Time::GameTime() - m_fPointDownTime < m_fClickableTime) listener.onClick().Invoke(source, data);
      return;
    case UIEventKind::BeginDrag: {
      m_bLocked = true;
      const engine::Vector2 d = data.pressPosition - data.position;
      // A press at (100, 100) dragged to (110, 103) differs by 10 in x and 3 in y: a horizontal
      // container takes it, a vertical one leaves it to the listener. Equal amounts go to the
      // listener.
      m_bPost = m_bVertical ? std::fabs(d.x) < std::fabs(d.y) : std::fabs(d.x) > std::fabs(d.y);
      if (!m_bPost) return listener.onBeginDrag().Invoke(source, data);
      if (rect) rect->OnBeginDrag(data);
      if (view) view->onDragStart(nullptr, data);
      return;
    }
    case UIEventKind::Drag:
      if (!m_bPost) return listener.onDrag().Invoke(source, data);
      if (rect) rect->OnDrag(data);
      if (view) view->onDrag(nullptr, data);
      return;
    case UIEventKind::EndDrag:
      if (!m_bPost) return listener.onEndDrag().Invoke(source, data);
      if (rect) rect->OnEndDrag(data);
      if (view) view->onDragEnd(nullptr, data);
      return;
    default:
      return;
  }
}

}  // namespace KXW
