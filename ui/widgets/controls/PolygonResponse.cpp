/*
 * Keeps a ground polygon and a circle around it for an area, and answers which enabled area holds
 * a ground point. Enabling an area registers it and marks it for projection, which its next Update
 * carries out through ApplyWorldPoints. A query walks the list in order, drops areas by the circle
 * and only then runs the polygon test. Ground points are (x, z) pairs in a Vector2, so y in the
 * polygon tests is world z.
 */
#include "ui/widgets/controls/PolygonResponse.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Plane.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace KXW::UI {

using engine::Vector2;
using engine::Vector3;

// With SqrRadius 0, as before the first projection or with an empty outline, the strict comparison
// lets no point through.
bool PolygonResponseCollider::FastCheckCollision(const Vector2& worldPos) const {
  return (worldPos - Center).SqrMagnitude() < SqrRadius;
}

const std::optional<PolygonResponseCollider::Points>& PolygonResponseCollider::GetPolygon() {
  if (UVPoints.empty()) return WorldPoints;
  // Only the length is compared: a polygon of the right length is returned as last projected, even
  // if the object has moved since.
  if (!WorldPoints || WorldPoints->size() != UVPoints.size()) {
    WorldPoints = Points(UVPoints.size());
    ApplyWorldPoints();
  }
  return WorldPoints;
}

bool PolygonResponseCollider::GetPlaneProjectionPoint(const Vector3& worldSpacePoint, Vector3& intersection) {
  intersection = Vector3::Zero();
  const engine::Camera* cam = engine::Camera::Main();
  if (!cam) return false;
  const engine::Ray ray = cam->ViewportPointToRay(cam->WorldToViewportPoint(worldSpacePoint));
  const engine::Plane ground(Vector3::Up(), Vector3::Zero());
  float enter = 0;
  if (!ground.Raycast(ray, enter)) return false;
  // enter is a length along the unit direction: from a height of 10 looking straight down it is
  // 10, which lands on y = 0.
  intersection = ray.origin + ray.direction.Normalized() * enter;
  return true;
}

void PolygonResponseCollider::ApplyWorldPoints() {
  if (UVPoints.empty()) {
    WorldPoints.reset();
    SqrRadius = 0;
    return;
  }
  if (!WorldPoints || WorldPoints->size() != UVPoints.size()) WorldPoints = Points(UVPoints.size());
  Center = {};
  for (size_t i = 0; i < UVPoints.size(); ++i) {
    Vector3 hit;
    GetPlaneProjectionPoint(GetTransform()->TransformPoint({UVPoints[i].x, UVPoints[i].y, 0}), hit);
    (*WorldPoints)[i] = {hit.x, hit.z};
    Center += (*WorldPoints)[i];
  }
  // The mean of the corners: (0, 0), (4, 0), (4, 2), (0, 2) sum to (8, 4), so the centre is (2, 1)
  // and the squared radius below becomes 4 + 1 = 5. A circle reaching the farthest corner encloses
  // the whole polygon.
  Center = Center / static_cast<float>(UVPoints.size());
  SqrRadius = 0;
  for (const Vector2& p : *WorldPoints) SqrRadius = std::max(SqrRadius, (p - Center).SqrMagnitude());
}

void PolygonResponseCollider::Awake() {
  mSpriteRenderer = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
}

void PolygonResponseCollider::OnEnable() {
  mIsApplyWorldPoints = true;
  PolygonResponseMgr::GetInstance().RegisterResponseCollider(this);
}

void PolygonResponseCollider::OnDisable() { PolygonResponseMgr::GetInstance().UnregisterResponseCollider(this); }

void PolygonResponseCollider::Update() {
  engine::Transform* t = GetTransform();
  // Clearing the transform's flag lets the next move be noticed. A move of the camera alone does
  // not mark the area.
  if (AutoApply && t->HasChanged()) {
    t->SetHasChanged(false);
    mIsApplyWorldPoints = true;
  }
  if (mIsApplyWorldPoints) {
    mIsApplyWorldPoints = false;
    ApplyWorldPoints();
  }
}

