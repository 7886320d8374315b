#pragma once
// A band around a layer's view: an outer rectangle larger than the view and
// an inner one smaller. While the view stays inside the outer one and still
// covers the inner one nothing is re-evaluated; once it leaves the band both
// are recentred on it.
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Map {

class MapLayerViewport {
 public:
  // Each side of the view moved out (outer) and in (inner) by the full offset; not clamped.
  MapLayerViewport(const engine::Rect& viewport, const engine::Vector2& offset, const engine::Vector2& minSize,
                   const engine::Vector2& maxSize);

  // True when the rectangles were recentred; passOutline (always written)
  // tells that the view reached outside the outer rectangle.
  bool Update(const engine::Rect& newViewport, bool& passOutline);
  void UpdateOuterViewport(const engine::Rect& newViewport);
  void UpdateInnerViewport(const engine::Rect& newViewport);
  // Each component clamped to [minSize, maxSize]; the inner rectangle has the same bounds.
  engine::Vector2 CalculateOuterViewportSize(const engine::Vector2& newSize) const;
  engine::Vector2 CalculateInnerViewportSize(const engine::Vector2& newSize) const;

  const engine::Rect& outerViewport() const { return mOuterViewport; }
  const engine::Rect& innerViewport() const { return mInnerViewport; }
  const engine::Rect& lastOuterViewport() const { return mLastOuterViewport; }
  const engine::Rect& lastInnerViewport() const { return mLastInnerViewport; }

  // Destroys the debug display at once, when there is one.
  void OnDestroy();

  engine::Ref<engine::SceneObject> mDebugObject;

 private:
  static void Recentre(engine::Rect& current, engine::Rect& last, const engine::Rect& on, const engine::Vector2& size);

  engine::Rect mOuterViewport;
  engine::Rect mInnerViewport;
  engine::Rect mLastOuterViewport;
  engine::Rect mLastInnerViewport;
  engine::Vector2 mMinSize;
  engine::Vector2 mMaxSize;
  engine::Vector2 mOffset;
};

}  // namespace KXW::Map
