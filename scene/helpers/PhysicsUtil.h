#pragma once
// Physics queries for scripts, answered as new tables in the script host's
// environment, and the trigger handler that forwards trigger contacts of its
// object's box and capsule triggers to script callbacks.
#include <cstdint>
#include <functional>

#include "engine/lua/LuaRef.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Camera;
class Collider;
class SceneObject;
}  // namespace engine

namespace KXW {

// Overlaps: an array of the reported objects' names, each name once, in the
// order the query met them. Raycasts: a record with "isHit" and, on a hit,
// "hitObj", "point" (a table with x, y and z), "distance" and, for
// RayCastOutScreen, "hitSceneObject". A collider's reported object is the
// root named by a GetRootNode on its object, else its own object. Without a
// script environment the queries raise an error to the caller.
class PhysicsUtil {
 public:
  // A maxDistance of exactly -1 means no limit.
  static constexpr float kNoLimit = -1.0f;

  static engine::lua::LuaTable OverlapSphere(float x, float y, float z, float radius, int32_t mask);
  static engine::lua::LuaTable OverlapBox(const engine::Vector3& center, const engine::Vector3& halfExtents,
                                          const engine::Quaternion& orientation, int32_t layerMask);
  static engine::lua::LuaTable Raycast(const engine::Vector3& position, const engine::Vector3& direction,
                                       float maxDistance, int32_t layerMask);
  // Through the screen point (x, y) at depth 0; a missing camera is a miss.
  static engine::lua::LuaTable RayCastOutScreen(const engine::Camera* cam, float x, float y, float maxDistance,
                                                int32_t layerMask);

  static engine::SceneObject* ReportedObject(const engine::Collider& collider);
};

class TriggerHandler : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "TriggerHandler";
  static constexpr int32_t kCapsule = 1;
  static constexpr int32_t kBox = 2;

  using Callback = std::function<void(engine::SceneObject*)>;
  Callback onTriggerEnter;
  Callback onTriggerStay;
  Callback onTriggerExit;
  // Trigger colliders in use: kCapsule, kBox. It only grows.
  int32_t useTriggerType = 0;

  void SetBoxColliderSize(float x, float y, float z);
  void SetCapsuleColliderRadius(float radius);
  void SetCapsuleColliderHeight(float height);
  // Adds the type to the mask, enables by the mask, and destroys the other
  // collider when the type names one alone.
  void SetUseTriggerType(int32_t triggerType);
  // On: each collider exactly when its bit is set; off: both.
  void SetColliderEnable(bool enable);

  // Adds a disabled trigger capsule and box where the object has none.
  void Awake() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TriggerHandler>(); }
};

}  // namespace KXW
