/*
 * Adds up a step along the world axes for each held key, scaled by the frame time, and passes the
 * sum to MapCameraMgr::MoveCamera instead of touching the transform.
 */
#include "map/camera/camera/OverriddenCameraController.h"

#include "engine/input/Input.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCameraMgr.h"

namespace {

constexpr int Letter(char c) { return engine::KeyCode::A + (c - 'a'); }

struct KeyMove {
  int key;
  engine::Vector3 axis;
  float speed;
};

const KeyMove kMoves[] = {
    {Letter('w'), {0, 0, 1}, 30}, {Letter('s'), {0, 0, -1}, 30}, {Letter('a'), {-1, 0, 0}, 30},
    {Letter('d'), {1, 0, 0}, 30}, {Letter('q'), {0, 1, 0}, 5},   {Letter('e'), {0, -1, 0}, 5},
};

}  // namespace

void OverriddenCameraController::Update() {
  engine::Vector3 p = GetTransform()->Position();
  bool moved = false;
  for (const KeyMove& m : kMoves) {
    if (!engine::Input::GetKey(m.key)) continue;
    p = p + m.axis * (m.speed * engine::Time::DeltaTime());
    moved = true;
  }
  // Opposite keys cancel in p but still set moved, so MoveCamera is called even then.
  if (moved) MapCameraMgr::MoveCamera(p, true);
}
