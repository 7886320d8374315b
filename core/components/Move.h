#pragma once
// Moves its object from one transform's position to another's over `time`
// seconds, looping or stopping short at the last frame within the time.
#include <memory>

#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class Move : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Move";

  engine::Ref<engine::Transform> start;
  engine::Ref<engine::Transform> end;
  float time = 2.0f;
  float timeLapsed = 0.0f;
  bool isLoop = true;
  // Kept for the caller; the movement does not use them.
  engine::Ref<engine::Camera> start_cam;
  engine::Ref<engine::Camera> end_cam;

  void SetInfo(engine::Transform* a, engine::Transform* b, float time, engine::Camera* cam_start,
               engine::Camera* cam_end);
  void Update() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Move>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};
