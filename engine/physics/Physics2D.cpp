#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

std::vector<Collider2D*>& Registered() {
  static std::vector<Collider2D*> list;
  return list;
}

bool InMask(const Collider2D* c, int mask) {
  const SceneObject* o = c->GetSceneObject();
  return o && (mask & (1 << o->Layer())) != 0;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

Collider2D::~Collider2D() {
  if (registered_) std::erase(Registered(), this);
}

void Collider2D::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Lifecycle::EnabledChanged(this, enabled);
}

void Collider2D::OnEnable() {
  if (registered_) return;
  registered_ = true;
  Registered().push_back(this);
}

void Collider2D::OnDisable() {
  if (!registered_) return;
  registered_ = false;
  std::erase(Registered(), this);
}

void Collider2D::Frame(Vector2& centre, Vector2& axisX, Vector2& scale) const {
  const Transform* t = GetTransform();
  const Vector3 c = t->TransformPoint(Vector3(offset.x, offset.y, 0));
  centre = {c.x, c.y};
  const Vector3 x = t->Rotation() * Vector3::Right();
  axisX = Vector2(x.x, x.y).Normalized();
  if (axisX.SqrMagnitude() == 0.0f) axisX = {1, 0};
  const Vector3 s = t->LossyScale();
  scale = {std::fabs(s.x), std::fabs(s.y)};
}

bool BoxCollider2D::Intersect(const Vector2& o, const Vector2& d, float& distance, Vector2& normal) const {
  Vector2 c, ax, s;
  Frame(c, ax, s);
  const Vector2 ay(-ax.y, ax.x);
  const float half[2] = {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f};
  const Vector2 rel = o - c;
  const float lo[2] = {Vector2::Dot(rel, ax), Vector2::Dot(rel, ay)};
  const float ld[2] = {Vector2::Dot(d, ax), Vector2::Dot(d, ay)};
  if (std::fabs(lo[0]) <= half[0] && std::fabs(lo[1]) <= half[1]) {
    distance = 0.0f;
    normal = -d;
    return true;
  }
  float enter = -std::numeric_limits<float>::infinity(), exit = std::numeric_limits<float>::infinity();
  int axis = -1;
  float sign = 0.0f;
  for (int i = 0; i < 2; ++i) {
    if (ld[i] == 0.0f) {
      if (std::fabs(lo[i]) > half[i]) return false;
      continue;
    }
    float t0 = (-half[i] - lo[i]) / ld[i];
    float t1 = (half[i] - lo[i]) / ld[i];
    float s0 = -1.0f;
    if (t0 > t1) {
      std::swap(t0, t1);
      s0 = 1.0f;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s0;
    }
    exit = std::min(exit, t1);
  }
  if (axis < 0 || enter > exit || enter < 0.0f) return false;
  distance = enter;
  normal = (axis == 0 ? ax : ay) * sign;
  return true;
}

bool BoxCollider2D::OverlapPoint(const Vector2& p) const {
  Vector2 c, ax, s;
  Frame(c, ax, s);
  const Vector2 ay(-ax.y, ax.x);
  const Vector2 rel = p - c;
  return std::fabs(Vector2::Dot(rel, ax)) <= std::fabs(size.x * s.x) * 0.5f &&
         std::fabs(Vector2::Dot(rel, ay)) <= std::fabs(size.y * s.y) * 0.5f;
}

bool CircleCollider2D::Intersect(const Vector2& o, const Vector2& d, float& distance, Vector2& normal) const {
  Vector2 c, ax, s;
  Frame(c, ax, s);
  const float r = std::fabs(radius) * std::max(s.x, s.y);
  const Vector2 rel = o - c;
  const float cc = Vector2::Dot(rel, rel) - r * r;
  if (cc <= 0.0f) {
    distance = 0.0f;
    normal = -d;
    return true;
  }
  const float b = Vector2::Dot(rel, d);
  const float disc = b * b - cc;
  if (b > 0.0f || disc < 0.0f) return false;
  distance = -b - std::sqrt(disc);
  normal = ((o + d * distance) - c).Normalized();
  return true;
}

bool CircleCollider2D::OverlapPoint(const Vector2& p) const {
  Vector2 c, ax, s;
  Frame(c, ax, s);
  const float r = std::fabs(radius) * std::max(s.x, s.y);
  return (p - c).SqrMagnitude() <= r * r;
}

RaycastHit2D Physics2D::Raycast(const Vector2& origin, const Vector2& direction, float distance, int layerMask) {
  RaycastHit2D best;
  if (!Finite(origin.x) || !Finite(origin.y) || !Finite(direction.x) || !Finite(direction.y) || std::isnan(distance)) {
    Log::Error("Physics2D.Raycast: the ray must be finite");
    return best;
  }
  const Vector2 d = direction.Normalized();
  if (d.SqrMagnitude() == 0.0f || distance < 0.0f) return best;
  for (Collider2D* c : Registered()) {
    if (!InMask(c, layerMask)) continue;
    float t;
    Vector2 n;
    if (!c->Intersect(origin, d, t, n) || t > distance) continue;
    if (best.collider && (t > best.distance || (t == best.distance && c->GetInstanceID() > best.collider->GetInstanceID())))
      continue;
    best = {origin + d * t, n, t, c};
  }
  return best;
}

std::vector<RaycastHit2D> Physics2D::GetRayIntersectionAll(const Ray& ray, float distance, int layerMask) {
  std::vector<RaycastHit2D> out;
  const Vector3& o = ray.origin;
  const Vector3& d = ray.direction;
  if (!Finite(o.x) || !Finite(o.y) || !Finite(o.z) || !Finite(d.x) || !Finite(d.y) || !Finite(d.z) ||
      std::isnan(distance)) {
    Log::Error("Physics2D.GetRayIntersectionAll: the ray must be finite");
    return out;
  }
  if (d.z == 0.0f) return out;
  for (Collider2D* c : Registered()) {
    if (!InMask(c, layerMask)) continue;
    const float z = c->GetTransform()->TransformPoint(Vector3(c->offset.x, c->offset.y, 0)).z;
    const float t = (z - o.z) / d.z;
    if (!(t >= 0.0f) || t > distance) continue;
    const Vector3 p = o + d * t;
    if (!c->OverlapPoint({p.x, p.y})) continue;
    out.push_back({{p.x, p.y}, {-d.x, -d.y}, t, c});
  }
  std::sort(out.begin(), out.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->GetInstanceID() < b.collider->GetInstanceID();
  });
  return out;
}

void Physics2D::ResetForTests() { Registered().clear(); }

}  // namespace engine
