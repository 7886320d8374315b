#pragma once
// What the camera actions read of the map's camera.
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace KXW::Map::CameraActions {

// The ground point (y = 0) under a screen point; the origin without a map camera.
engine::Vector3 GroundPoint(const engine::Vector2& screen);
// The map camera object's position; the origin without one.
engine::Vector3 CameraObPosition();

}  // namespace KXW::Map::CameraActions
