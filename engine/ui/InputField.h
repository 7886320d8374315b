#pragma once
// A text entry: focus, a caret and selection in UTF-16 units, typing through a
// character validator and a character limit, and Enter by line type. On
// focus it opens the on-screen keyboard on its text. Typing is scripted:
// ProcessEvent-free, a string at a time.
#include <functional>
#include <memory>
#include <string>

#include "engine/collections/Event.h"
#include "engine/input/TouchScreenKeyboard.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "engine.InputField";
  enum class LineType : int32_t { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
  // Text so far, the index the character goes in at, the character; NUL inserts nothing.
  using Validator = std::function<char16_t(const std::string& text, int index, char16_t added)>;

  LineType lineType = LineType::SingleLine;
  int characterLimit = 0;  // 0: none
  Validator onValidateInput;
  Event<std::string> onValueChanged;
  Event<std::string> onEndEdit;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;  // shown while the text is empty

  const std::string& text() const { return text_; }
  // Cut to the limit; fires onValueChanged on a change.
  void SetText(std::string text);
  bool multiLine() const { return lineType != LineType::SingleLine; }

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  // Ends the edit: onEndEdit with the text, the keyboard closes.
  void DeactivateInputField();
  // Selects the control and focuses it.
  void Select();

  int caretPosition() const { return caret_; }
  void SetCaretPosition(int p);
  int selectionAnchorPosition() const { return anchor_; }
  int selectionFocusPosition() const { return caret_; }
  void SetSelection(int anchor, int focus);
  const std::shared_ptr<TouchScreenKeyboard>& Keyboard() const { return keyboard_; }

  // Types the characters at the caret, over the selection; "\n" is Enter.
  void Type(std::string_view utf8);
  void PressEnter();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerClick(PointerEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;
  // Takes the keyboard's text and selection while focused.
  void LateUpdate() override;

  InputField() = default;
  InputField(const InputField& o)
      : Selectable(o), lineType(o.lineType), characterLimit(o.characterLimit), onValidateInput(o.onValidateInput),
        textComponent(o.textComponent), placeholder(o.placeholder), text_(o.text_) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<InputField>(); }
  void RemapReferences(const CloneMap& map) override;

 protected:
  void OnDisable() override;

 private:
  void Insert(char16_t c);
  void Changed();
  void Show();

  std::string text_;
  bool focused_ = false;
  int caret_ = 0;
  int anchor_ = 0;
  std::shared_ptr<TouchScreenKeyboard> keyboard_;
};

}  // namespace engine
