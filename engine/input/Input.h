#pragma once
// The frame's input snapshot: touches, the mouse and keys. A device (or a
// scripted source, or a test) feeds raw changes between frames; the frame
// loop turns them into one snapshot at the start of each frame, which stays
// the same for the whole frame.
//
// Touch phases: a touch is Began only in the first frame that shows it, then
// Moved when its position changed since the previous frame or Stationary when
// not, and Ended or Canceled in its last frame. A touch that begins and ends
// between two frames shows Began, then Ended in the next frame.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int32_t fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;  // since the previous frame
  float deltaTime = 0;    // unscaled seconds since the previous frame that showed it
  int32_t tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

// Key codes of the common layout; letters are their lower-case character codes.
namespace KeyCode {
inline constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32;
inline constexpr int Alpha0 = 48;  // Alpha0 + n for the digit n
inline constexpr int A = 97;       // A + n for the n-th letter
inline constexpr int UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276;
inline constexpr int LeftShift = 304, RightShift = 303, LeftControl = 306, RightControl = 305;
inline constexpr int LeftAlt = 308, RightAlt = 307;
// The code of a name: a letter or digit, "space", "up", "leftalt" and the
// other names above in lower case, or -1.
int FromName(std::string_view name);
}  // namespace KeyCode

// Where raw input comes from besides direct feeding: asked once per frame,
// before the snapshot is built.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Feeds what happens before `frame` (1 for the first frame) is shown.
  virtual void Feed(int frame) = 0;
};

class Input {
 public:
  // Movement of the axes "Mouse X" and "Mouse Y" per pixel of pointer movement.
  static constexpr float kMouseAxisSensitivity = 0.1f;

  // ---- the snapshot ----
  static int TouchCount();
  // The i-th touch of this frame, in the order the fingers went down; an
  // index out of range throws ArgumentError.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& Touches();

  static Vector3 MousePosition();
  // Buttons: 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 MouseScrollDelta();
  // "Mouse X", "Mouse Y" and "Mouse ScrollWheel"; 0 for other names.
  static float GetAxis(std::string_view name);

  static bool GetKey(int code);
  static bool GetKeyDown(int code);
  static bool GetKeyUp(int code);
  static bool AnyKey();

  // ---- raw feed ----
  // A finger already down is moved instead.
  static void BeginTouch(int fingerId, Vector2 position);
  // A finger that is not down is ignored.
  static void MoveTouch(int fingerId, Vector2 position);
  static void EndTouch(int fingerId, Vector2 position);
  static void CancelTouch(int fingerId);
  static void SetMousePosition(Vector2 position);
  static void SetMouseButton(int button, bool down);
  static void AddMouseScroll(Vector2 delta);
  static void SetKey(int code, bool down);

  static void SetSource(std::shared_ptr<InputSource> source);
  static const std::shared_ptr<InputSource>& Source();

  // For the frame loop: feeds the source, then builds this frame's snapshot.
  static void BeginFrame();
  static void ResetForTests();
};

}  // namespace engine
