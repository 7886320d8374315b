/*
 * Builds the controller's layers and parameters once, at construction, and answers name queries by
 * walking them. One constructor takes full layers and puts their events in time order; the other
 * makes a single plain layer from state names.
 */
#include "engine/assets/AnimatorController.h"

#include <algorithm>

namespace engine {

AnimatorController::AnimatorController(std::string name, std::vector<AnimatorLayer> layers,
                                       std::vector<AnimatorControllerParameter> parameters)
    : Object(std::move(name)), layers_(std::move(layers)), parameters_(std::move(parameters)) {
  // Establishes the time order that AnimatorState promises for its events. The sort is stable, so
  // events at the same time keep their authored order.
  for (AnimatorLayer& l : layers_)
    for (AnimatorState& s : l.states)
      std::stable_sort(s.events.begin(), s.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

AnimatorController::AnimatorController(std::string name, const std::vector<std::string>& states)
    : Object(std::move(name)) {
  AnimatorLayer base{"Base Layer", 1.0f, false, {}};
  for (const std::string& s : states) base.states.push_back({s, s, 1.0f, false, 1.0f, {}});
  layers_.push_back(std::move(base));
}

std::vector<std::string> AnimatorController::States() const {
  std::vector<std::string> out;
  // A controller may have no layers, and front() on an empty vector is undefined.
  if (!layers_.empty())
    for (const AnimatorState& s : layers_.front().states) out.push_back(s.name);
  return out;
}

std::vector<std::string> AnimatorController::ClipNames() const {
  std::vector<std::string> out;
  for (const AnimatorLayer& l : layers_)
    for (const AnimatorState& s : l.states) out.push_back(s.clip);
  return out;
}

}  // namespace engine
