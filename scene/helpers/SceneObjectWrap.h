#pragma once
// Null-safe access for scripts to the placement, hierarchy, activity,
// renderers, audio and trigger set-up of scene objects. A missing or
// destroyed target makes setters do nothing and getters answer a fixed
// default; nothing is logged. Every placement operation takes the target as a
// transform or as a scene object (meaning its transform).
#include <cstddef>
#include <functional>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
class Collider;
}  // namespace engine

namespace KXW {

class SceneObjectWrap {
 public:
  // A target given as a scene object or as a transform: its live transform, or null.
  class Target {
   public:
    Target(std::nullptr_t) {}
    Target(engine::SceneObject* go) : t_(engine::Object::IsAlive(go) ? go->GetTransform() : nullptr) {}
    Target(engine::Transform* t) : t_(engine::Object::IsAlive(t) ? t : nullptr) {}
    engine::Transform* operator->() const { return t_; }
    explicit operator bool() const { return t_ != nullptr; }
    engine::Transform* Get() const { return t_; }

   private:
    engine::Transform* t_ = nullptr;
  };
  using T = Target;
  using GO = engine::SceneObject*;
  using V3 = const engine::Vector3&;
  using Q = const engine::Quaternion&;

  // A copy at go's world placement under go's parent, then shown or hidden.
  static GO CloneObject(GO go, bool show);
  // A copy at go's world placement at the scene root, active as go is.
  static GO CloneObjectSetTransform(GO go);

  // A null parent detaches to the scene root keeping the world placement,
  // whatever worldPositionStays says.
  static void SetParent(T go, T parent, bool worldPositionStays);
  // Null also for an object at the scene root.
  static GO GetParent(T go);

  static void SetPosition(T t, V3 pos);
  static void SetLocalPosition(T t, V3 pos);
  static void SetLocalScale(T t, V3 scale);
  static void SetEulerAngles(T t, V3 rot);
  static void SetLocalEulerAngles(T t, V3 rot);
  static void SetForward(T t, V3 forward);
  static void SetRotation(T t, Q rot);
  static void SetLocalRotation(T t, Q rot);
  // With four numbers it writes the world rotation and reads nothing.
  static void GetRotation(T t, float x, float y, float z, float w) { SetRotation(t, {x, y, z, w}); }

  static engine::Vector3 GetPosition(T t);
  static engine::Vector3 GetLocalPosition(T t);
  // (0, 0, 0) for a missing target.
  static engine::Vector3 GetLocalScale(T t);
  static engine::Vector3 GetEulerAngles(T t);
  static engine::Vector3 GetLocalEulerAngles(T t);
  // (0, 0, 1) for a missing target.
  static engine::Vector3 GetForward(T t);
  static engine::Quaternion GetRotation(T t);
  static engine::Quaternion GetLocalRotation(T t);
  static void GetPositionXYZ(T t, float& x, float& y, float& z);

  using TriggerCallback = std::function<void(engine::SceneObject*)>;
  // These take the object's trigger handler, adding one when it has none.
  static void SetOnTriggerEnter(GO go, TriggerCallback callback);
  static void SetOnTriggerStay(GO go, TriggerCallback callback);
  static void SetOnTriggerExit(GO go, TriggerCallback callback);
  // These act only on an object that has a trigger handler.
  static void SetTriggerEnable(GO go, bool enable);
  static void SetTriggerBoxColliderSize(GO go, float x, float y, float z);
  static void SetTriggerCapsuleColliderRadiusHeight(GO go, float radius, float height);

  // Renderers and audio sources on the object and its active descendants.
  static void SetRenderEnable(GO go, bool enable);
  static void PauseAudio(GO go, bool is_pause);
  static engine::Vector3 GetClosestPoint(const engine::Collider* co, V3 pos);
  // The listener of filterObject takes scrollRectObject's scroll filter, or none.
  static void SetEventTriggerInScrollRectFilter(GO filterObject, GO scrollRectObject);
};

}  // namespace KXW
