#pragma once
// The on-screen keyboard as data: whether one is shown, the text it edits and
// its selection, which game code may write. Headless it covers nothing: its
// area height is 0 unless a test sets one.
#include <memory>
#include <string>

namespace engine {

enum class TouchScreenKeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, NumberPad = 4 };

class TouchScreenKeyboard : public std::enable_shared_from_this<TouchScreenKeyboard> {
 public:
  struct Range {
    int start = 0;
    int length = 0;
  };

  // Shows a keyboard editing the text; one is shown at a time, so the previous one closes.
  static std::shared_ptr<TouchScreenKeyboard> Open(std::string text,
                                                   TouchScreenKeyboardType type = TouchScreenKeyboardType::Default,
                                                   bool multiline = false);
  static bool Visible();
  // Pixels of the screen the keyboard covers from the bottom.
  static float AreaHeight();
  static void SetAreaHeightForTests(float pixels);
  static void ResetForTests();

  std::string text;
  TouchScreenKeyboardType type = TouchScreenKeyboardType::Default;
  bool multiline = false;
  bool Active() const { return active_; }
  void SetActive(bool active);
  // In UTF-16 units of the text; writes are clamped to it.
  Range Selection() const { return selection_; }
  void SetSelection(Range r);

 private:
  bool active_ = false;
  Range selection_;
};

}  // namespace engine
