/*
 * Keeps one process-wide record of the screen, which the static methods read and write without
 * locking. The safe area and orientation are optional overrides: while one is empty its getter
 * works out an answer from the current size, so a new resolution changes that answer too.
 */
#include "engine/render/Screen.h"

#include <string>

#include "engine/runtime/Log.h"

namespace engine {
namespace {
struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  bool fullScreen = true;
  std::optional<Rect> safeArea;
  std::optional<ScreenOrientation> orientation;
};
ScreenState& TheScreen() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::Width() { return TheScreen().width; }
int Screen::Height() { return TheScreen().height; }
bool Screen::FullScreen() { return TheScreen().fullScreen; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
  // Both sides are checked before anything is stored, so a refused 0x720 leaves the size and the
  // full-screen flag as they were.
  if (width < 1 || height < 1) {
    Log::Error("Screen.SetResolution: " + std::to_string(width) + "x" + std::to_string(height) + " is no size");
    return;
  }
  TheScreen().width = width;
  TheScreen().height = height;
  TheScreen().fullScreen = fullScreen;
}

Rect Screen::SafeArea() {
  if (TheScreen().safeArea) return *TheScreen().safeArea;
  return Rect(0, 0, static_cast<float>(TheScreen().width), static_cast<float>(TheScreen().height));
}

void Screen::SetSafeArea(std::optional<Rect> area) { TheScreen().safeArea = area; }

ScreenOrientation Screen::Orientation() {
  if (TheScreen().orientation) return *TheScreen().orientation;
  // A square counts as wide: 720x720 gives LandscapeLeft, 720x1280 gives Portrait.
  return TheScreen().width >= TheScreen().height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

void Screen::SetOrientation(std::optional<ScreenOrientation> orientation) { TheScreen().orientation = orientation; }

void Screen::ResetForTests() { TheScreen() = {}; }

}  // namespace engine
