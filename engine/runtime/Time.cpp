/*
 * Holds the process's clocks in one state object: BeginFrame turns monotonic nanoseconds into
 * unscaled and scaled seconds, and fixed time follows scaled time in equal steps. After
 * BeginFrame, a caller repeats FixedStepDue, BeginFixedStep and EndFixedStep until nothing is due.
 * Between the last two, DeltaTime and GameTime answer with the fixed step's values, so the same
 * game code works in either kind of update. Nothing here locks, so calls must not overlap across
 * threads.
 */
#include "engine/runtime/Time.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

struct TimeState {
  int64_t startNs = 0;
  int64_t lastFrameNs = 0;
  bool started = false;
  double time = 0;
  double unscaledTime = 0;
  double fixedTime = 0;
  float delta = 0;
  float unscaledDelta = 0;
  float fixedDelta = 0.02f;
  double fixedDeltaExact = 0.02;  // the decimal value that was set, for summing fixed time
  float scale = 1;
  double levelLoadTime = 0;
  int frameCount = 0;
  bool inFixed = false;
};

TimeState& TheTime() {
  static TimeState s;
  return s;
}

// The float's shortest decimal form read back as a double: 0.05f gives 0.05,
// so whole numbers of fixed steps line up with frame times.
double DecimalValue(float f) {
  char buffer[32];
  // One byte is held back because to_chars writes no terminator and strtod needs one.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, f);
  if (ec != std::errc()) return f;
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

// Rounding left over from nanosecond frame times.
constexpr double kFixedStepTolerance = 1e-9;

}  // namespace

float Time::DeltaTime() { return TheTime().inFixed ? TheTime().fixedDelta : TheTime().delta; }
float Time::UnscaledDeltaTime() { return TheTime().unscaledDelta; }
float Time::FixedDeltaTime() { return TheTime().fixedDelta; }

void Time::SetFixedDeltaTime(float seconds) {
  // Written as a negation so that NaN, which compares false here, is refused too.
  if (!(seconds > 0.0f)) {
    Log::Error("the fixed time step must be above 0, not " + std::to_string(seconds));
    return;
  }
  TheTime().fixedDelta = seconds;
  TheTime().fixedDeltaExact = DecimalValue(seconds);
}

float Time::GameTime() { return static_cast<float>(GameTimeAsDouble()); }
double Time::GameTimeAsDouble() { return TheTime().inFixed ? TheTime().fixedTime : TheTime().time; }
float Time::UnscaledTime() { return static_cast<float>(TheTime().unscaledTime); }
float Time::FixedTime() { return static_cast<float>(TheTime().fixedTime); }

float Time::RealtimeSinceStartup() { return static_cast<float>(RealtimeSinceStartupAsDouble()); }

double Time::RealtimeSinceStartupAsDouble() {
  auto& s = TheTime();
  if (!s.started) return 0.0;
  return static_cast<double>(Clock::MonotonicNs() - s.startNs) / 1e9;
}

int Time::FrameCount() { return TheTime().frameCount; }
float Time::TimeScale() { return TheTime().scale; }

void Time::SetTimeScale(float scale) {
  if (!(scale >= 0.0f)) {
    Log::Error("the time scale cannot be negative: " + std::to_string(scale));
    return;
  }
  TheTime().scale = scale;
}

float Time::TimeSinceLevelLoad() { return static_cast<float>(GameTimeAsDouble() - TheTime().levelLoadTime); }
void Time::MarkLevelLoaded() { TheTime().levelLoadTime = TheTime().time; }
bool Time::InFixedStep() { return TheTime().inFixed; }

void Time::Start(int64_t nowNs) {
  auto& s = TheTime();
  s.startNs = nowNs;
  s.lastFrameNs = nowNs;
  s.started = true;
}

void Time::BeginFrame(int64_t nowNs) {
  auto& s = TheTime();
  // A first frame without an earlier Start call thus has zero length.
  if (!s.started) Start(nowNs);
  int64_t elapsed = nowNs - s.lastFrameNs;
  // A time earlier than the last frame's counts as no time passed, so the summed clocks do not run
  // backwards.
  if (elapsed < 0) elapsed = 0;
  s.lastFrameNs = nowNs;
  double unscaled = static_cast<double>(elapsed) / 1e9;
  s.unscaledDelta = static_cast<float>(unscaled);
  s.unscaledTime += unscaled;
  // A frame of 125,000,000 ns at scale 2 gives 0.125 unscaled and 0.25 scaled seconds.
  double scaled = unscaled * s.scale;
  s.delta = static_cast<float>(scaled);
  s.time += scaled;
  ++s.frameCount;
}

bool Time::FixedStepDue() {
  auto& s = TheTime();
  // With steps of 0.02 and game time at 0.05, the steps to 0.02 and 0.04 are due and the one to
  // 0.06 is not; the remaining 0.01 counts towards a later frame.
  return s.fixedTime + s.fixedDeltaExact <= s.time + kFixedStepTolerance;
}

void Time::BeginFixedStep() {
  auto& s = TheTime();
  s.fixedTime += s.fixedDeltaExact;
  s.inFixed = true;
}

void Time::EndFixedStep() { TheTime().inFixed = false; }

void Time::ResetForTests() { TheTime() = TimeState(); }

}  // namespace engine
