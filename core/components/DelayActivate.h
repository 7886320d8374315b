#pragma once
// Activates objects, enables components, plays controller states and posts a
// sound, item by item, each after its own delay from enabling; optionally
// again on every loop pass. Items with a negative delay wait for TriggerByIdx.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/runtime/Enumerator.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

struct AnimationState {
  engine::Ref<engine::Animator> Animator;  // absent: the component's own object's first controller
  std::string StateName;
};

struct DelayItem {
  float Delay = 0.0f;  // negative: applied only when triggered
  std::vector<engine::Ref<engine::SceneObject>> SceneObjects;
  std::vector<engine::Ref<engine::Behaviour>> Behaviours;
  std::vector<AnimationState> Animations;
  std::string AudioEvent;
};

class DelayActivate : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DelayActivate";

  std::vector<DelayItem> DelayItems;
  float LoopInterval = -1.0f;  // above 0 turns the loop on
  std::shared_ptr<engine::WaitForSeconds> _loopWaiter;

  void OnEnable() override;
  void OnDisable() override;
  // Applies an item at once, whatever its delay; other indices are ignored.
  void TriggerByIdx(int idx);
  void Execute(const DelayItem& item);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DelayActivate>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void StartDelayedItems();
  engine::Routine DelayedItem(size_t index, float delay);
  engine::Routine Loop();
};
