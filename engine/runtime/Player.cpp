/*
 * Runs the frame loop by calling the other engine parts in a fixed order, after reading the clock
 * once at the start of the frame. Hooks, their ids and the quit flag live in one process-wide
 * state shared by every Player object, and no lock guards it. Run moves the clock or sleeps before
 * each frame and sends the quit once its loop ends.
 */
#include "engine/runtime/Player.h"

#include <chrono>
#include <thread>
#include <vector>

#include "engine/anim/AnimationPhase.h"
#include "engine/input/Input.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Debug.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/timing/TimerScheduler.h"

namespace engine {
namespace {

struct HookEntry {
  int id;
  Player::Hook phase;
  std::function<void()> run;
};

struct PlayerState {
  std::vector<HookEntry> hooks;
  int nextId = 1;
  bool quitSent = false;
};

// Never destroyed: engine singletons made before the first hook was added
// (the physics world's holder) remove their hooks during static destruction.
PlayerState& ThePlayer() {
  static auto* s = new PlayerState();
  return *s;
}

const char* HookName(Player::Hook h) {
  switch (h) {
    case Player::Hook::Input: return "input hook";
    case Player::Hook::Simulation: return "simulation hook";
    case Player::Hook::Triggers: return "triggers hook";
    case Player::Hook::Quit: return "quit hook";
  }
  return "hook";
}

void RunHooks(Player::Hook phase) {
  // Because of the copy, a hook added during the pass first runs in the next pass of its phase,
  // and one removed before its turn still runs this once.
  auto hooks = ThePlayer().hooks;  // hooks may add or remove hooks
  for (auto& h : hooks) {
    if (h.phase != phase) continue;
    try {
      h.run();
    } catch (const std::exception& e) {
      LogCaughtException(e, HookName(phase));
    } catch (...) {
      LogUnknownException(HookName(phase));
    }
  }
}

}  // namespace

int Player::AddHook(Hook phase, std::function<void()> hook) {
  auto& s = ThePlayer();
  s.hooks.push_back({s.nextId, phase, std::move(hook)});
  return s.nextId++;
}

void Player::RemoveHook(int id) {
  std::erase_if(ThePlayer().hooks, [id](const HookEntry& h) { return h.id == id; });
}

Player::Player() { Time::Start(Clock::MonotonicNs()); }

void Player::Frame() {
  Time::BeginFrame(Clock::MonotonicNs());
  Debug::BeginFrame();
  Input::BeginFrame();
  RunHooks(Hook::Input);
  // Runs as often as steps are due, possibly not at all: 0.04 s at a 0.02 s step gives two rounds
  // before the one Update.
  while (Time::FixedStepDue()) {
    Time::BeginFixedStep();
    Behaviour::RunPendingStarts();
    Behaviour::CallFixedUpdate();
    RunHooks(Hook::Simulation);
    RunHooks(Hook::Triggers);
    Time::EndFixedStep();
  }
  // Needed again here, as this frame may have had no fixed step, or its steps may have added
  // components.
  Behaviour::RunPendingStarts();
  Behaviour::CallUpdate();
  Behaviour::RunTimedCalls(Time::GameTimeAsDouble());
  TimerScheduler::Step(Time::GameTimeAsDouble());
  RoutineRunner::RunFramePhase();
  anim::RunFramePhase();
  Behaviour::CallLateUpdate();
  if (Application::IsEditor()) Behaviour::CallDrawDebugShapes();
  // The canvas update: layouts first, then the graphics they resized.
  LayoutRebuilder::PerformUpdate();
  Graphic::PerformCanvasUpdate();
  Camera::RenderAll();
  GUI::BeginEvent();
  Behaviour::CallOnGUI();
  GUI::EndEvent();
  RoutineRunner::RunEndOfFramePhase();
  // Comes last, so an object destroyed during the frame still takes part in its rendering and
  // end-of-frame waits.
  Object::ProcessPendingDestroys(Time::GameTimeAsDouble());
}

void Player::Step(double seconds) {
  Clock::AdvanceSeconds(seconds);
  Frame();
}

void Player::StepFrames(int frames, double secondsEach) {
  for (int i = 0; i < frames; ++i) Step(secondsEach);
}

long Player::Run(long frameLimit, bool realTime, int fallbackFps) {
  long frames = 0;
  if (!realTime && !Clock::IsManual()) {
    Log::Warning("stepped frames need the manual engine clock; pacing on wall time instead");
    realTime = true;
  }
  auto next = std::chrono::steady_clock::now();
  // Tested before each frame: a limit of 0 runs none but still sends the quit, and a quit
  // requested inside a frame lets that frame finish and count.
  while ((frameLimit < 0 || frames < frameLimit) && !Application::IsQuitRequested()) {
    // Read anew for each frame, so a rate changed while running takes effect on the next one.
    int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : fallbackFps;
    if (fps <= 0) fps = 30;
    // Whole nanoseconds, rounded down: 30 fps gives 33,333,333, so 30 frames fall 10 ns short of a
    // second.
    const int64_t frameNs = 1'000'000'000 / fps;
    if (realTime) {
      // Deadlines build on each other, not on the time a frame ended, so after a late frame the
      // waits shrink until the pace is regained.
      next += std::chrono::nanoseconds(frameNs);
      std::this_thread::sleep_until(next);
      Frame();
    } else {
      Clock::Advance(frameNs);
      Frame();
    }
    ++frames;
  }
  SendQuit();
  return frames;
}

void Player::SetPaused(bool paused) { Behaviour::BroadcastApplicationPause(paused); }
void Player::SetFocused(bool focused) { Behaviour::BroadcastApplicationFocus(focused); }

void Player::SendQuit() {
  if (ThePlayer().quitSent) return;
  // Set before the broadcast, so a quit handler that calls SendQuit again returns at once.
  ThePlayer().quitSent = true;
  Behaviour::BroadcastApplicationQuit();
  RunHooks(Hook::Quit);
}

// Ids restart at 1 as well, so one from before the reset must not be used afterwards.
void Player::ResetForTests() { ThePlayer() = PlayerState(); }

}  // namespace engine
