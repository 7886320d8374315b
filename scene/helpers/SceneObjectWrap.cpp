/*
 * Carries out guarded operations on scene objects, keeping no state of its own: whatever is set
 * lives in the engine components. Placement calls receive a Target that has already turned dead
 * objects into null, while calls on raw object pointers test them with Live first. The trigger
 * calls meet in one handler component per object. Setting a callback creates it, whereas sizing
 * and enabling only use an existing one, so a callback has to be set before those have any effect.
 */
#include "scene/helpers/SceneObjectWrap.h"

#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "scene/helpers/PhysicsUtil.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/ScrollRectFilter.h"

namespace KXW {

namespace {

// Component lookups are passed in unchecked, so null has to count as not alive here.
bool Live(const engine::Object* o) { return engine::Object::IsAlive(o); }

// Dereferences go at once, so callers check it with Live first. A destroyed handler counts as
// none.
TriggerHandler* HandlerOf(engine::SceneObject* go) {
  TriggerHandler* h = go->GetComponent<TriggerHandler>();
  return Live(h) ? h : nullptr;
}

// Looks for a live handler before adding one, so that setting enter, stay and exit callbacks fills
// a single component.
TriggerHandler& TakeHandler(engine::SceneObject* go) {
  if (TriggerHandler* h = HandlerOf(go)) return *h;
  return *go->AddComponent<TriggerHandler>();
}

}  // namespace

engine::SceneObject* SceneObjectWrap::CloneObject(GO go, bool show) {
  if (!Live(go)) return nullptr;
  engine::Transform* t = go->GetTransform();
  engine::SceneObject* clone = engine::SceneObject::Instantiate(go, t->Position(), t->Rotation(), t->Parent());
  // The copy starts with go's own active flag, so a clone of an active object is active until this
  // line even when show is false.
  clone->SetActive(show);
  return clone;
}

engine::SceneObject* SceneObjectWrap::CloneObjectSetTransform(GO go) {
  if (!Live(go)) return nullptr;
  engine::Transform* t = go->GetTransform();
  // World values are needed because the copy has no parent: a child at local (0, 2, 0) under a
  // parent at (1, 0, 0) is cloned at (1, 2, 0).
  return engine::SceneObject::Instantiate(go, t->Position(), t->Rotation());
}

void SceneObjectWrap::SetParent(T go, T parent, bool worldPositionStays) {
  if (!go) return;
  // A destroyed parent arrives here as null too, so it detaches go in the same way as an explicit
  // null.
  if (!parent) {
    go->SetParent(nullptr, true);
  } else {
    go->SetParent(parent.Get(), worldPositionStays);
  }
}

engine::SceneObject* SceneObjectWrap::GetParent(T go) {
  if (!go || !go->Parent()) return nullptr;
  return go->Parent()->GetSceneObject();
}

// A Target tests for life once, when the argument is converted, and then holds a plain pointer.
// That suits a single call; it must not be stored for later.
void SceneObjectWrap::SetPosition(T t, V3 pos) {
  if (t) t->SetPosition(pos);
}
void SceneObjectWrap::SetLocalPosition(T t, V3 pos) {
  if (t) t->SetLocalPosition(pos);
}
void SceneObjectWrap::SetLocalScale(T t, V3 scale) {
  if (t) t->SetLocalScale(scale);
}
void SceneObjectWrap::SetEulerAngles(T t, V3 rot) {
  if (t) t->SetEulerAngles(rot);
}
void SceneObjectWrap::SetLocalEulerAngles(T t, V3 rot) {
  if (t) t->SetLocalEulerAngles(rot);
}
void SceneObjectWrap::SetForward(T t, V3 forward) {
  if (t) t->SetForward(forward);
}
void SceneObjectWrap::SetRotation(T t, Q rot) {
  if (t) t->SetRotation(rot);
}
void SceneObjectWrap::SetLocalRotation(T t, Q rot) {
  if (t) t->SetLocalRotation(rot);
}

// Callers cannot tell a missing target from one that really is at the origin.
engine::Vector3 SceneObjectWrap::GetPosition(T t) { return t ? t->Position() : engine::Vector3::Zero(); }
engine::Vector3 SceneObjectWrap::GetLocalPosition(T t) { return t ? t->LocalPosition() : engine::Vector3::Zero(); }
engine::Vector3 SceneObjectWrap::GetLocalScale(T t) { return t ? t->LocalScale() : engine::Vector3::Zero(); }
engine::Vector3 SceneObjectWrap::GetEulerAngles(T t) { return t ? t->EulerAngles() : engine::Vector3::Zero(); }
engine::Vector3 SceneObjectWrap::GetLocalEulerAngles(T t) {
  return t ? t->LocalEulerAngles() : engine::Vector3::Zero();
}
// The default keeps the result a usable direction, which a zero vector would not be.
engine::Vector3 SceneObjectWrap::GetForward(T t) { return t ? t->Forward() : engine::Vector3::Forward(); }
engine::Quaternion SceneObjectWrap::GetRotation(T t) {
  return t ? t->Rotation() : engine::Quaternion::Identity();
}
engine::Quaternion SceneObjectWrap::GetLocalRotation(T t) {
  return t ? t->LocalRotation() : engine::Quaternion::Identity();
}

void SceneObjectWrap::GetPositionXYZ(T t, float& x, float& y, float& z) {
  // All three outputs are written in every case, with zeros for a missing target.
  const engine::Vector3 p = GetPosition(t);
  x = p.x;
  y = p.y;
  z = p.z;
}

// Replaces any earlier callback. An empty one clears it, yet still adds a handler to an object
// that had none.
void SceneObjectWrap::SetOnTriggerEnter(GO go, TriggerCallback callback) {
  if (Live(go)) TakeHandler(go).onTriggerEnter = std::move(callback);
}
void SceneObjectWrap::SetOnTriggerStay(GO go, TriggerCallback callback) {
  if (Live(go)) TakeHandler(go).onTriggerStay = std::move(callback);
}
void SceneObjectWrap::SetOnTriggerExit(GO go, TriggerCallback callback) {
  if (Live(go)) TakeHandler(go).onTriggerExit = std::move(callback);
}

void SceneObjectWrap::SetTriggerEnable(GO go, bool enable) {
  TriggerHandler* h = Live(go) ? HandlerOf(go) : nullptr;
  if (!h) return;
  h->SetColliderEnable(enable);
  // Disabling also drops the callbacks, so enabling again brings back the collider alone and
  // scripts must set their callbacks anew.
  if (!enable) {
    h->onTriggerEnter = nullptr;
    h->onTriggerStay = nullptr;
    h->onTriggerExit = nullptr;
  }
}

void SceneObjectWrap::SetTriggerBoxColliderSize(GO go, float x, float y, float z) {
  TriggerHandler* h = Live(go) ? HandlerOf(go) : nullptr;
  if (!h) return;
  // The size is handed over before the switch, while the handler may still be using its capsule,
  // so the box comes into use with the right size.
  h->SetBoxColliderSize(x, y, z);
  h->SetUseTriggerType(TriggerHandler::kBox);
}

void SceneObjectWrap::SetTriggerCapsuleColliderRadiusHeight(GO go, float radius, float height) {
  TriggerHandler* h = Live(go) ? HandlerOf(go) : nullptr;
  if (!h) return;
  // Both measures go in before the capsule is selected, for the same reason as with the box.
  h->SetCapsuleColliderRadius(radius);
  h->SetCapsuleColliderHeight(height);
  h->SetUseTriggerType(TriggerHandler::kCapsule);
}

void SceneObjectWrap::SetRenderEnable(GO go, bool enable) {
  if (!Live(go)) return;
  // Inactive descendants are passed over and keep their old setting, so one that is shown later
  // may not match the rest.
  for (engine::Renderer* r : go->GetComponentsInChildren<engine::Renderer>()) r->SetEnabled(enable);
}

void SceneObjectWrap::PauseAudio(GO go, bool is_pause) {
  if (!Live(go)) return;
  // The sources are collected anew on each call, so one that was deactivated between pausing and
  // resuming is missed by the resume.
  for (engine::AudioSource* a : go->GetComponentsInChildren<engine::AudioSource>()) {
    if (is_pause) {
      a->Pause();
    } else {
      a->UnPause();
    }
  }
}

engine::Vector3 SceneObjectWrap::GetClosestPoint(const engine::Collider* co, V3 pos) {
  return Live(co) ? co->ClosestPoint(pos) : engine::Vector3::Zero();
}

void SceneObjectWrap::SetEventTriggerInScrollRectFilter(GO filterObject, GO scrollRectObject) {
  if (!Live(filterObject) || !Live(scrollRectObject)) return;
  auto* listener = filterObject->GetComponent<EventTriggerListener>();
  if (!Live(listener)) return;
  // The lookup may find no filter; the listener then loses the one it had instead of keeping it.
  listener->SRFilter = engine::Ref<ScrollRectFilter>(scrollRectObject->GetComponent<ScrollRectFilter>());
}

}  // namespace KXW
