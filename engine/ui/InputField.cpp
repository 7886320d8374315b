/*
 * Keeps a text, a selection counted in UTF-16 units and an on-screen keyboard in step. Typed
 * characters go through Insert and whole strings through SetText. Both end in Changed, which
 * copies the state to the keyboard and the label and then tells the listeners. LateUpdate carries
 * the keyboard's own edits the other way. The keyboard is held only between ActivateInputField and
 * DeactivateInputField, so code that runs without focus has to test keyboard_ first.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

#include "engine/text/Utf.h"
#include "engine/ui/EventSystem.h"

namespace engine {

using text::ToUtf16;
using text::ToUtf8;
using text::Utf16Length;

namespace {
// Counts units, not bytes: "AB中D" is 4 here but 6 bytes in text_, so text_.size() can't bound a
// caret.
int Length(const std::string& s) { return static_cast<int>(Utf16Length(s)); }
}  // namespace

// The cut comes before the comparison. With a limit of 4 and "abcd" held, setting "abcdef" is no
// change and fires nothing.
void InputField::SetText(std::string text) {
  std::u16string units = ToUtf16(text);
  if (characterLimit > 0 && static_cast<int>(units.size()) > characterLimit) {
    units.resize(static_cast<size_t>(characterLimit));
    text = ToUtf8(units);
  }
  if (text == text_) return;
  text_ = std::move(text);
  caret_ = std::min(caret_, Length(text_));
  anchor_ = std::min(anchor_, Length(text_));
  Changed();
}

void InputField::Changed() {
  if (keyboard_) {
    // The text goes first because the keyboard clamps a selection to the text it holds.
    keyboard_->text = text_;
    keyboard_->SetSelection({std::min(anchor_, caret_), std::abs(caret_ - anchor_)});
  }
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::Show() {
  if (Text* t = textComponent.Get()) t->SetText(text_);
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (focused_ || !IsActiveAndEnabled() || !IsInteractable()) return;
  focused_ = true;
  keyboard_ = TouchScreenKeyboard::Open(text_, TouchScreenKeyboardType::Default, multiLine());
  anchor_ = 0;
  caret_ = Length(text_);
  keyboard_->SetSelection({0, caret_});
}

// The flag drops before the event, so a listener that calls this again returns at once and each
// edit ends once.
void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  if (keyboard_) keyboard_->SetActive(false);
  keyboard_.reset();
  anchor_ = caret_;
  onEndEdit.Invoke(text_);
}

void InputField::Select() {
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(GetSceneObject());
  ActivateInputField();
}

void InputField::SetCaretPosition(int p) { SetSelection(p, p); }

void InputField::SetSelection(int anchor, int focus) {
  const int n = Length(text_);
  anchor_ = std::clamp(anchor, 0, n);
  caret_ = std::clamp(focus, 0, n);
  if (keyboard_) keyboard_->SetSelection({std::min(anchor_, caret_), std::abs(caret_ - anchor_)});
}

void InputField::Type(std::string_view utf8) {
  // Focus is tested for each unit, since Enter or a listener can end the edit halfway through the
  // string.
  for (char16_t c : ToUtf16(utf8)) {
    if (!focused_) return;
    if (c == u'\n' || c == u'\r') {
      PressEnter();
      continue;
    }
    Insert(c);
  }
}

void InputField::PressEnter() {
  if (!focused_) return;
  if (lineType == LineType::MultiLineNewline) {
    // A line break passes the validator and the limit like any other character.
    Insert(u'\n');
    return;
  }
  DeactivateInputField();  // single line and multi-line submit end the edit
}

void InputField::Insert(char16_t c) {
  std::u16string units = ToUtf16(text_);
  const int from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  if (onValidateInput) c = onValidateInput(text_, from, c);
  if (c == 0) return;
  // The selection is replaced, so it doesn't count: 4 units with 2 selected leave 3 after the
  // insert, which passes a limit of 4.
  const int after = static_cast<int>(units.size()) - (to - from) + 1;
  if (characterLimit > 0 && after > characterLimit) return;
  units.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), 1, c);
  text_ = ToUtf8(units);
  caret_ = anchor_ = from + 1;
  Changed();
}

void InputField::OnPointerDown(PointerEventData& data) { Selectable::OnPointerDown(data); }

void InputField::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerEventData::InputButton::Left) ActivateInputField();
}

void InputField::OnSelect(BaseEventData& data) {
  Selectable::OnSelect(data);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& data) {
  DeactivateInputField();
  Selectable::OnDeselect(data);
}

void InputField::LateUpdate() {
  if (!focused_ || !keyboard_) return;
  if (!keyboard_->Active()) {
    DeactivateInputField();
    return;
  }
  // SetText pushes the old caret and anchor to the keyboard through Changed, so reading the
  // selection after it would lose what the user selected.
  const TouchScreenKeyboard::Range r = keyboard_->Selection();  // before the text echoes back
  if (keyboard_->text != text_) SetText(keyboard_->text);
  SetSelection(r.start, r.start + r.length);
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  textComponent = map.Map(textComponent);
  placeholder = map.Map(placeholder);
}

}  // namespace engine
