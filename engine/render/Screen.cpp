#include "engine/render/Screen.h"

#include <string>

#include "engine/runtime/Log.h"

namespace engine {
namespace {
struct State {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  bool fullScreen = true;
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
  S() = {width, height, fullScreen};
}

void Screen::ResetForTests() { S() = {}; }

}  // namespace engine
