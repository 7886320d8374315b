/*
 * Collects raw touch, mouse and key changes as they arrive and turns them into a snapshot that the
 * query functions read. One shared state object holds both halves: the feed functions write the
 * feed side, and BeginFrame copies it to the snapshot side and then clears the edges and the
 * scroll. A change fed after BeginFrame therefore shows only in the next snapshot. Touches carry
 * more state than buttons, because a finger must pass through a Began snapshot before its end can
 * be shown.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "engine/runtime/Errors.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

constexpr int kButtons = 3;
// A new touch this soon after and this near to the previous one's end counts as a further tap.
constexpr float kMultiTapSeconds = 0.5f;
constexpr float kMultiTapPixels = 30.0f;

struct Finger {
  int id;
  Vector2 position;
  Vector2 shownPosition;  // in the last snapshot
  float shownAt = 0;      // unscaled time of the last snapshot that showed it
  int tapCount = 1;
  // Set until a snapshot has shown the finger as Began; an end fed before that waits for the
  // following snapshot.
  bool pendingBegin = true;
  bool pendingEnd = false;
  bool cancelled = false;
};

// Both edges can be set while held is false: a click that starts and finishes between two
// snapshots keeps its press and its release.
struct ButtonState {
  bool held = false;
  bool wentDown = false;  // since the last snapshot
  bool wentUp = false;
};

struct InputState {
  // Feed side.
  std::vector<Finger> fingers;  // in the order they went down
  Vector2 mouse;
  std::array<ButtonState, kButtons> buttons{};
  Vector2 scroll;
  std::map<int, ButtonState> keys;
  std::shared_ptr<InputSource> source;
  // So far in the past that the first touch cannot fall within the multi-tap window.
  float lastTapEnd = -1e9f;
  Vector2 lastTapPosition;
  int lastTapCount = 0;

  // Snapshot side.
  std::vector<Touch> touches;
  Vector2 shownMouse;
  Vector2 mouseDelta;
  std::array<ButtonState, kButtons> shownButtons{};
  Vector2 shownScroll;
  std::map<int, ButtonState> shownKeys;
};

InputState& TheInput() {
  static InputState s;
  return s;
}

// The finger's touch that has not ended.
Finger* FindFinger(int id) {
  // A finger waiting to show its end is skipped, so the same id can go down again before the next
  // snapshot and becomes a second entry in the list.
  for (auto& f : TheInput().fingers)
    if (f.id == id && !f.pendingEnd) return &f;
  return nullptr;
}

bool ValidButton(int button) { return button >= 0 && button < kButtons; }

// Records an edge only when the held state changes, so repeated downs from key repeat give one
// wentDown.
void Press(ButtonState& b, bool down) {
  if (down && !b.held) b.wentDown = true;
  if (!down && b.held) b.wentUp = true;
  b.held = down;
}

// Null means the key was neither held nor changed in this snapshot, which the callers report as
// false.
const ButtonState* ShownKey(int code) {
  auto it = TheInput().shownKeys.find(code);
  return it == TheInput().shownKeys.end() ? nullptr : &it->second;
}

}  // namespace

int KeyCode::FromName(std::string_view name) {
  std::string n;
  // Lowers ASCII letters only, independent of the locale, so "W" becomes "w" and gives 97 + 22 =
  // 119.
  for (char c : name) n += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return A + (n[0] - 'a');
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return Alpha0 + (n[0] - '0');
  static const std::map<std::string, int, std::less<>> names = {
      {"backspace", Backspace}, {"tab", Tab},         {"return", Return},       {"enter", Return},
      {"escape", Escape},       {"space", Space},     {"up", UpArrow},          {"down", DownArrow},
      {"right", RightArrow},    {"left", LeftArrow},  {"leftshift", LeftShift}, {"rightshift", RightShift},
      {"leftcontrol", LeftControl}, {"rightcontrol", RightControl}, {"leftalt", LeftAlt}, {"rightalt", RightAlt}};
  auto it = names.find(n);
  return it == names.end() ? -1 : it->second;
}

int Input::TouchCount() { return static_cast<int>(TheInput().touches.size()); }

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= TouchCount()) throw ArgumentError("touch index " + std::to_string(index) + " out of range");
  return TheInput().touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::Touches() { return TheInput().touches; }

Vector3 Input::MousePosition() { return {TheInput().shownMouse.x, TheInput().shownMouse.y, 0}; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && TheInput().shownButtons[static_cast<size_t>(b)].held; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && TheInput().shownButtons[static_cast<size_t>(b)].wentDown; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && TheInput().shownButtons[static_cast<size_t>(b)].wentUp; }
Vector2 Input::MouseScrollDelta() { return TheInput().shownScroll; }

float Input::GetAxis(std::string_view name) {
  if (name == "Mouse X") return TheInput().mouseDelta.x * kMouseAxisSensitivity;
  if (name == "Mouse Y") return TheInput().mouseDelta.y * kMouseAxisSensitivity;
  if (name == "Mouse ScrollWheel") return TheInput().shownScroll.y * kMouseAxisSensitivity;
  return 0;
}

bool Input::GetKey(int code) {
  const ButtonState* k = ShownKey(code);
  return k && k->held;
}
bool Input::GetKeyDown(int code) {
  const ButtonState* k = ShownKey(code);
  return k && k->wentDown;
}
bool Input::GetKeyUp(int code) {
  const ButtonState* k = ShownKey(code);
  return k && k->wentUp;
}
bool Input::AnyKey() {
  // wentDown is tested as well, so that a key tapped and released between two snapshots still
  // counts.
  for (const auto& [code, k] : TheInput().shownKeys)
    if (k.held || k.wentDown) return true;
  for (const auto& b : TheInput().shownButtons)
    if (b.held || b.wentDown) return true;
  return false;
}

void Input::BeginTouch(int fingerId, Vector2 position) {
  auto& s = TheInput();
  if (Finger* f = FindFinger(fingerId)) {
    f->position = position;
    return;
  }
  Finger f{fingerId, position, position};
  const float now = Time::UnscaledTime();
  // The time runs from the snapshot that showed the last end, not from the EndTouch call.
  // Distances are compared squared: from (50, 50) to (52, 49) is 4 + 1 = 5, well below 900. The
  // finger id plays no part, so another finger can continue the count.
  const bool again = now - s.lastTapEnd <= kMultiTapSeconds &&
                     (position - s.lastTapPosition).SqrMagnitude() <= kMultiTapPixels * kMultiTapPixels;
  f.tapCount = again ? s.lastTapCount + 1 : 1;
  s.fingers.push_back(f);
}

void Input::MoveTouch(int fingerId, Vector2 position) {
  if (Finger* f = FindFinger(fingerId)) f->position = position;
}

void Input::EndTouch(int fingerId, Vector2 position) {
  Finger* f = FindFinger(fingerId);
  if (!f) return;
  f->position = position;
  // The finger stays in the list, because BeginFrame still has to show its last phase before
  // dropping it.
  f->pendingEnd = true;
}

void Input::CancelTouch(int fingerId) {
  Finger* f = FindFinger(fingerId);
  if (!f) return;
  f->pendingEnd = true;
  f->cancelled = true;
}

void Input::SetMousePosition(Vector2 position) { TheInput().mouse = position; }

void Input::SetMouseButton(int button, bool down) {
  if (ValidButton(button)) Press(TheInput().buttons[static_cast<size_t>(button)], down);
}

void Input::AddMouseScroll(Vector2 delta) { TheInput().scroll += delta; }

// An unknown code gets a fresh entry here; BeginFrame removes it again unless the key is held.
void Input::SetKey(int code, bool down) { Press(TheInput().keys[code], down); }

void Input::SetSource(std::shared_ptr<InputSource> source) { TheInput().source = std::move(source); }
const std::shared_ptr<InputSource>& Input::Source() { return TheInput().source; }

void Input::BeginFrame() {
  auto& s = TheInput();
  // The local copy keeps the source alive through Feed even if Feed replaces it with SetSource.
  if (auto source = s.source) source->Feed(Time::FrameCount());
  const float now = Time::UnscaledTime();

  s.touches.clear();
  std::vector<Finger> kept;
  for (Finger& f : s.fingers) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    t.tapCount = f.tapCount;
    // Began wins over a pending end. The finger is then kept with pendingEnd still set, and the
    // next snapshot shows Ended or Canceled.
    if (f.pendingBegin) {
      t.phase = TouchPhase::Began;
      f.pendingBegin = false;
    } else {
      t.deltaPosition = f.position - f.shownPosition;
      t.deltaTime = now - f.shownAt;
      if (f.pendingEnd) t.phase = f.cancelled ? TouchPhase::Canceled : TouchPhase::Ended;
      else if (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) t.phase = TouchPhase::Moved;
      else t.phase = TouchPhase::Stationary;
    }
    f.shownPosition = f.position;
    f.shownAt = now;
    s.touches.push_back(t);
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      // Only a touch that ended normally can start or continue a multi-tap; a cancelled one leaves
      // the last tap as it was.
      if (t.phase == TouchPhase::Ended) {
        s.lastTapEnd = now;
        s.lastTapPosition = f.position;
        s.lastTapCount = f.tapCount;
      }
    } else {
      kept.push_back(f);
    }
  }
  s.fingers = std::move(kept);

  // Must come before shownMouse is overwritten: going from x = 100 to x = 90 gives -10, which
  // GetAxis scales to -1.
  s.mouseDelta = s.mouse - s.shownMouse;
  s.shownMouse = s.mouse;
  s.shownButtons = s.buttons;
  // The snapshot has its copy of the edges by now, so they are cleared here; held carries over to
  // later frames.
  for (auto& b : s.buttons) b.wentDown = b.wentUp = false;
  s.shownScroll = s.scroll;
  s.scroll = {};
  s.shownKeys = s.keys;
  for (auto it = s.keys.begin(); it != s.keys.end();) {
    it->second.wentDown = it->second.wentUp = false;
    // Drops released keys once their wentUp has been copied, so the feed map keeps held keys only.
    it = it->second.held ? std::next(it) : s.keys.erase(it);
  }
}

// Replaces both sides at once, including the source and the tap memory.
void Input::ResetForTests() { TheInput() = InputState(); }

}  // namespace engine
