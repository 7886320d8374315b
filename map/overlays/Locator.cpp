/*
 * Drives three UI pointers from per-frame updates. Locator turns its cursor towards a map target
 * and casts a ray from the origin to find where on the screen frame to sit, mapping world x and z
 * to screen x and y. ArrowController stretches and turns an arrow by its target's anchored
 * position. UIFightHead switches off the object's AutoUILodOffset while enabled, follows the map's
 * zoom event, and blends between that offset and a point along its direction; disabling it undoes
 * both.
 */
#include "map/overlays/Locator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics2D.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapMgr.h"
#include "map/overlays/AutoUILod.h"
#include "map/overlays/ZoomTable.h"

using KXW::Map::MapMgr;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kPi = 3.14159265358979f;

engine::RectTransform* RectOf(engine::Transform* t) { return dynamic_cast<engine::RectTransform*>(t); }

}  // namespace

// ---- Locator ----

void Locator::Start() {
  engine::Transform* self = GetTransform();
  // Half the button's width is how far the locator is pulled in from the frame; without a "btn" it
  // stays 0.
  if (auto* btn = RectOf(KXW::Common::FindTransformInChild(self, "btn"))) mOffset = btn->GetRect().width * 0.5f;
  self->SetLocalPosition(engine::Vector3());
  self->SetLocalScale(engine::Vector3::One());
  mDistanceText = GetComponentInChildren<engine::Text>(false);
  mCursor = RectOf(KXW::Common::FindTransformInChild(self, "cursor"));
  if (!mCursor) D::Error("Locator {0}: no \"cursor\" child; it points at nothing", GetSceneObject()->Name());
}

void Locator::Update() {
  if (!mCursor) return;
  // Frames without a target return before the increment, so they don't use up the count.
  if (mRenderRateCounter >= kUpdatedFrames) {
    mRenderRateCounter = 0;
    return;
  }
  engine::SceneObject* target = mTarget.Get();
  if (!target) return;
  Point(target->GetTransform()->Position(), MapMgr::GetLookAtPosition());
  ++mRenderRateCounter;
}

float Locator::CursorAngle(const engine::Vector3& d) {
  const engine::Vector3 left(-1, 0, 0);
  // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp. acos has
  // no sign; the cross product's y is -d.z and supplies it, so (0.6, 0, -0.8) gives +126.87.
  const float angle = std::acos(std::clamp(engine::Vector3::Dot(d, left), -1.0f, 1.0f)) * kRadToDeg;
  return engine::Vector3::Cross(d, left).y > 0 ? angle : -angle;
}

void Locator::Point(const engine::Vector3& target, const engine::Vector3& centre) {
  mCursor->SetRotation(engine::Quaternion::Euler(0, 0, CursorAngle((target - centre).Normalized())));

  const engine::Vector2 dir(target.x - centre.x, target.z - centre.z);
  const int layer = engine::Layers::NameToLayer(kFrameLayer);
  const engine::RaycastHit2D hit =
      engine::Physics2D::Raycast(engine::Vector2(), dir, kRayLength, layer < 0 ? 0 : 1 << layer);
  if (hit) {
    engine::Transform* self = GetTransform();
    // The world position goes first, because the pull is then added to the local position that
    // results from it. Without a hit the locator stays put, while cursor and label still change.
    self->SetPosition({hit.point.x, hit.point.y, self->Position().z});
    const engine::Vector2 pull = -dir.Normalized() * mOffset;
    engine::Vector3 local = self->LocalPosition();
    local.x += pull.x;
    local.y += pull.y;
    self->SetLocalPosition(local);
  }

  if (engine::Text* label = mDistanceText.Get()) {
    std::string text = std::to_string(static_cast<int64_t>(std::floor(dir.Magnitude())));
    text += " m";
    label->SetText(text);
  }
}

void Locator::RemapReferences(const engine::CloneMap& map) {
  mTarget = map.Map(mTarget);
  mCursor = map.Map(mCursor);
  mDistanceText = map.Map(mDistanceText);
}

// ---- ArrowController ----

