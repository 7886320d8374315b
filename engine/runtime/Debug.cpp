/*
 * Keeps debug lines and wire shapes in one process-wide state, each stamped with the frame it was
 * drawn in. BeginFrame compares those stamps with the current frame count, so it has to run after
 * Time has moved on to the new frame. There is no locking, and the references from Lines and
 * Shapes show later changes.
 */
#include "engine/runtime/Debug.h"

#include <algorithm>

#include "engine/runtime/Time.h"

namespace engine {
namespace {

struct DebugState {
  std::vector<DebugLine> lines;
  std::vector<DebugShape> shapes;
  Color drawColor = Color::White();
  bool recording = true;
};

DebugState& TheDebug() {
  static DebugState s;
  return s;
}

}  // namespace

void Debug::DrawLine(const Vector3& from, const Vector3& to, const Color& color, float duration, bool depthTest) {
  if (!TheDebug().recording) return;
  TheDebug().lines.push_back({from, to, color, duration, Time::GameTimeAsDouble(), Time::FrameCount(), depthTest});
}

void Debug::DrawWireCube(const Vector3& center, const Vector3& size) {
  if (TheDebug().recording) TheDebug().shapes.push_back({DebugShape::Kind::WireCube, center, size, TheDebug().drawColor, Time::FrameCount()});
}

void Debug::DrawWireSphere(const Vector3& center, float radius) {
  if (TheDebug().recording)
    TheDebug().shapes.push_back({DebugShape::Kind::WireSphere, center, {radius, radius, radius}, TheDebug().drawColor, Time::FrameCount()});
}

const std::vector<DebugShape>& Debug::Shapes() { return TheDebug().shapes; }
Color Debug::DrawColor() { return TheDebug().drawColor; }
void Debug::SetDrawColor(const Color& color) { TheDebug().drawColor = color; }

const std::vector<DebugLine>& Debug::Lines() { return TheDebug().lines; }
void Debug::SetRecording(bool on) { TheDebug().recording = on; }
bool Debug::IsRecording() { return TheDebug().recording; }

void Debug::BeginFrame() {
  const int frame = Time::FrameCount();
  std::erase_if(TheDebug().shapes, [&](const DebugShape& d) { return d.frame < frame; });
  const double now = Time::GameTimeAsDouble();
  std::erase_if(TheDebug().lines, [&](const DebugLine& l) {
    // A line outlives its own frame only with a positive duration: drawn at 10.0 s for 0.5 s, it
    // goes at the first BeginFrame with game time at 10.5 s or later.
    return l.frame < frame && (l.duration <= 0.0f || now >= l.drawnAt + l.duration);
  });
}

// Also brings back the white drawing colour and turns recording on.
void Debug::ResetForTests() { TheDebug() = DebugState(); }

}  // namespace engine
