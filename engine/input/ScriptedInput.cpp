/*
 * Turns a JSON list of timed input events into calls on Input, so that a run can be played from a
 * script. Parse checks each entry and expands gestures into plain touch events, the constructor
 * sorts the result by frame, and Feed hands over the events that are due. Errors in a script
 * surface as InputScriptError while it is being read, before anything is fed. Feed relies on the
 * sorted order and on a position that only moves forward, so one object plays its script once.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {
namespace {

using Json = nlohmann::json;
using Kind = ScriptedInput::Kind;

// A script this long is a mistake, not a test.
constexpr int kMaxFrame = 100'000'000;
// The highest finger id; a pinch must start one lower, as it also uses the next id.
constexpr int kMaxFinger = 1023;
constexpr int kMaxGestureFrames = 10'000;

// Swipe and pinch are not listed, since ReadGesture expands them into these kinds before the table
// is searched.
const std::pair<std::string_view, Kind> kKinds[] = {
    {"touchBegan", Kind::TouchBegan}, {"touchMoved", Kind::TouchMoved},   {"touchEnded", Kind::TouchEnded},
    {"touchCancelled", Kind::TouchCancelled}, {"mouseMove", Kind::MouseMove}, {"mouseDown", Kind::MouseDown},
    {"mouseUp", Kind::MouseUp},       {"wheel", Kind::Wheel},             {"keyDown", Kind::KeyDown},
    {"keyUp", Kind::KeyUp}};

// Reads checked fields of one event and prefixes errors with where it stands. It holds a reference
// to the JSON value, so it must not outlive the document.
struct EventReader {
  const Json& j;
  std::string where;

  [[noreturn]] void Fail(const std::string& why) const { throw InputScriptError(where + ": " + why); }

  // The fallback covers only an absent key; a key that is present with a wrong type or range still
  // fails. A number written with a fraction, even 1.0, is not an integer here.
  int Int(const char* key, int lo, int hi, std::optional<int> fallback = std::nullopt) const {
    auto it = j.find(key);
    if (it == j.end()) {
      if (fallback) return *fallback;
      Fail(std::string("has no \"") + key + "\"");
    }
    if (!it->is_number_integer()) Fail(std::string("\"") + key + "\" is not an integer");
    // Read as 64 bits so that the range is checked before the value is narrowed to int.
    const auto v = it->get<int64_t>();
    if (v < lo || v > hi) Fail(std::string("\"") + key + "\" is out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(v);
  }
  float Number(const char* key, std::optional<float> fallback = std::nullopt) const {
    auto it = j.find(key);
    if (it == j.end()) {
      if (fallback) return *fallback;
      Fail(std::string("has no \"") + key + "\"");
    }
    if (!it->is_number()) Fail(std::string("\"") + key + "\" is not a number");
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e7) Fail(std::string("\"") + key + "\" is not a screen coordinate");
    return static_cast<float>(v);
  }
  // Braces evaluate left to right, so a missing "x" is reported before a missing "y".
  Vector2 Position() const { return {Number("x"), Number("y")}; }
};

// One finger pressed at `from`, moved in n even steps to `to` over the next
// n frames, and lifted there in the frame after.
void AddStroke(std::vector<ScriptedInput::Event>& out, int frame, int finger, Vector2 from, Vector2 to, int n) {
  out.push_back({frame, Kind::TouchBegan, finger, from, true});
  for (int k = 1; k <= n; ++k) {
    // Runs from 1/n up to 1. From (100, 50) to (160, 20) with n = 3 the moves land on (120, 40),
    // (140, 30) and (160, 20).
    const float t = static_cast<float>(k) / static_cast<float>(n);
    out.push_back({frame + k, Kind::TouchMoved, finger, from + (to - from) * t, true});
  }
  out.push_back({frame + n + 1, Kind::TouchEnded, finger, to, true});
}

// "swipe": "finger" (0), "x", "y", "toX", "toY", "frames";
// "pinch": "finger" (0; the second is the next id), centre "x", "y", finger
// distances "from" and "to" along x, "frames".
bool ReadGesture(const EventReader& r, const std::string& name, int frame, std::vector<ScriptedInput::Event>& out) {
  // False means the name is no gesture and nothing was added, so the caller goes on with the plain
  // kinds.
  if (name != "swipe" && name != "pinch") return false;
  const int n = r.Int("frames", 1, kMaxGestureFrames);
  // The lift falls on frame + n + 1, which must not pass kMaxFrame. With n = 5 the latest start is
  // 99,999,994. Subtracting on the right keeps the sum from being formed before it is checked.
  if (frame > kMaxFrame - n - 1) r.Fail("ends past the last frame");
  if (name == "swipe") {
    const int finger = r.Int("finger", 0, kMaxFinger, 0);
    AddStroke(out, frame, finger, r.Position(), {r.Number("toX"), r.Number("toY")}, n);
    return true;
  }
  const int finger = r.Int("finger", 0, kMaxFinger - 1, 0);
  const Vector2 centre = r.Position();
  // Each finger sits half the distance from the centre: 100 to 300 around x = 500 takes the pair
  // from 450 and 550 to 350 and 650.
  const float from = r.Number("from") / 2, to = r.Number("to") / 2;
  AddStroke(out, frame, finger, centre - Vector2(from, 0), centre - Vector2(to, 0), n);
  AddStroke(out, frame, finger + 1, centre + Vector2(from, 0), centre + Vector2(to, 0), n);
  return true;
}

// The index is the entry's place in the script, not in the output, where one gesture adds several
// events.
void ReadEvent(const Json& j, size_t index, std::vector<ScriptedInput::Event>& out) {
  EventReader r{j, "event " + std::to_string(index)};
  if (!j.is_object()) r.Fail("is not an object");
  ScriptedInput::Event e;
  e.frame = r.Int("frame", 1, kMaxFrame);
  // Later errors also name the frame; before this point it was not known to be valid.
  r.where += " (frame " + std::to_string(e.frame) + ")";
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) r.Fail("has no \"type\" text");
  const auto name = type->get<std::string>();
  if (ReadGesture(r, name, e.frame, out)) return;
  auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.first == name; });
  if (kind == std::end(kKinds)) r.Fail("has the unknown type \"" + name + "\"");
  e.kind = kind->second;
  switch (e.kind) {
    case Kind::TouchBegan:
    case Kind::TouchMoved:
    case Kind::TouchEnded:
      e.id = r.Int("finger", 0, kMaxFinger);
      e.position = r.Position();
      e.hasPosition = true;
      break;
    case Kind::TouchCancelled:
      e.id = r.Int("finger", 0, kMaxFinger);
      break;
    case Kind::MouseMove:
      e.position = r.Position();
      e.hasPosition = true;
      break;
    case Kind::MouseDown:
    case Kind::MouseUp:
      e.id = r.Int("button", 0, 2, 0);
      // Either coordinate makes both required, because Position reads the two. With neither, the
      // button acts wherever the pointer is.
      e.hasPosition = j.contains("x") || j.contains("y");
      if (e.hasPosition) e.position = r.Position();
      break;
    case Kind::Wheel:
      // The position field carries the scroll amount here; "dx" may be left out, "dy" may not.
      e.position = {r.Number("dx", 0.0f), r.Number("dy")};
      break;
    case Kind::KeyDown:
    case Kind::KeyUp: {
      auto key = j.find("key");
      if (key == j.end()) r.Fail("has no \"key\"");
      if (key->is_string()) {
        e.id = KeyCode::FromName(key->get<std::string>());
        if (e.id < 0) r.Fail("names no key: \"" + key->get<std::string>() + "\"");
      } else {
        // A key may also be given as a numeric code, for keys that have no name.
        e.id = r.Int("key", 0, 4095);
      }
      break;
    }
  }
  out.push_back(e);
}

}  // namespace

ScriptedInput::ScriptedInput(std::vector<Event> events) : events_(std::move(events)) {
  // The sort must be stable: events of one frame keep their script order, so a begin stays ahead
  // of a move of the same finger.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
}

ScriptedInput ScriptedInput::Parse(std::string_view json) {
  // The last argument turns off parse exceptions; bad text gives a discarded value instead, tested
  // next.
  Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded()) throw InputScriptError("the input script is not JSON");
  // Points into doc, which must stay alive until the loop below is done. A bare array and an
  // object with "events" are both accepted.
  const Json* list = &doc;
  if (doc.is_object()) {
    auto it = doc.find("events");
    if (it == doc.end()) throw InputScriptError("the input script has no \"events\"");
    list = &*it;
  }
  if (!list->is_array()) throw InputScriptError("the input script's events are not an array");
  std::vector<Event> events;
  // Only a starting size, since gestures add more than one event each.
  events.reserve(list->size());
  for (size_t i = 0; i < list->size(); ++i) ReadEvent((*list)[i], i, events);
  return ScriptedInput(std::move(events));
}

ScriptedInput ScriptedInput::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputScriptError("cannot read the input script " + path);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return Parse(text.str());
  } catch (const InputScriptError& e) {
    // Parse does not know the file, so its path is put in front of the message here.
    throw InputScriptError(path + ": " + e.what());
  }
}

void ScriptedInput::Feed(int frame) {
  // Each event is fed once, as next_ keeps its place between calls. Comparing with <= means events
  // of a frame number that was skipped arrive at the next call instead of blocking the rest.
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    const Event& e = events_[next_];
    switch (e.kind) {
      case Kind::TouchBegan: Input::BeginTouch(e.id, e.position); break;
      case Kind::TouchMoved: Input::MoveTouch(e.id, e.position); break;
      case Kind::TouchEnded: Input::EndTouch(e.id, e.position); break;
      case Kind::TouchCancelled: Input::CancelTouch(e.id); break;
      case Kind::MouseMove: Input::SetMousePosition(e.position); break;
      case Kind::MouseDown:
      case Kind::MouseUp:
        // The pointer moves before the button changes, and both show in the same snapshot.
        if (e.hasPosition) Input::SetMousePosition(e.position);
        Input::SetMouseButton(e.id, e.kind == Kind::MouseDown);
        break;
      case Kind::Wheel: Input::AddMouseScroll(e.position); break;
      case Kind::KeyDown: Input::SetKey(e.id, true); break;
      case Kind::KeyUp: Input::SetKey(e.id, false); break;
    }
  }
}

}  // namespace engine
