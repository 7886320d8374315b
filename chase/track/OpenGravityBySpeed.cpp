/*
 * Trades the idle middle streamer for the one that matches the hero car's lane, then carries the
 * whole object along with that car. Start must find three children by name, or the trigger stays
 * dead. OnTriggerEnter stores the car and its position, and Update adds the car's movement since
 * the stored position.
 */
#include "chase/track/OpenGravityBySpeed.h"

#include "chase/vehicles/CarController.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Log.h"

void OpenGravityBySpeed::Start() {
  engine::Transform* t = GetTransform();
  auto child = [t](const char* name) {
    engine::Transform* c = t->Find(name);
    return engine::Ref<engine::SceneObject>(c ? c->GetSceneObject() : nullptr);
  };
  left = child("piaodai_ani_left");
  middle = child("piaodai_ani4");
  right = child("piaodai_ani_right");
  if (!left || !middle || !right) {
    engine::Log::Error("OpenGravityBySpeed on " + Name() +
                       ": needs the children piaodai_ani_left, piaodai_ani4 and piaodai_ani_right");
    inert_ = true;
    return;
  }
  left->SetActive(false);
  right->SetActive(false);
  middle->SetActive(true);
}

void OpenGravityBySpeed::OnTriggerEnter(engine::Collider* other) {
  engine::SceneObject* o = other ? other->GetSceneObject() : nullptr;
  if (inert_ || !o || o->Name().find("HERO") == std::string::npos) return;
  collisionSceneObject = o;
  targetLastPosition = o->GetTransform()->Position();
  isOpen = true;
  // Following is already switched on here, so a hero object without a CarController is still
  // followed, with the streamers left as they were.
  V07::CarController* car = o->GetComponent<V07::CarController>();
  if (!car) return;
  const float offset = car->GetLaneOffset(car->GetCurrentLane());
  // Offset 0.5 picks the middle, -3 the left and 3 the right.
  engine::SceneObject* pick = offset > -1.0f && offset < 1.0f ? middle.Get() : offset < -1.0f ? left.Get() : right.Get();
  for (engine::SceneObject* s : {left.Get(), middle.Get(), right.Get()})
    if (s) s->SetActive(false);
  if (!pick) return;
  pick->SetActive(true);
  if (engine::Animator* a = pick->GetComponent<engine::Animator>()) a->Play("hit");
}

void OpenGravityBySpeed::Update() {
  if (!isOpen) return;
  engine::SceneObject* car = collisionSceneObject.Get();
  // The car can vanish while being followed; this ends the following until the next entry.
  if (!car) {
    isOpen = false;
    return;
  }
  const engine::Vector3 now = car->GetTransform()->Position();
  GetTransform()->SetPosition(GetTransform()->Position() + (now - targetLastPosition));
  targetLastPosition = now;
}
