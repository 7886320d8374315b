#pragma once
// A streamer across the road: when the hero car (an object whose name holds
// "HERO") enters its trigger, it moves with the car from then on and plays
// the hit animation of the streamer on the car's side of the road.
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class OpenGravityBySpeed : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "OpenGravityBySpeed";

  engine::Ref<engine::SceneObject> left, middle, right;
  engine::Ref<engine::SceneObject> collisionSceneObject;
  bool isOpen = false;
  engine::Vector3 targetLastPosition;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<OpenGravityBySpeed>(); }

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  bool inert_ = false;
};
