#pragma once
// The immediate-mode debug GUI. Components draw in their OnGUI step, which the
// frame loop calls once per GUI event (headless: one event per frame, after the
// render phase). Nothing is rasterised: every control drawn in an event is
// recorded, so tests and the runner read what was drawn. A button reports a
// press when scripted input names it, by its label or its place in the event.
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace engine {

struct GUIStyle {
  Color normalTextColor{1, 1, 1, 1};
  int fontSize = 0;        // 0: the default size
  int paddingLeft = 0;     // inside the control, before its text
  float fixedHeight = 0;   // 0: the height follows the font
  bool operator==(const GUIStyle&) const = default;
};

struct GUIRecord {
  enum class Kind { Label, Button };
  Kind kind;
  std::string text;
  Rect rect;  // screen pixels from the top-left, y down
  GUIStyle style;
  Color color;  // the GUI colour when it was drawn
  bool pressed = false;
};

class GUI {
 public:
  static constexpr int kDefaultFontSize = 13;

  // Tints every control drawn after it is set; white at the start of each event.
  static inline Color color{1, 1, 1, 1};

  // A label in a given rectangle, outside the automatic layout.
  static void Label(const Rect& rect, const std::string& text, const GUIStyle& style);

  // The controls of the last finished event, in drawing order.
  static const std::vector<GUIRecord>& Drawn() { return drawn_; }
  // The next event's first button with this label, or its control at this
  // place in drawing order, reports a press. Unmatched presses end with that event.
  static void PressButton(std::string label);
  static void PressButtonAt(int index);

  // For the frame loop.
  static void BeginEvent();
  static void EndEvent();
  static bool InEvent() { return inEvent_; }
  static void ResetForTests();

 private:
  friend class GUILayout;
  static GUIRecord& Add(GUIRecord::Kind kind, const std::string& text, const Rect& rect, const GUIStyle& style);
  static bool TakePress(const GUIRecord& record, int index);

  static inline std::vector<GUIRecord> current_, drawn_;
  static inline std::vector<std::string> pressLabels_;
  static inline std::vector<int> pressIndices_;
  static inline std::vector<std::string> pendingLabels_;
  static inline std::vector<int> pendingIndices_;
  static inline float cursorY_ = 0;
  static inline bool inEvent_ = false;
};

// Controls laid out one per line, top to bottom from the screen's top-left.
class GUILayout {
 public:
  static void Label(const std::string& text, const GUIStyle& style);
  // True when this event presses it.
  static bool Button(const std::string& text, const GUIStyle& style);
};

}  // namespace engine
