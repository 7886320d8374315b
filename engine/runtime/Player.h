#pragma once
// The frame loop. Each frame, in order:
//   the input snapshot, input hooks
//   fixed steps from an accumulator of scaled time: pending Starts, every
//     FixedUpdate, then the simulation hooks, then the trigger hooks
//   pending Starts, Update, timed calls and timers, routines, the animation
//     phase (animators, particles, audio sources), LateUpdate, then in the
//     editor the debug shapes (OnDrawDebugShapes)
//   the canvas update: dirty UI graphics rebuild their meshes
//   the render phase: every enabled camera, by depth then enable order
//   one GUI event: every OnGUI
//   end-of-frame waits
//   deferred destruction
// Frames run at the engine clock's time: tests step a manual clock (Step),
// the runner steps it or paces frames on wall time (Run).
#include <functional>

namespace engine {

class Player {
 public:
  // Quit: once, when the application quits (SendQuit), after every OnApplicationQuit.
  enum class Hook { Input, Simulation, Triggers, Quit };
  // Process-wide; an exception escaping a hook is logged and the frame goes on.
  static int AddHook(Hook phase, std::function<void()> hook);
  static void RemoveHook(int id);

  // Time starts counting now.
  Player();

  // One frame at the engine clock's current time.
  void Frame();
  // Advances the manual engine clock by seconds, then runs one frame.
  void Step(double seconds);
  void StepFrames(int frames, double secondsEach);

  // Runs frames until Application::Quit or frameLimit frames (-1: no limit),
  // at the target frame rate (fallbackFps when none is set). Stepped: the
  // manual engine clock is advanced one frame's time per frame, nothing
  // sleeps (without manual mode it falls back to real time).
  // Real time: frames are paced on the wall clock. Ends with
  // OnApplicationQuit. Returns the number of frames run.
  long Run(long frameLimit, bool realTime, int fallbackFps);

  static void SetPaused(bool paused);
  static void SetFocused(bool focused);
  // Sends OnApplicationQuit and runs the quit hooks, once.
  static void SendQuit();

  static void ResetForTests();
};

}  // namespace engine
