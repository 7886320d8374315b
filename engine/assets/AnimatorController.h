#pragma once
// An animation controller as a loaded asset: layers of states over clips,
// and the parameters scripts set. Data only; Animator plays it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

// An event in a state's clip: at `time` seconds into the clip, the method of
// that name is called with the string.
struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  std::string stringParameter;
  bool operator==(const AnimationEvent&) const = default;
};

struct AnimatorState {
  std::string name;
  std::string clip;
  float length = 1.0f;  // seconds of the clip
  bool loop = false;
  float speed = 1.0f;
  std::vector<AnimationEvent> events;  // in time order
  bool operator==(const AnimatorState&) const = default;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1.0f;
  bool ikPass = false;
  std::vector<AnimatorState> states;
  bool operator==(const AnimatorLayer&) const = default;
};

enum class AnimatorControllerParameterType : uint8_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;  // triggers too
  bool operator==(const AnimatorControllerParameter&) const = default;
};

class AnimatorController : public Object {
 public:
  AnimatorController(std::string name, std::vector<AnimatorLayer> layers,
                     std::vector<AnimatorControllerParameter> parameters = {});
  // One layer of 1 s non-looping states named so, with clips of the same names.
  AnimatorController(std::string name, const std::vector<std::string>& states);

  const std::vector<AnimatorLayer>& Layers() const { return layers_; }
  const std::vector<AnimatorControllerParameter>& Parameters() const { return parameters_; }
  // The state names of layer 0, in authored order.
  std::vector<std::string> States() const;
  // The clip of every state of every layer, in order, repeats included.
  std::vector<std::string> ClipNames() const;

 private:
  std::vector<AnimatorLayer> layers_;
  std::vector<AnimatorControllerParameter> parameters_;
};

}  // namespace engine
