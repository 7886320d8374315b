#include "engine/runtime/Debug.h"

#include <algorithm>

#include "engine/runtime/Time.h"

namespace engine {
namespace {

struct DebugState {
  std::vector<DebugLine> lines;
  bool recording = true;
};

DebugState& S() {
  static DebugState s;
  return s;
}

}  // namespace

void Debug::DrawLine(const Vector3& from, const Vector3& to, const Color& color, float duration, bool depthTest) {
  if (!S().recording) return;
  S().lines.push_back({from, to, color, duration, Time::GameTimeAsDouble(), Time::FrameCount(), depthTest});
}

const std::vector<DebugLine>& Debug::Lines() { return S().lines; }
void Debug::SetRecording(bool on) { S().recording = on; }
bool Debug::IsRecording() { return S().recording; }

void Debug::BeginFrame() {
  const int frame = Time::FrameCount();
  const double now = Time::GameTimeAsDouble();
  std::erase_if(S().lines, [&](const DebugLine& l) {
    return l.frame < frame && (l.duration <= 0.0f || now >= l.drawnAt + l.duration);
  });
}

void Debug::ResetForTests() { S() = DebugState(); }

}  // namespace engine
