/*
 * Tracks the one keyboard shown in the process through static state. Open and SetActive(true)
 * clear the active flag of the keyboard shown before and point the state at the new one; Visible
 * needs both a live object and its flag, and AreaHeight follows Visible.
 */
#include "engine/input/TouchScreenKeyboard.h"

#include <algorithm>

#include "engine/text/Utf.h"

namespace engine {

using text::Utf16Length;

namespace {
struct TouchScreenKeyboardState {
  // Weak, so this state keeps no keyboard alive: once its last owner lets go, Visible turns false.
  std::weak_ptr<TouchScreenKeyboard> shown;
  float areaHeight = 0;
};
TouchScreenKeyboardState& TheTouchScreenKeyboard() {
  static TouchScreenKeyboardState s;
  return s;
}
}  // namespace

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Open(std::string text, TouchScreenKeyboardType type,
                                                               bool multiline) {
  if (auto old = TheTouchScreenKeyboard().shown.lock()) old->active_ = false;
  auto k = std::make_shared<TouchScreenKeyboard>();
  k->text = std::move(text);
  k->type = type;
  k->multiline = multiline;
  k->active_ = true;
  // The caret starts behind the text in UTF-16 units, so "a" and an emoji outside the BMP put it
  // at 3.
  const int end = static_cast<int>(Utf16Length(k->text));
  k->selection_ = {end, 0};
  TheTouchScreenKeyboard().shown = k;
  return k;
}

bool TouchScreenKeyboard::Visible() {
  auto k = TheTouchScreenKeyboard().shown.lock();
  return k && k->active_;
}

float TouchScreenKeyboard::AreaHeight() { return Visible() ? TheTouchScreenKeyboard().areaHeight : 0.0f; }
void TouchScreenKeyboard::SetAreaHeightForTests(float pixels) { TheTouchScreenKeyboard().areaHeight = std::max(pixels, 0.0f); }
void TouchScreenKeyboard::ResetForTests() { TheTouchScreenKeyboard() = TouchScreenKeyboardState(); }

void TouchScreenKeyboard::SetActive(bool active) {
  if (active && !active_) {
    if (auto old = TheTouchScreenKeyboard().shown.lock(); old && old.get() != this) old->active_ = false;
    TheTouchScreenKeyboard().shown = weak_from_this();
  }
  active_ = active;
}

// The start is clamped first because the room for the length depends on it: in a text of 5 units,
// {3, 9} becomes {3, 2}.
void TouchScreenKeyboard::SetSelection(Range r) {
  const int n = static_cast<int>(Utf16Length(text));
  r.start = std::clamp(r.start, 0, n);
  r.length = std::clamp(r.length, 0, n - r.start);
  selection_ = r;
}

}  // namespace engine
