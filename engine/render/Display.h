#pragma once
// The displays the app draws on. There is one here, the screen: the relative
// look-up puts every point on display 0, and its system size is the screen's.
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Screen.h"

namespace engine {

class Display {
 public:
  static int DisplayCount() { return 1; }
  // (x, y, display index) of a screen point.
  static Vector3 RelativeMouseAt(const Vector2& p) { return {p.x, p.y, 0}; }
  // The size of display i in pixels; display 0 (and any other) is the screen.
  static int SystemWidth(int) { return Screen::Width(); }
  static int SystemHeight(int) { return Screen::Height(); }
};

}  // namespace engine
