/*
 * Keeps named clip states and a call history for a component that never advances time itself. Play
 * and both Stop overloads write to the history first, then look up states by name and change their
 * flags; the queries read those flags back. Describing a component goes through ClipNames and
 * SetClipNames, which rebuild the states with AddClip.
 */
#include "engine/anim/Animation.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/CallRecord.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

void Animation::AddClip(const std::string& clipName, const std::string& stateName) {
  const std::string name = stateName.empty() ? clipName : stateName;
  // Replacing in place keeps the state's position but drops its time and playing flag, since both
  // return to their defaults.
  if (AnimationState* s = GetState(name)) {
    *s = {name, clipName};
    return;
  }
  // Growing the vector can move the states, so pointers taken earlier from GetState must not be
  // kept across this call.
  states_.push_back({name, clipName});
}

AnimationState* Animation::GetState(std::string_view name) {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> Animation::ClipNames() const {
  std::vector<std::string> out;
  for (const auto& s : states_) out.push_back(s.clipName);
  return out;
}

// State names become the clip names, and duplicates collapse: {"a", "a"} leaves one state.
void Animation::SetClipNames(const std::vector<std::string>& clips) {
  states_.clear();
  for (const auto& c : clips) AddClip(c);
}

bool Animation::Play(const std::string& name) {
  anim::RecordCall(calls_, "Play:" + name);
  // The lookup comes after recording, so a refused name still shows in the history while the
  // current state plays on.
  AnimationState* target = GetState(name);
  if (!target) return false;
  // Only the flags change; a state's time survives being switched away from and back, unlike with
  // Stop.
  for (auto& s : states_) s.playing = &s == target;
  return true;
}

void Animation::Stop() {
  anim::RecordCall(calls_, std::string("Stop"));
  for (auto& s : states_) {
    s.playing = false;
    s.time = 0.0f;
  }
}

void Animation::Stop(std::string_view name) {
  anim::RecordCall(calls_, "Stop:" + std::string(name));
  if (AnimationState* s = GetState(name)) {
    s->playing = false;
    s->time = 0.0f;
  }
}

bool Animation::IsPlaying(std::string_view name) const {
  for (const auto& s : states_)
    if (s.name == name) return s.playing;
  return false;
}

bool Animation::IsPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.playing; });
}

void RegisterAnimationTypes() {
  prefab::ComponentType<Animation>(Animation::kTypeName).Property("clips", &Animation::ClipNames, &Animation::SetClipNames);
  prefab::ComponentType<Animator>(Animator::kTypeName)
      .Field("states", &Animator::states)
      .Field("speed", &Animator::speed)
      .Property("controller", &Animator::Controller, &Animator::SetController);
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kAnimationTypesHook(StartupPhase::BeforeFirstScene, "AnimationTypes", [] { RegisterAnimationTypes(); });

}  // namespace engine
