#pragma once
// Legacy clip animation as data: named states over clips, and a record of
// what was played and stopped. Nothing is evaluated; time moves only when set.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace engine {

struct AnimationState {
  std::string name;
  std::string clipName;
  float time = 0.0f;
  bool playing = false;
};

class Animation : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Animation";

  // A state named after the clip (or `stateName`); an existing name is replaced.
  void AddClip(const std::string& clipName, const std::string& stateName = {});
  // The states in the order they were added.
  std::vector<AnimationState>& States() { return states_; }
  const std::vector<AnimationState>& States() const { return states_; }
  AnimationState* GetState(std::string_view name);
  // The clip names, one per state, for descriptions.
  std::vector<std::string> ClipNames() const;
  void SetClipNames(const std::vector<std::string>& clips);

  // Plays the state of that name and stops the others; false (nothing played)
  // for an unknown name. Every call is recorded.
  bool Play(const std::string& name);
  void Stop();
  void Stop(std::string_view name);
  bool IsPlaying(std::string_view name) const;
  bool IsPlaying() const;

  // What was asked, in order: "Play:<name>", "Stop", "Stop:<name>" (the recent
  // calls only, see CallRecord.h).
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  std::shared_ptr<Component> Clone() const override { return CloneAs<Animation>(); }

 private:
  std::vector<AnimationState> states_;
  std::vector<std::string> calls_;
};

// Registers the type and its described fields ("clips").
void RegisterAnimationTypes();

}  // namespace engine
