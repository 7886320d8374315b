/*
 * A static front for the physics world that keeps no state of its own. It converts between engine
 * and Bullet types, turns away unusable lines, spheres, boxes and gravity, and hands the work to
 * the single World. The raycasts forward their arguments unchanged, Linecast becomes a raycast of
 * limited length, and the overlap queries build a temporary Bullet shape to test with.
 */
#include "engine/physics/Physics.h"

#include <cmath>

#include "engine/physics/World.h"
#include "engine/runtime/Log.h"

namespace engine {

// Looked up on each call, not stored with the hit, so the collider must still be alive.
Rigidbody* RaycastHit::Body() const { return collider ? collider->AttachedRigidbody() : nullptr; }

Vector3 Physics::Gravity() { return physics::Ours(physics::World::Get().Gravity()); }

void Physics::SetGravity(const Vector3& g) {
  if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
    Log::Error("Physics gravity must be finite; it stays as it was");
    return;
  }
  physics::World::Get().SetGravity(physics::Bt(g));
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
  return physics::World::Get().Raycast(origin, direction, maxDistance, layerMask, hitTriggers, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, bool hitTriggers) {
  return physics::World::Get().RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask, bool hitTriggers) {
  const Vector3 d = end - start;
  const float length = d.Magnitude();
  // One test covers both ends and also a difference or length that overflows although the ends are
  // finite.
  if (!std::isfinite(length)) {
    Log::Error("Linecast: the line must be finite");
    return false;
  }
  // Equal ends give no direction to cast along.
  if (length == 0.0f) return false;
  // The direction is not normalised; the separate limit stops the cast at end. From (0,0,0) to
  // (0,0,5) the limit is 5.
  return physics::World::Get().Raycast(start, d, length, layerMask, hitTriggers, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask, bool hitTriggers) {
  if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z) || !std::isfinite(radius)) {
    Log::Error("OverlapSphere: the sphere must be finite");
    return {};
  }
  // A negative radius finds nothing and is not logged; zero still goes on as a point.
  if (radius < 0.0f) return {};
  btSphereShape sphere(radius);
  return physics::World::Get().Overlap(sphere, btTransform(btQuaternion::getIdentity(), physics::Bt(center)), center,
                                       layerMask, hitTriggers);
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask, bool hitTriggers) {
  auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (!finite(center) || !finite(halfExtents) || !std::isfinite(orientation.x) || !std::isfinite(orientation.y) ||
      !std::isfinite(orientation.z) || !std::isfinite(orientation.w)) {
    Log::Error("OverlapBox: the box must be finite");
    return {};
  }
  // Signs are dropped, so (-1,2,3) asks for the same box as (1,2,3).
  btBoxShape box(btVector3(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)));
  // Bullet gives shapes a collision margin by default; zero makes the query use the plain box.
  box.setMargin(0.0f);
  // Bullet rotations expect a unit quaternion, so one of another length is scaled first.
  return physics::World::Get().Overlap(box, btTransform(physics::Bt(orientation.Normalized()), physics::Bt(center)),
                                       center, layerMask, hitTriggers);
}

void Physics::SyncTransforms() { physics::World::Get().Sync(); }

void Physics::ResetForTests() { physics::World::Reset(); }

}  // namespace engine
