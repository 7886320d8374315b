/*
 * Enabling switches off the direct children and the object's own animation components and
 * renderers, then schedules DelayFunc under one fixed name. DelayFunc switches them on again and
 * rewinds the clips. That shared name lets a new enable cancel the earlier schedule.
 */
#include "core/components/Delay.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace {

constexpr const char* kDelayFunc = "DelayFunc";

// Copies the direct children into a list first, so the callers' loops do not depend on the live
// child list while SetActive runs.
std::vector<engine::SceneObject*> Children(engine::SceneObject* o) {
  std::vector<engine::SceneObject*> out;
  engine::Transform* t = o->GetTransform();
  for (size_t i = 0; i < t->ChildCount(); ++i) out.push_back(t->GetChild(i)->GetSceneObject());
  return out;
}

}  // namespace

void Delay::OnEnable() {
  engine::SceneObject* o = GetSceneObject();
  for (engine::SceneObject* child : Children(o)) child->SetActive(false);
  if (auto* a = o->GetComponent<engine::Animation>()) a->SetEnabled(false);
  if (auto* a = o->GetComponent<engine::Animator>()) a->SetEnabled(false);
  for (auto* r : o->GetComponents<engine::Renderer>()) r->SetEnabled(false);
  // One schedule per component: a re-enable restarts the timing instead of
  // adding a second schedule beside the one still running.
  CancelInvoke(kDelayFunc);
  if (rePlay) {
    InvokeRepeating(kDelayFunc, [this] { DelayFunc(); }, delayTime, rePlayTime);
  } else {
    Invoke(kDelayFunc, [this] { DelayFunc(); }, delayTime);
  }
}

void Delay::DelayFunc() {
  engine::SceneObject* o = GetSceneObject();
  if (!o) return;
  for (engine::SceneObject* child : Children(o)) {
    // On a repeat the child may still be active from the last pass; switching it off first makes
    // the next call a real activation.
    child->SetActive(false);
    child->SetActive(true);
  }
  for (auto* a : o->GetComponentsInChildren<engine::Animation>()) {
    a->SetEnabled(true);
    for (auto& state : a->States()) {
      state.time = 0.0f;
      a->Play(state.clipName);
    }
  }
  if (auto* a = o->GetComponent<engine::Animator>()) a->SetEnabled(true);
  for (auto* r : o->GetComponents<engine::Renderer>()) r->SetEnabled(true);
}
