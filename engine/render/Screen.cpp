#include "engine/render/Screen.h"

#include <string>

#include "engine/runtime/Log.h"

namespace engine {
namespace {
struct State {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  bool fullScreen = true;
  std::optional<Rect> safeArea;
  std::optional<ScreenOrientation> orientation;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }
bool Screen::FullScreen() { return S().fullScreen; }

void Screen::SetResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1) {
    Log::Error("Screen.SetResolution: " + std::to_string(width) + "x" + std::to_string(height) + " is no size");
    return;
  }
  S().width = width;
  S().height = height;
  S().fullScreen = fullScreen;
}

Rect Screen::SafeArea() {
  if (S().safeArea) return *S().safeArea;
  return Rect(0, 0, static_cast<float>(S().width), static_cast<float>(S().height));
}

void Screen::SetSafeArea(std::optional<Rect> area) { S().safeArea = area; }

ScreenOrientation Screen::Orientation() {
  if (S().orientation) return *S().orientation;
  return S().width >= S().height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

void Screen::SetOrientation(std::optional<ScreenOrientation> orientation) { S().orientation = orientation; }

void Screen::ResetForTests() { S() = {}; }

}  // namespace engine