PolygonResponseMgr& PolygonResponseMgr::GetInstance() {
  static PolygonResponseMgr mInstance;
  return mInstance;
}

void PolygonResponseMgr::RegisterResponseCollider(PolygonResponseCollider* collider) {
  const engine::Ref<PolygonResponseCollider> r(collider);
  std::erase_if(mPolygonResponseCollider, [](const auto& c) { return !c; });  // destroyed ones
  // List order matters, because the first match wins where areas overlap. A listed collider keeps
  // its place; disabling and enabling it moves it to the back.
  if (std::find(mPolygonResponseCollider.begin(), mPolygonResponseCollider.end(), r) == mPolygonResponseCollider.end())
    mPolygonResponseCollider.push_back(r);
}

void PolygonResponseMgr::UnregisterResponseCollider(PolygonResponseCollider* collider) {
  std::erase_if(mPolygonResponseCollider, [collider](const auto& c) { return !c || c.Get() == collider; });
}

PolygonResponseCollider* PolygonResponseMgr::GetResponseCollider(const Vector2& worldPos) const {
  for (const auto& r : mPolygonResponseCollider) {
    PolygonResponseCollider* c = r.Get();
    if (!c || !c->FastCheckCollision(worldPos)) continue;
    const auto& polygon = c->GetPolygon();
    if (polygon && PosInPolygon3(worldPos, &*polygon)) return c;
  }
  return nullptr;
}

namespace {

// Crossing-number parity over the edges (P[i], P[i - 1]), the first one
// closing the polygon; `crosses(cur, prev)` says whether the ray from the
// point crosses an edge.
template <class Crosses>
bool Crossings(const PolygonResponseMgr::Points* polygon, Crosses crosses) {
  if (!polygon || polygon->empty()) return false;
  const auto& P = *polygon;
  const size_t n = P.size();
  // Each crossing flips this, so an odd count means inside.
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++)
    if (crosses(P[i], P[j])) inside = !inside;
  return inside;
}

}  // namespace

bool PolygonResponseMgr::PosInPolygon3(const Vector2& p, const Points* polygon) {
  return Crossings(polygon, [&p](const Vector2& pi, const Vector2& pj) {
    // Compares the point with the edge at its height without dividing; a falling edge has a
    // negative height difference, so its comparison is reversed. For (5, 5) and the edge pi (10,
    // 10), pj (10, 0), a is 0 and b is 50, so a < b counts a crossing. A horizontal edge fails
    // both branches.
    const float a = (p.y - pi.y) * (pj.x - pi.x), b = (p.x - pi.x) * (pj.y - pi.y);
    return p.y < pj.y ? pi.y <= p.y && a > b : p.y < pi.y && a < b;
  });
}

bool PolygonResponseMgr::PosInPolygon(const Vector2& p, const Points* polygon) {
  return Crossings(polygon, [&p](const Vector2& pi, const Vector2& pj) {
    // The first condition holds only when pi.y and pj.y differ, so the division is never by zero.
    return (p.y < pi.y) != (p.y < pj.y) && p.x < (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y) + pi.x;
  });
}

bool PolygonResponseMgr::PosInPolygon2(const Vector2& p, const Points* polygon) {
  // Walked from the earlier point a to the later b.
  return Crossings(polygon, [&p](const Vector2& b, const Vector2& a) {
    // An edge covers its upper end here, not its lower one. If its ends differ by less than 0.001
    // in x it counts as vertical, and the comparison with the larger x decides alone.
    return p.y > std::min(a.y, b.y) && p.y <= std::max(a.y, b.y) && p.x <= std::max(a.x, b.x) && a.y != b.y &&
           (std::fabs(a.x - b.x) < 0.001f || p.x <= a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y));
  });
}

}  // namespace KXW::UI
