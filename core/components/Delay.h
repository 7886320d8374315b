#pragma once
// Hides an object's children and animation when enabled and brings them back
// after a delay, once or repeatedly, each child starting afresh.
#include <memory>

#include "engine/scene/Behaviour.h"

class Delay : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Delay";

  float delayTime = 1.0f;
  bool rePlay = false;
  float rePlayTime = 1.0f;

  void OnEnable() override;
  void DelayFunc();

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Delay>(); }
};
