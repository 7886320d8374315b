/*
 * Each update adds frame time, turns it into a fraction of `time` and places the object that far
 * between the two current positions.
 */
#include "core/components/Move.h"

#include "engine/math/Mathf.h"
#include "engine/runtime/Time.h"

void Move::SetInfo(engine::Transform* a, engine::Transform* b, float time_, engine::Camera* cam_start,
                   engine::Camera* cam_end) {
  start = a;
  end = b;
  time = time_;
  start_cam = cam_start;
  end_cam = cam_end;
}

void Move::Update() {
  if (!start || !end) return;
  timeLapsed += engine::Time::DeltaTime();
  if (timeLapsed > time) {
    if (!isLoop) return;
    // Keeps the excess so loops do not drift: with a time of 2, 2.1 goes on from 0.1.
    timeLapsed -= time;
  }
  // A time of 0 or less is already over: the end, not 0 / 0.
  const float t = time > 0.0f ? engine::Mathf::Clamp01(timeLapsed / time) : 1.0f;
  GetTransform()->SetPosition(engine::Vector3::Lerp(start->Position(), end->Position(), t));
}

void Move::RemapReferences(const engine::CloneMap& map) {
  start = map.Map(start);
  end = map.Map(end);
  start_cam = map.Map(start_cam);
  end_cam = map.Map(end_cam);
}
