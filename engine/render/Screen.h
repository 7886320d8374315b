#pragma once
// The screen the cameras render to, in pixels. Headless it is whatever the
// runner or a test sets.
namespace engine {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  static int Width();
  static int Height();
  // Sizes below 1 are refused (logged).
  static void SetResolution(int width, int height, bool fullScreen = true);
  static bool FullScreen();
  static void ResetForTests();
};

}  // namespace engine
