#pragma once
// Input from a script of events at frame numbers, for tests and the runner's
// --input file. The file is JSON: an array of events, or an object whose
// "events" holds one. Each event is an object with "frame" (1 is the first
// frame; the event is seen in that frame's snapshot) and "type":
//   "touchBegan", "touchMoved", "touchEnded", "touchCancelled": "finger", "x", "y"
//     ("touchCancelled" needs no position)
//   "mouseMove": "x", "y"
//   "mouseDown", "mouseUp": "button" (0 when left out), and "x", "y" when given
//   "wheel": "dx" (0 when left out), "dy"
//   "keyDown", "keyUp": "key", a key code number or a name ("a", "space", "leftalt")
//   "swipe": "finger" (0 when left out), from "x", "y" to "toX", "toY" over
//     "frames" n (1 to 10000): began in the event's frame, n even moves in the
//     next n frames, ended in the frame after
//   "pinch": "finger" (0 when left out) and the next id, about the centre "x",
//     "y" on a horizontal line, their distance going from "from" to "to" over
//     "frames" n, expanded as two swipes
// Events of one frame apply in file order; frames may come in any order.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/runtime/Errors.h"

namespace engine {

// The script is not valid; the message names the event (its index from 0 and its frame).
class InputScriptError : public Error {
 public:
  using Error::Error;
};

class ScriptedInput : public InputSource {
 public:
  enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp };
  struct Event {
    int frame = 1;
    Kind kind = Kind::MouseMove;
    int id = 0;  // finger, button or key code
    Vector2 position;
    bool hasPosition = false;
  };

  // Throws InputScriptError.
  static ScriptedInput Parse(std::string_view json);
  static ScriptedInput LoadFile(const std::string& path);

  ScriptedInput() = default;
  explicit ScriptedInput(std::vector<Event> events);

  // Applies every event for frames up to `frame` not yet applied.
  void Feed(int frame) override;
  const std::vector<Event>& Events() const { return events_; }
  bool Finished() const { return next_ >= events_.size(); }

 private:
  std::vector<Event> events_;  // by frame, file order within a frame
  size_t next_ = 0;
};

}  // namespace engine
