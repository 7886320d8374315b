/*
 * Records controls in static lists instead of drawing them, and answers buttons from presses
 * queued beforehand. BeginEvent turns the pending presses into the current ones, buttons use them
 * up as they are drawn, and EndEvent publishes the records and drops the presses left over.
 */
#include "engine/gui/Gui.h"

#include <algorithm>

#include "engine/runtime/Log.h"

namespace engine {
namespace {

int FontSize(const GUIStyle& style) { return style.fontSize > 0 ? style.fontSize : GUI::kDefaultFontSize; }

// Headless metrics: a glyph is six tenths of the font size wide, a line a quarter more than its size.
Rect LayoutRect(const std::string& text, const GUIStyle& style, float y) {
  // With the default size 13 and no padding, "abc" is 3 * 13 * 0.6 = 23.4 wide and 16.25 high.
  const float size = static_cast<float>(FontSize(style));
  const float height = style.fixedHeight > 0 ? style.fixedHeight : size * 1.25f;
  const float width = static_cast<float>(style.paddingLeft) + static_cast<float>(text.size()) * size * 0.6f;
  return Rect(0, y, width, height);
}

}  // namespace

GUIRecord& GUI::Add(GUIRecord::Kind kind, const std::string& text, const Rect& rect, const GUIStyle& style) {
  if (!inEvent_) Log::Warning("GUI: a control was drawn outside a GUI event");
  current_.push_back(GUIRecord{kind, text, rect, style, color, false});
  return current_.back();
}

// A place is matched before a label, and one call uses up one press. Two buttons with the same
// label therefore need two queued presses, and the one drawn first takes the first.
bool GUI::TakePress(const GUIRecord& record, int index) {
  if (auto it = std::find(pressIndices_.begin(), pressIndices_.end(), index); it != pressIndices_.end()) {
    pressIndices_.erase(it);
    return true;
  }
  if (auto it = std::find(pressLabels_.begin(), pressLabels_.end(), record.text); it != pressLabels_.end()) {
    pressLabels_.erase(it);
    return true;
  }
  return false;
}

void GUI::Label(const Rect& rect, const std::string& text, const GUIStyle& style) {
  Add(GUIRecord::Kind::Label, text, rect, style);
}

void GUI::PressButton(std::string label) { pendingLabels_.push_back(std::move(label)); }
void GUI::PressButtonAt(int index) { pendingIndices_.push_back(index); }

void GUI::BeginEvent() {
  current_.clear();
  color = Color(1, 1, 1, 1);
  cursorY_ = 0;
  // Presses queued while this event runs go to the pending lists, so they wait for the next one.
  pressLabels_ = std::move(pendingLabels_);
  pressIndices_ = std::move(pendingIndices_);
  pendingLabels_.clear();
  pendingIndices_.clear();
  inEvent_ = true;
}

void GUI::EndEvent() {
  inEvent_ = false;
  drawn_ = std::move(current_);
  current_.clear();
  pressLabels_.clear();
  pressIndices_.clear();
}

void GUI::ResetForTests() {
  current_.clear();
  drawn_.clear();
  pressLabels_.clear();
  pressIndices_.clear();
  pendingLabels_.clear();
  pendingIndices_.clear();
  color = Color(1, 1, 1, 1);
  cursorY_ = 0;
  inEvent_ = false;
}

void GUILayout::Label(const std::string& text, const GUIStyle& style) {
  const Rect rect = LayoutRect(text, style, GUI::cursorY_);
  GUI::cursorY_ += rect.height;
  GUI::Add(GUIRecord::Kind::Label, text, rect, style);
}

bool GUILayout::Button(const std::string& text, const GUIStyle& style) {
  const Rect rect = LayoutRect(text, style, GUI::cursorY_);
  GUI::cursorY_ += rect.height;
  // Taken before Add, so it is this button's own place, with labels counted too: after one label,
  // the first button is at 1.
  const int index = static_cast<int>(GUI::current_.size());
  GUIRecord& record = GUI::Add(GUIRecord::Kind::Button, text, rect, style);
  record.pressed = GUI::TakePress(record, index);
  return record.pressed;
}

}  // namespace engine
