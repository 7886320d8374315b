/*
 * Keeps start-up hooks in one process-wide list, in registration order, and runs those of a given
 * phase, each once until the flags are reset. Register appends and hands out an id, which
 * Unregister and HasRun look up; an unknown id removes nothing and counts as not run.
 */
#include "engine/runtime/StartupHooks.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/Errors.h"

namespace engine {
namespace {

struct Hook {
  int id;
  StartupPhase phase;
  std::string name;
  std::function<void()> run;
  bool done;
};

struct HookState {
  std::vector<Hook> hooks;
  int nextId = 1;
};

// Built on first use: registrations run during static initialisation.
HookState& TheStartupHooks() {
  static HookState s;
  return s;
}

}  // namespace

int StartupHooks::Register(StartupPhase phase, std::string name, std::function<void()> hook) {
  auto& s = TheStartupHooks();
  int id = s.nextId++;
  s.hooks.push_back({id, phase, std::move(name), std::move(hook), false});
  return id;
}

void StartupHooks::Unregister(int id) {
  std::erase_if(TheStartupHooks().hooks, [id](const Hook& h) { return h.id == id; });
}

void StartupHooks::Run(StartupPhase phase) {
  auto& s = TheStartupHooks();
  // Hooks may register others; those of this phase run in the same pass.
  for (size_t i = 0; i < s.hooks.size(); ++i) {
    if (s.hooks[i].phase != phase || s.hooks[i].done) continue;
    // Set before the call, so a hook that throws still counts as run and is not tried again.
    s.hooks[i].done = true;
    // Copied because the hook may register another, and the growing vector could move the element
    // being run.
    auto run = s.hooks[i].run;
    std::string name = s.hooks[i].name;
    try {
      if (run) run();
    } catch (const std::exception& e) {
      LogCaughtException(e, "start-up hook " + name);
    } catch (...) {
      LogUnknownException("start-up hook " + name);
    }
  }
}

bool StartupHooks::HasRun(int id) {
  for (const auto& h : TheStartupHooks().hooks)
    if (h.id == id) return h.done;
  return false;
}

void StartupHooks::ResetForTests() {
  for (auto& h : TheStartupHooks().hooks) h.done = false;
}

}  // namespace engine
