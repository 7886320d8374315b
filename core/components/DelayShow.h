#pragma once
// Hides a target when it starts and shows it after a delay; with repeat the
// count starts again after each show. It never hides the target again.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class DelayShow : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DelayShow";

  engine::Ref<engine::SceneObject> targetSceneObject;
  float delayTime = 0.0f;
  bool repeat = false;
  float _time = 0.0f;
  bool _firstEnds = false;

  void Start() override;
  void Update() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DelayShow>(); }
  void RemapReferences(const engine::CloneMap& map) override { targetSceneObject = map.Map(targetSceneObject); }
};
