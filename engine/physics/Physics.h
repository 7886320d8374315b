#pragma once
// Queries of the physics world, its gravity and its process-wide state.
// Results come nearest first, equal distances by collider instance id
// (overlaps measure to each collider's bounds centre). Masks test the layer of
// the collider's object. Non-finite arguments are logged and find nothing.
#include <limits>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* Body() const;
};

class Physics {
 public:
  static constexpr int kAllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  static Vector3 Gravity();
  static void SetGravity(const Vector3& g);

  // The first collider along the ray within maxDistance (which may be infinite).
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, int layerMask = kAllLayers, bool hitTriggers = true);
  // Every collider along the ray, once each, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity, int layerMask = kAllLayers,
                                            bool hitTriggers = true);
  // The first collider between start and end.
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask = kAllLayers,
                       bool hitTriggers = true);
  static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask = kAllLayers,
                                              bool hitTriggers = true);
  static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation = Quaternion::Identity(),
                                           int layerMask = kAllLayers, bool hitTriggers = true);

  // Brings transform changes made since the last step into the world now
  // (queries do it themselves when any transform has changed).
  static void SyncTransforms();

  static void ResetForTests();
};

}  // namespace engine
