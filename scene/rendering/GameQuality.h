#pragma once
// The rendering resolution that screen-sized render targets follow.
#include "engine/render/Screen.h"

namespace KXW {

class GameQuality {
 public:
  // The resolution last applied; the screen size at start.
  static inline int ScreenWidth = engine::Screen::Width();
  static inline int ScreenHeight = engine::Screen::Height();
};

}  // namespace KXW
