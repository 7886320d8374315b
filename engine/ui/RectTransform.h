#pragma once
// The transform of a UI element: a rectangle placed by anchors within its
// parent's rectangle, with a pivot. It replaces the object's plain transform
// when added. Its local position follows from the anchors: x and y are the
// anchors' reference point in the parent's rect plus anchoredPosition (the
// reference point is the origin without a rect parent); z is kept as set.
#include <array>
#include <memory>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Transform.h"

namespace engine {

class RectTransform : public Transform {
 public:
  static constexpr const char* kTypeName = "engine.RectTransform";

  // The pivot's offset from the anchors' reference point.
  Vector2 anchoredPosition;
  // The size beyond what the anchors span.
  Vector2 sizeDelta{100, 100};
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};

  // In local coordinates, relative to the pivot: the anchors' span of the
  // parent rectangle (none without a rect parent) plus sizeDelta.
  Rect GetRect() const;
  // The point of the parent's rect that anchoredPosition is measured from.
  Vector2 AnchorReference() const;
  Vector3 LocalPosition() const override;
  // Writes anchoredPosition (x, y) and the depth (z).
  void SetLocalPosition(const Vector3& p) override;
  // The rect's corners: bottom left, top left, top right, bottom right; in
  // local coordinates, or carried to the world.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;

  // The lower-left and upper-right corners' offsets from their anchors;
  // setting one moves that corner only.
  Vector2 OffsetMin() const { return anchoredPosition - Vector2(sizeDelta.x * pivot.x, sizeDelta.y * pivot.y); }
  Vector2 OffsetMax() const {
    return anchoredPosition + Vector2(sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y));
  }
  void SetOffsetMin(const Vector2& v);
  void SetOffsetMax(const Vector2& v);
  enum class Axis { Horizontal = 0, Vertical = 1 };
  // Makes the rect this size along the axis with the anchors as they are.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Tells the object's IRectDimensionsReceiver behaviours when the rect's
  // size differs from the last time this was asked; setters here ask.
  void SendDimensionsChangeIfChanged();

  RectTransform() = default;
  RectTransform(const RectTransform&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<RectTransform>(); }

 private:
  Vector2 lastSize_{-1, -1};  // the size the receivers last heard of
};

class Camera;

// Screen points and rect transforms. A null camera means an overlay canvas,
// whose world units are screen pixels.
class RectTransformUtility {
 public:
  // Where the screen point's ray meets the rect's plane, in the rect's local
  // coordinates; false (and local untouched) when the ray misses the plane.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* cam, Vector2& local);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* cam, Vector3& world);
  // Half-open, as Rect::Contains.
  static bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint, const Camera* cam);
  static Vector2 WorldToScreenPoint(const Camera* cam, const Vector3& world);
};

}  // namespace engine
