/*
 * Holds collider settings and works out world-space bounds and nearest points from them and the
 * transform, without asking the physics world. Setters refuse bad values, store good ones and call
 * MarkShapeDirty, which flags the entry shared with the world and notifies the world if the
 * collider is registered. Enabling and disabling registers and unregisters it there. GetBounds and
 * ClosestPoint deal with a missing transform before calling the shape's Compute override, so the
 * overrides dereference the transform unchecked and must be reached that way.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/physics/World.h"
#include "engine/render/Mesh.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxOf(const Vector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

// The box of a rotated box of half sizes h.
Vector3 RotatedExtents(const Quaternion& r, const Vector3& h) {
  // Each rotated half axis adds its absolute reach along x, y and z. For half sizes of 1 turned 45
  // degrees about y, the x extent is 0.707 + 0.707 = 1.414 while y stays 1.
  return Abs(r * Vector3(h.x, 0, 0)) + Abs(r * Vector3(0, h.y, 0)) + Abs(r * Vector3(0, 0, h.z));
}

Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float len2 = ab.SqrMagnitude();
  // A capsule no taller than its diameter collapses to this case; without the test the division
  // below would be by zero.
  if (len2 == 0.0f) return a;
  // The projection is clamped to the segment: for a = (0,0,0), b = (0,2,0) and p = (1,3,0) it is 6
  // / 4 = 1.5, which becomes 1 and gives b.
  return a + ab * std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
}

// The point of triangle abc nearest to p (by the triangle's Voronoi regions).
Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  // The dot products place p along the two edges leaving a. When neither is positive, p lies
  // behind the corner and a is nearest; b and c get the same test below.
  if (d1 <= 0 && d2 <= 0) return a;
  const Vector3 bp = p - b;
  const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // vc is the unscaled weight of c; when it is not positive, p lies beyond edge ab. d1 - d3 equals
  // the squared length of ab, so the quotient is the fraction of the way from a to b.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vector3 cp = p - c;
  const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  // The same for edge bc, where d4 - d3 and d5 - d6 measure p from b and from c along that edge
  // and add up to its squared length.
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // No corner or edge matched, so p projects into the face. Dividing by the sum turns the weights
  // into barycentric coordinates; that of a is implied.
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// A capsule in world space: a and b are the centres of the end caps, not the outermost tips.
struct Capsule {
  Vector3 a, b;
  float radius;
};

// The radius takes the larger scale across the axis and the height takes the scale along it. With
// radius 0.5, height 2, axis 1 and scale (1,3,2), r is 1 and half is 2 * 3 * 0.5 - 1 = 2, so the
// capsule is 6 long from tip to tip.
Capsule WorldCapsule(const Transform& t, const CapsuleCollider& c) {
  const Vector3 s = Abs(t.LossyScale());
  const int axis = c.Direction();
  const float r = std::fabs(c.Radius()) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  // The floor of zero turns a capsule shorter than its diameter into a sphere.
  const float half = std::max(0.0f, std::fabs(c.Height()) * s[axis] * 0.5f - r);
  Vector3 dir;
  if (axis == 0) dir = Vector3::Right();
  else if (axis == 2) dir = Vector3::Forward();
  else dir = Vector3::Up();
  dir = t.Rotation() * dir;
  const Vector3 centre = t.TransformPoint(c.Center());
  return {centre - dir * half, centre + dir * half, r};
}

}  // namespace

Collider::Collider() : entry_(std::make_unique<physics::ColliderEntry>()) { entry_->collider = this; }

// A copy gets an entry of its own, because the source's entry points back to the source and
// carries its registration.
Collider::Collider(const Collider& other)
    : Component(other),
      enabled_(other.enabled_),
      isTrigger_(other.isTrigger_),
      entry_(std::make_unique<physics::ColliderEntry>()) {
  entry_->collider = this;
}

Collider::~Collider() {
  if (entry_->registered)
    if (auto* w = physics::World::Existing()) w->Unregister(this);
  if (auto* w = physics::World::Existing()) {
    // Tested apart from registered, so an object still in the dynamics world is taken out before
    // entry_ is destroyed.
    if (entry_->objectInWorld) w->Dynamics().removeCollisionObject(entry_->object.get());
  }
}

void Collider::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the notification, so IsEnabledSelf already gives the new value while it is
  // handled.
  enabled_ = enabled;
  Lifecycle::EnabledChanged(this, enabled);
}

void Collider::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  MarkShapeDirty();
}

void Collider::OnEnable() { physics::World::Get().Register(this); }

void Collider::OnDisable() {
  if (auto* w = physics::World::Existing()) w->Unregister(this);
}

void Collider::MarkShapeDirty() {
  // Set for an unregistered collider too; only a registered one has a world to notify.
  entry_->shapeDirty = true;
  if (entry_->registered)
    if (auto* w = physics::World::Existing()) w->ShapeChanged(this);
}

bool Collider::CheckFinite(const Vector3& v, const char* what) const {
  // Rejects NaN and infinities only. Zero and negative sizes pass, which is why the geometry takes
  // absolute values.
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
  Log::Error(TypeName() + " on " + Name() + ": " + what + " must be finite; it stays as it was");
  return false;
}

bool Collider::CheckFinite(float v, const char* what) const {
  if (std::isfinite(v)) return true;
  Log::Error(TypeName() + " on " + Name() + ": " + what + " must be finite; it stays as it was");
  return false;
}

Rigidbody* Collider::AttachedRigidbody() const {
  return GetSceneObject() ? physics::World::FindBody(this) : nullptr;
}

Bounds Collider::GetBounds() const {
  if (!GetTransform()) return Bounds();
  return ComputeBounds();
}

Vector3 Collider::ClosestPoint(const Vector3& p) const {
  if (!GetTransform()) return p;
  return ComputeClosestPoint(p);
}

// For a shape without its own override, both fallbacks treat the collider as a point at the
// object's position.
Bounds Collider::ComputeBounds() const { return Bounds(GetTransform()->Position(), Vector3::Zero()); }
Vector3 Collider::ComputeClosestPoint(const Vector3&) const { return GetTransform()->Position(); }

// ---- box ----

void BoxCollider::SetSize(const Vector3& size) {
  if (!CheckFinite(size, "size")) return;
  size_ = size;
  MarkShapeDirty();
}

void BoxCollider::SetCenter(const Vector3& center) {
  if (!CheckFinite(center, "center")) return;
  center_ = center;
  MarkShapeDirty();
}

Bounds BoxCollider::ComputeBounds() const {
  const Transform& t = *GetTransform();
  // The absolute value keeps a mirrored scale or negative size from turning the box inside out:
  // size -2 at scale 3 gives a half size of 3.
  const Vector3 half = Abs(Vector3::Scale(size_, t.LossyScale())) * 0.5f;
  return Bounds(t.TransformPoint(center_), RotatedExtents(t.Rotation(), half) * 2.0f);
}

Vector3 BoxCollider::ComputeClosestPoint(const Vector3& p) const {
  const Transform& t = *GetTransform();
  const Quaternion r = t.Rotation();
  const Vector3 c = t.TransformPoint(center_);
  const Vector3 half = Abs(Vector3::Scale(size_, t.LossyScale())) * 0.5f;
  // Undoes rotation and position but not scale, which is already in half, so lengths here are
  // still world lengths.
  Vector3 local = Quaternion::Inverse(r) * (p - c);
  const bool inside = std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
  if (inside) return p;
  // Clamping each axis gives the nearest surface point: with half sizes of 1, (3, 0.5, 0) becomes
  // (1, 0.5, 0).
  local = {std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
           std::clamp(local.z, -half.z, half.z)};
  return c + r * local;
}

// ---- sphere ----

void SphereCollider::SetRadius(float radius) {
  if (!CheckFinite(radius, "radius")) return;
  radius_ = radius;
  MarkShapeDirty();
}

void SphereCollider::SetCenter(const Vector3& center) {
  if (!CheckFinite(center, "center")) return;
  center_ = center;
  MarkShapeDirty();
}

Bounds SphereCollider::ComputeBounds() const {
  const Transform& t = *GetTransform();
  // Uses the largest axis scale so that the shape stays a sphere: radius 0.5 at scale (1,2,3)
  // becomes 1.5.
  const float r = std::fabs(radius_) * MaxOf(Abs(t.LossyScale()));
  return Bounds(t.TransformPoint(center_), Vector3::One() * (2.0f * r));
}

Vector3 SphereCollider::ComputeClosestPoint(const Vector3& p) const {
  const Transform& t = *GetTransform();
  const float r = std::fabs(radius_) * MaxOf(Abs(t.LossyScale()));
  const Vector3 c = t.TransformPoint(center_);
  const Vector3 d = p - c;
  const float len = d.Magnitude();
  // Also catches p at the centre, so the division below never sees a zero length.
  if (len <= r) return p;
  return c + d * (r / len);
}

// ---- capsule ----

void CapsuleCollider::SetRadius(float radius) {
  if (!CheckFinite(radius, "radius")) return;
  radius_ = radius;
  MarkShapeDirty();
}

void CapsuleCollider::SetHeight(float height) {
  if (!CheckFinite(height, "height")) return;
  height_ = height;
  MarkShapeDirty();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Error("CapsuleCollider on " + Name() + ": direction must be 0, 1 or 2; it stays as it was");
    return;
  }
  direction_ = axis;
  MarkShapeDirty();
}

void CapsuleCollider::SetCenter(const Vector3& center) {
  if (!CheckFinite(center, "center")) return;
  center_ = center;
  MarkShapeDirty();
}

Bounds CapsuleCollider::ComputeBounds() const {
  const Capsule c = WorldCapsule(*GetTransform(), *this);
  const Vector3 r = Vector3::One() * c.radius;
  return Bounds::FromMinMax(Vector3::Min(c.a, c.b) - r, Vector3::Max(c.a, c.b) + r);
}

Vector3 CapsuleCollider::ComputeClosestPoint(const Vector3& p) const {
  const Capsule c = WorldCapsule(*GetTransform(), *this);
  // A capsule is every point within the radius of its inner segment, so from here on q serves as
  // the centre of a sphere.
  const Vector3 q = ClosestOnSegment(p, c.a, c.b);
  const Vector3 d = p - q;
  const float len = d.Magnitude();
  if (len <= c.radius) return p;
  return q + d * (c.radius / len);
}

// ---- mesh ----

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;
// The copy shares the mesh but gets its own entry from the base copy constructor.
MeshCollider::MeshCollider(const MeshCollider& other) : Collider(other), mesh_(other.mesh_) {}

std::string MeshCollider::Problem(const Mesh& mesh) {
  if (mesh.triangles.size() % 3 != 0) return "its triangle list is not a multiple of 3 indices";
  // Signed and 64 bits wide, so comparing it with an index involves no unsigned conversion.
  const auto n = static_cast<int64_t>(mesh.vertices.size());
  for (int32_t i : mesh.triangles)
    if (i < 0 || i >= n)
      return "index " + std::to_string(i) + " lies outside its " + std::to_string(n) + " vertices";
  for (const Vector3& v : mesh.vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return "a vertex is not finite";
  // An empty mesh has no problem by this test, so the Compute methods check for emptiness
  // themselves.
  return {};
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  if (mesh) {
    std::string why = Problem(*mesh);
    if (!why.empty()) {
      Log::Error("MeshCollider on " + Name() + ": the mesh " + mesh->Name() + " is refused: " + why);
      // The held mesh itself was spoilt since: it collides with nothing from now on.
      if (mesh == mesh_) MarkShapeDirty();
      return;
    }
  }
  // Null is accepted and clears the mesh. Setting the held mesh again is not skipped, so that is
  // how an edited mesh gets its shape rebuilt.
  mesh_ = std::move(mesh);
  MarkShapeDirty();
}

Bounds MeshCollider::ComputeBounds() const {
  const Transform& t = *GetTransform();
  if (!mesh_ || mesh_->vertices.empty()) return Bounds(t.Position(), Vector3::Zero());
  const Matrix4x4 m = t.LocalToWorldMatrix();
  // Starts from a real vertex, since starting from zero would stretch the box to the world origin.
  Vector3 lo = m.MultiplyPoint3x4(mesh_->vertices.front()), hi = lo;
  for (const Vector3& v : mesh_->vertices) {
    const Vector3 w = m.MultiplyPoint3x4(v);
    lo = Vector3::Min(lo, w);
    hi = Vector3::Max(hi, w);
  }
  return Bounds::FromMinMax(lo, hi);
}

Vector3 MeshCollider::ComputeClosestPoint(const Vector3& p) const {
  const Transform& t = *GetTransform();
  // The mesh is shared and may have changed since it was set, so the indices are checked again
  // before the loop uses them.
  if (!mesh_ || !Problem(*mesh_).empty() || mesh_->triangles.empty()) return t.Position();
  const Matrix4x4 m = t.LocalToWorldMatrix();
  const auto& v = mesh_->vertices;
  const auto& tri = mesh_->triangles;
  Vector3 best = p;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i + 2 < tri.size(); i += 3) {
    // Corners go to world space before measuring, because an uneven scale can change which
    // triangle is nearest.
    const Vector3 q = ClosestOnTriangle(p, m.MultiplyPoint3x4(v[static_cast<size_t>(tri[i])]),
                                        m.MultiplyPoint3x4(v[static_cast<size_t>(tri[i + 1])]),
                                        m.MultiplyPoint3x4(v[static_cast<size_t>(tri[i + 2])]));
    const float d = (q - p).SqrMagnitude();
    if (d < bestDistance) {
      bestDistance = d;
      best = q;
    }
  }
  return best;
}

}  // namespace engine
