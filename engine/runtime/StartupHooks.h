#pragma once
// Start-up hooks in two phases, each hook run once per process:
//   BeforeFirstScene  before the first scene loads
//   AfterFirstScene   after the first scene's objects were created and woke,
//                     before their Start
// Register at namespace scope with a StartupHook object. The linker keeps a
// static library's object file only when something else in it is used, so
// put the registration beside code that is.
#include <functional>
#include <string>

namespace engine {

enum class StartupPhase { BeforeFirstScene, AfterFirstScene };

class StartupHooks {
 public:
  // Returns an id for Unregister.
  static int Register(StartupPhase phase, std::string name, std::function<void()> hook);
  static void Unregister(int id);
  // Runs the phase's hooks that have not run yet, in registration order. An
  // exception escaping a hook is logged and the others still run.
  static void Run(StartupPhase phase);
  static bool HasRun(int id);
  // Every hook may run again; registrations stay.
  static void ResetForTests();
};

struct StartupHook {
  StartupHook(StartupPhase phase, std::string name, std::function<void()> hook) {
    id = StartupHooks::Register(phase, std::move(name), std::move(hook));
  }
  int id;
};

}  // namespace engine