float ArrowController::GetAngleInY(float x, float y) {
  if (y == 0) return x < 0 ? kPi / 2 : x > 0 ? -kPi / 2 : 0.0f;
  // atan covers only half a turn, so directions with y < 0 add pi: (1, 1) gives -pi/4 and (0, -1)
  // gives pi. Results run from -pi/2 to 3pi/2.
  return (y > 0 ? 0.0f : kPi) - std::atan(x / y);
}

void ArrowController::SetArrowPosition() {
  engine::RectTransform* self = RectOf(GetTransform());
  const engine::RectTransform* t = target.Get();
  if (!self || !t) return;
  radius = t->GetRect().width * 0.5f;
  engine::Vector2 p = t->anchoredPosition;
  // Only the direct parent's offset is added, not those of ancestors further up.
  if (const engine::RectTransform* parent = RectOf(t->Parent())) p += parent->anchoredPosition;
  const engine::Vector2 back = -p.Normalized();
  // For a target at (0, 200) with width 100, back is (0, -1) and the end is (0, 150).
  const engine::Vector2 end = p + back * radius;
  self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                  engine::Vector2::Distance(self->anchoredPosition, end));
  const bool none = back.x == 0 && back.y == 0;
  self->SetLocalRotation(engine::Quaternion::Euler(0, 0, none ? 0.0f : GetAngleInY(back.x, back.y) * kRadToDeg));
}

// ---- UIFightHead ----

void UIFightHead::ChangeDirection(const engine::Vector2& dir, bool isBattle) {
  if (isBattle) {
    direction = dir.Normalized();
    uiMoveState = MoveState::Out;
  } else {
    uiMoveState = MoveState::In;
  }
}

float UIFightHead::GetArrowLength(float zoom) const {
  return ZoomTable::Evaluate(
      arrowLength, zoom, 1.0f, [](const engine::Vector2& p) { return p.x; },
      [](const engine::Vector2& p) { return p.y; });
}

void UIFightHead::OnEnable() {
  autoOffset = GetComponent<AutoUILodOffset>();
  if (!autoOffset) {
    if (!mReported) D::Error("UIFightHead {0}: no AutoUILodOffset on the object; it stays put", GetSceneObject()->Name());
    // Remembered across disabling, so enabling again does not repeat the error.
    mReported = true;
    return;
  }
  // The marker places itself now.
  autoOffset->SetEnabled(false);
  // The callback captures this, so OnDisable has to remove it under the same key.
  MapMgr::ZoomChangeEvent()->Add(Key(), [this](float zoom) { ChangeZoom(zoom); });
  mSubscribed = true;
  ChangeZoom(MapMgr::GetZoom());
}

void UIFightHead::OnDisable() {
  // A map unloaded since took its event along.
  if (mSubscribed && MapMgr::IsLoaded()) MapMgr::ZoomChangeEvent()->Remove(Key());
  mSubscribed = false;
  if (AutoUILodOffset* offset = autoOffset.Get()) offset->SetEnabled(true);
}

void UIFightHead::Update() {
  AutoUILodOffset* offset = autoOffset.Get();
  auto* self = RectOf(GetTransform());
  if (!offset || !self) return;
  // The clock restarts on a change of state only; asking again for the current state lets the move
  // run on.
  if (uiMoveState != oldMoveState) {
    oldMoveState = uiMoveState;
    passTime = 0;
  }
  passTime += engine::Time::DeltaTime();
  // Both ends are worked out anew each frame, so a zoom change in mid-move shifts the path without
  // restarting it.
  const engine::Vector2 rest = offset->GetCurOffset(curZoom);
  const engine::Vector2 out = direction * GetArrowLength(curZoom);
  // No time to move takes the marker there at once.
  const float f = useTime > 0 ? engine::Mathf::Clamp01(passTime / useTime) : 1.0f;
  self->anchoredPosition = uiMoveState == MoveState::Out ? rest + (out - rest) * f : out + (rest - out) * f;
}

void UIFightHead::RemapReferences(const engine::CloneMap& map) { autoOffset = map.Map(autoOffset); }
