/*
 * Runs overlap and ray queries and packs the answers into new Lua tables, and forwards trigger
 * contacts to callbacks. Both kinds of query map a collider to the object to report through
 * ReportedObject; overlaps then gather names in Names, while rays fill a record in Cast. The
 * trigger handler owns no colliders directly: it looks them up on its object at each call, so its
 * setters do nothing once a collider is gone. Its type mask decides which of the two colliders may
 * be enabled.
 */
#include "scene/helpers/PhysicsUtil.h"

#include <string>
#include <unordered_set>

#include "core/script/LuaHost.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "scene/helpers/SceneObjectUtil.h"

namespace KXW {

namespace {

// Every result table starts here, so a missing environment raises an error before a query result
// is read. Code that already holds a table can therefore use the environment without another test.
engine::lua::LuaTable NewResult() {
  engine::lua::LuaEnv* env = LuaHost::Env();
  if (!env) throw engine::InvalidOperationError("PhysicsUtil: the script host has no environment");
  return env->NewTable();
}

engine::lua::LuaTable Names(const std::vector<engine::Collider*>& colliders) {
  engine::lua::LuaTable out = NewResult();
  std::unordered_set<std::string> seen;
  // Lua arrays start at 1, and the key advances only for a new name, so there are no gaps: A, B, A
  // gives 1 = A and 2 = B. Different objects with the same name share one entry.
  int64_t key = 1;
  for (const engine::Collider* c : colliders) {
    const std::string& name = PhysicsUtil::ReportedObject(*c)->Name();
    if (seen.insert(name).second) out.RawSet(key++, name);
  }
  return out;
}

engine::lua::LuaTable Cast(const engine::Vector3& origin, const engine::Vector3& direction, float maxDistance,
                           int32_t layerMask, bool withObject) {
  engine::lua::LuaTable out = NewResult();
  // Only the exact value -1 is replaced; other negative distances are passed on unchanged.
  if (maxDistance == PhysicsUtil::kNoLimit) maxDistance = engine::Physics::kInfinity;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, direction, hit, maxDistance, layerMask)) {
    // On a miss the record holds nothing else, so scripts must test isHit before reading the other
    // fields.
    out.RawSet("isHit", false);
    return out;
  }
  engine::SceneObject* reported = PhysicsUtil::ReportedObject(*hit.collider);
  engine::lua::LuaTable point = LuaHost::Env()->NewTable();
  point.RawSet("x", static_cast<double>(hit.point.x));
  point.RawSet("y", static_cast<double>(hit.point.y));
  point.RawSet("z", static_cast<double>(hit.point.z));
  out.RawSet("hitObj", reported->Name());
  out.RawSet("point", point);
  out.RawSet("distance", static_cast<double>(hit.distance));
  out.RawSet("isHit", true);
  if (withObject) out.RawSet("hitSceneObject", reported);
  return out;
}

}  // namespace

// Lets a collider on a child part be reported as the whole object it belongs to.
engine::SceneObject* PhysicsUtil::ReportedObject(const engine::Collider& collider) {
  engine::SceneObject* own = collider.GetSceneObject();
  const GetRootNode* node = own->GetComponent<GetRootNode>();
  // An unset or destroyed root stands for no root at all.
  if (node && !node->IsDestroyed()) {
    if (engine::SceneObject* root = node->GetRoot()) return root;
  }
  return own;
}

engine::lua::LuaTable PhysicsUtil::OverlapSphere(float x, float y, float z, float radius, int32_t mask) {
  return Names(engine::Physics::OverlapSphere({x, y, z}, radius, mask));
}

engine::lua::LuaTable PhysicsUtil::OverlapBox(const engine::Vector3& center, const engine::Vector3& halfExtents,
                                              const engine::Quaternion& orientation, int32_t layerMask) {
  return Names(engine::Physics::OverlapBox(center, halfExtents, orientation, layerMask));
}

engine::lua::LuaTable PhysicsUtil::Raycast(const engine::Vector3& position, const engine::Vector3& direction,
                                           float maxDistance, int32_t layerMask) {
  return Cast(position, direction, maxDistance, layerMask, false);
}

