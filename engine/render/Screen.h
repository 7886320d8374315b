#pragma once
// The screen the cameras render to, in pixels. Headless it is whatever the
// runner or a test sets.
#include <optional>

#include "engine/math/Rect.h"

namespace engine {

// The engine's orientation values.
enum class ScreenOrientation : int { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

class Screen {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  static int Width();
  static int Height();
  // Sizes below 1 are refused (logged).
  static void SetResolution(int width, int height, bool fullScreen = true);
  static bool FullScreen();
  // The part of the screen clear of notches and bars, in pixels; the whole
  // screen unless set (nothing: back to the whole screen).
  static Rect SafeArea();
  static void SetSafeArea(std::optional<Rect> area);
  // Landscape (left) on a wide screen, portrait on a tall one, unless set.
  static ScreenOrientation Orientation();
  static void SetOrientation(std::optional<ScreenOrientation> orientation);
  static void ResetForTests();
};

}  // namespace engine
