#pragma once
// Logs the trigger contacts its object receives ("gate: enter rig"), so that
// a scene shows them in the log without a script.
#include "engine/scene/Behaviour.h"

namespace engine {

class TriggerLogger final : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.TriggerLogger";
  bool logStay = false;
  std::shared_ptr<Component> Clone() const override { return CloneAs<TriggerLogger>(); }
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
};

}  // namespace engine
