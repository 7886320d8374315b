#pragma once
// Destroys its object once more than `time` seconds of game time have passed.
#include <memory>

#include "engine/scene/Behaviour.h"

class DelayDestory : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DelayDestory";

  float time = 1.0f;
  float currentTime = 0.0f;

  void Update() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DelayDestory>(); }
};
