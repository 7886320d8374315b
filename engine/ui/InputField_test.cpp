// The input field and the on-screen keyboard.
#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/InputField.h"

namespace engine {
namespace {

// Builds a field with a label and a placeholder as children, and records each event's text in
// order, so that the tests can check how often an event fired as well as its text.
class InputFieldTest : public testing::EngineTest {
 protected:
  InputFieldTest() {
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    SceneObject* o = SceneObject::Create("Name");
    o->AddComponent<RectTransform>();
    field = o->AddComponent<InputField>();
    SceneObject* label = SceneObject::Create("Text");
    label->AddComponent<RectTransform>()->SetParent(o->GetTransform(), false);
    field->textComponent = Ref<Text>(label->AddComponent<Text>());
    SceneObject* hint = SceneObject::Create("Placeholder");
    hint->AddComponent<RectTransform>()->SetParent(o->GetTransform(), false);
    field->placeholder = Ref<Graphic>(hint->AddComponent<Text>());
    field->onValueChanged.Add([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.Add([this](const std::string& t) { ends.push_back(t); });
  }
  InputField* field = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypingGoesThroughTheValidatorAndNulInsertsNothing) {
  // Returning 0 is how a validator drops a character. Here digits are dropped, lower-case letters
  // are raised and the rest pass unchanged.
  field->onValidateInput = [](const std::string&, int, char16_t c) -> char16_t {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    return c >= u'0' && c <= u'9' ? 0 : c;  // no digits
  };
  field->characterLimit = 4;
  field->Type("ab");  // not focused: nothing
  EXPECT_EQ(field->text(), "");
  field->ActivateInputField();
  // A and B go in, 1 and 2 are dropped, 中 takes one unit and D fills the limit of 4, so e is
  // refused. Refused characters fire no change, which leaves four entries.
  field->Type("a1b2中de");
  EXPECT_EQ(field->text(), "AB中D");  // the limit counts UTF-16 units
  EXPECT_EQ(changes, (std::vector<std::string>{"A", "AB", "AB中", "AB中D"}));
  EXPECT_EQ(field->textComponent->GetText(), "AB中D");
  EXPECT_FALSE(field->placeholder->Enabled());
  EXPECT_EQ(field->caretPosition(), 4);
}

TEST_F(InputFieldTest, EnterEndsOrBreaksTheLineByLineType) {
  struct Case {
    InputField::LineType type;
    std::string text;
    bool focused;
  };
  for (const Case& c : {Case{InputField::LineType::SingleLine, "ab", false},
                        Case{InputField::LineType::MultiLineSubmit, "ab", false},
                        Case{InputField::LineType::MultiLineNewline, "ab\ncd", true}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The field is shared by the three cases, so the text and the recorded ends are emptied before
    // each.
    field->SetText("");
    ends.clear();
    field->lineType = c.type;
    field->ActivateInputField();
    field->Type("ab\ncd");  // what follows a submit goes nowhere
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(field->isFocused(), c.focused);
    EXPECT_EQ(ends, c.focused ? std::vector<std::string>{} : std::vector<std::string>{"ab"});
    // Only the newline case is still focused here. For the other two this does nothing, because
    // Enter has already ended the edit.
    field->DeactivateInputField();
  }
}

TEST_F(InputFieldTest, DeactivatingEndsTheEditAndClosesTheKeyboard) {
  field->SetText("hello");
  EXPECT_FALSE(TouchScreenKeyboard::Visible());
  field->ActivateInputField();
  ASSERT_TRUE(field->Keyboard());
  EXPECT_TRUE(TouchScreenKeyboard::Visible());
  EXPECT_EQ(field->Keyboard()->text, "hello");
  EXPECT_EQ(field->Keyboard()->Selection().length, 5);  // focusing selects everything
  field->DeactivateInputField();
  EXPECT_EQ(ends, std::vector<std::string>{"hello"});
  EXPECT_FALSE(TouchScreenKeyboard::Visible());
  // A second call without focus must not report the end again.
  field->DeactivateInputField();
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(InputFieldTest, TheKeyboardsTextAndSelectionComeBackAtTheLateStep) {
  TouchScreenKeyboard::SetAreaHeightForTests(300);
  // The height set for tests is reported only while a keyboard is up: 0 here, 300 after focusing.
  EXPECT_EQ(TouchScreenKeyboard::AreaHeight(), 0);  // nothing shown
  field->SetText("abc");
  field->ActivateInputField();
  EXPECT_EQ(TouchScreenKeyboard::AreaHeight(), 300);
  auto keyboard = field->Keyboard();
  keyboard->text = "abcdef";
  keyboard->SetSelection({1, 2});
  // The step runs the field's LateUpdate, which takes the text and then the range. Start 1 and
  // length 2 become anchor 1 and caret 3.
  player.Step(0.1);
  EXPECT_EQ(field->text(), "abcdef");
  EXPECT_EQ(field->selectionAnchorPosition(), 1);
  EXPECT_EQ(field->selectionFocusPosition(), 3);
  // Units 1 and 2, "bc", give way to X. The caret lands at 2, and the keyboard is told straight
  // away, without another step.
  field->Type("X");  // over the selection
  EXPECT_EQ(field->text(), "aXdef");
  EXPECT_EQ(keyboard->Selection().start, 2);
  // The keyboard itself clamps the range to the five units of "aXdef", before the field sees it.
  keyboard->SetSelection({-4, 99});
  EXPECT_EQ(keyboard->Selection().start, 0);
  EXPECT_EQ(keyboard->Selection().length, 5);
  keyboard->SetActive(false);  // the user closed it
  // The field learns of the closing only by polling in its late step, and then ends the edit with
  // the text it holds.
  player.Step(0.1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"aXdef"});
}

}  // namespace
}  // namespace engine
