#pragma once
// The frame's time values. The frame loop sets them from the engine clock at
// the start of each frame and of each fixed step; everyone else reads them.
// Times are kept in double and handed out in float, as game code computes.
#include <cstdint>

namespace engine {

class Time {
 public:
  // Scaled seconds of this frame; inside a fixed step, the fixed delta.
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);  // must be above 0

  // Scaled seconds since the start; inside a fixed step, the fixed step's time.
  static float GameTime();
  static double GameTimeAsDouble();
  static float UnscaledTime();
  static float FixedTime();
  // Wall seconds since start-up on the engine clock; moves within a frame too.
  static float RealtimeSinceStartup();
  static double RealtimeSinceStartupAsDouble();
  // Frames begun so far: 0 before the first frame, 1 during it.
  static int FrameCount();

  // 0 stops scaled time (and the fixed steps); unscaled values go on.
  static float TimeScale();
  static void SetTimeScale(float scale);  // negative values are refused

  // Scaled seconds since the current scene finished loading.
  static float TimeSinceLevelLoad();
  static void MarkLevelLoaded();

  static bool InFixedStep();

  // For the frame loop.
  static void Start(int64_t nowNs);
  static void BeginFrame(int64_t nowNs);
  // Whether fixed time lags a whole fixed step behind game time.
  static bool FixedStepDue();
  static void BeginFixedStep();
  static void EndFixedStep();
  static void ResetForTests();
};

}  // namespace engine
