#pragma once
// Engine touches for the map's touch tests. Include it from tests only.
#include "engine/input/Input.h"

namespace map_testing {

inline engine::Touch T(int finger, engine::TouchPhase phase, float x, float y) {
  engine::Touch t;
  t.fingerId = finger;
  t.phase = phase;
  t.position = {x, y};
  return t;
}

}  // namespace map_testing
