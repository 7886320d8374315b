/*
 * Tells when a moving view has changed enough to matter by comparing it with two remembered
 * rectangles. Update makes the comparison and, on a change, passes both rectangles through
 * Recentre, which keeps the previous one as the last rectangle. Callers can then set the current
 * rectangles against the last ones.
 */
#include "map/core/MapLayerViewport.h"

namespace KXW::Map {

using engine::Rect;
using engine::Vector2;

MapLayerViewport::MapLayerViewport(const Rect& v, const Vector2& offset, const Vector2& minSize,
                                   const Vector2& maxSize)
    : mOuterViewport(v.x - offset.x, v.y - offset.y, v.width + 2 * offset.x, v.height + 2 * offset.y),
      mInnerViewport(v.x + offset.x, v.y + offset.y, v.width - 2 * offset.x, v.height - 2 * offset.y),
      mLastOuterViewport(mOuterViewport),
      mLastInnerViewport(mInnerViewport),
      mMinSize(minSize),
      mMaxSize(maxSize),
      mOffset(offset) {}

bool MapLayerViewport::Update(const Rect& n, bool& passOutline) {
  passOutline = false;
  const Rect& o = mOuterViewport;
  // Touching edges count as inside. A NaN coordinate fails the comparison, so such a view takes
  // the outside path.
  const bool inside = n.XMin() >= o.XMin() && n.XMax() <= o.XMax() && n.YMin() >= o.YMin() && n.YMax() <= o.YMax();
  if (inside) {
    const Rect& i = mInnerViewport;
    if (i.XMin() >= n.XMin() && i.XMax() <= n.XMax() && i.YMin() >= n.YMin() && i.YMax() <= n.YMax()) return false;
    UpdateInnerViewport(n);
    UpdateOuterViewport(n);
    return true;
  }
  UpdateOuterViewport(n);
  UpdateInnerViewport(n);
  passOutline = true;
  return true;
}

void MapLayerViewport::Recentre(Rect& current, Rect& last, const Rect& on, const Vector2& size) {
  // Must come before the overwrite, or the previous rectangle is lost.
  last = current;
  current = Rect(0, 0, size.x, size.y);
  current.SetCenter(on.Center());
}

void MapLayerViewport::UpdateOuterViewport(const Rect& n) {
  // The offset is added once to the whole size, half on each side: a 100 wide view with offset 20
  // gives 120, while the constructor starts at 140.
  Recentre(mOuterViewport, mLastOuterViewport, n, CalculateOuterViewportSize(n.Size() + mOffset));
}

void MapLayerViewport::UpdateInnerViewport(const Rect& n) {
  Recentre(mInnerViewport, mLastInnerViewport, n, CalculateInnerViewportSize(n.Size() - mOffset));
}

namespace {
// Below min gives min, else above max gives max; a reversed range is no error.
float ClampSize(float v, float min, float max) { return v < min ? min : (v > max ? max : v); }
}  // namespace

Vector2 MapLayerViewport::CalculateOuterViewportSize(const Vector2& s) const {
  return {ClampSize(s.x, mMinSize.x, mMaxSize.x), ClampSize(s.y, mMinSize.y, mMaxSize.y)};
}

Vector2 MapLayerViewport::CalculateInnerViewportSize(const Vector2& s) const { return CalculateOuterViewportSize(s); }

void MapLayerViewport::OnDestroy() {
  if (mDebugObject) engine::Object::DestroyImmediate(mDebugObject.Get());
  mDebugObject = nullptr;
}

}  // namespace KXW::Map