engine::lua::LuaTable PhysicsUtil::RayCastOutScreen(const engine::Camera* cam, float x, float y, float maxDistance,
                                                    int32_t layerMask) {
  // A destroyed camera is treated like a missing one, and scripts get the same record as for a ray
  // that hits nothing.
  if (!engine::Object::IsAlive(cam)) {
    engine::lua::LuaTable out = NewResult();
    out.RawSet("isHit", false);
    return out;
  }
  const engine::Ray ray = cam->ScreenPointToRay({x, y, 0.0f});
  return Cast(ray.origin, ray.direction, maxDistance, layerMask, true);
}

// ---- trigger handler ----

namespace {

// Gives null for a missing object, a missing component and a destroyed one alike, so callers need
// a single test.
template <class C>
C* Live(const engine::SceneObject* o) {
  C* c = o ? o->GetComponent<C>() : nullptr;
  return engine::Object::IsAlive(c) ? c : nullptr;
}

template <class C>
void AddTrigger(engine::SceneObject* o) {
  // A collider that is already there keeps its settings, including whether it is enabled or a
  // trigger.
  if (Live<C>(o)) return;
  C* c = o->AddComponent<C>();
  // Disabled before it becomes a trigger, so the switch is made on an inactive collider.
  c->SetEnabled(false);
  c->SetIsTrigger(true);
}

// By copy: the callback may replace itself while it runs.
void Notify(TriggerHandler::Callback callback, engine::Collider* other) {
  // The callback receives the other collider's own object, not the root that the queries would
  // report. Contacts without a callback or collider are dropped.
  if (callback && other) callback(other->GetSceneObject());
}

}  // namespace

// Both colliders are prepared here so that sizes can be set before a type is chosen.
void TriggerHandler::Awake() {
  engine::SceneObject* o = GetSceneObject();
  AddTrigger<engine::CapsuleCollider>(o);
  AddTrigger<engine::BoxCollider>(o);
}

void TriggerHandler::SetBoxColliderSize(float x, float y, float z) {
  if (auto* box = Live<engine::BoxCollider>(GetSceneObject())) box->SetSize({x, y, z});
}

void TriggerHandler::SetCapsuleColliderRadius(float radius) {
  if (auto* capsule = Live<engine::CapsuleCollider>(GetSceneObject())) capsule->SetRadius(radius);
}

void TriggerHandler::SetCapsuleColliderHeight(float height) {
  if (auto* capsule = Live<engine::CapsuleCollider>(GetSceneObject())) capsule->SetHeight(height);
}

void TriggerHandler::SetUseTriggerType(int32_t triggerType) {
  useTriggerType |= triggerType;
  SetColliderEnable(true);
  // Compared as a whole value, not as a bit: type 2 keeps the box and destroys the capsule, while
  // type 3 enables both and destroys neither.
  if (triggerType == kBox) engine::Object::Destroy(Live<engine::CapsuleCollider>(GetSceneObject()));
  if (triggerType == kCapsule) engine::Object::Destroy(Live<engine::BoxCollider>(GetSceneObject()));
}

// With a mask of 2, enabling turns the box on and the capsule off. The mask itself is not changed,
// so disabling and enabling again restores the same choice.
void TriggerHandler::SetColliderEnable(bool enable) {
  engine::SceneObject* o = GetSceneObject();
  if (auto* capsule = Live<engine::CapsuleCollider>(o)) capsule->SetEnabled(enable && (useTriggerType & kCapsule));
  if (auto* box = Live<engine::BoxCollider>(o)) box->SetEnabled(enable && (useTriggerType & kBox));
}

void TriggerHandler::OnTriggerEnter(engine::Collider* other) { Notify(onTriggerEnter, other); }
void TriggerHandler::OnTriggerStay(engine::Collider* other) { Notify(onTriggerStay, other); }
void TriggerHandler::OnTriggerExit(engine::Collider* other) { Notify(onTriggerExit, other); }

}  // namespace KXW
