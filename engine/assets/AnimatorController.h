#pragma once
// An animation controller as a loaded asset: its name and the names of the
// states it offers, in authored order. Data only; the Animator component
// records what is played.
#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class AnimatorController : public Object {
 public:
  AnimatorController(std::string name, std::vector<std::string> states)
      : Object(std::move(name)), states_(std::move(states)) {}

  const std::vector<std::string>& States() const { return states_; }

 private:
  std::vector<std::string> states_;
};

}  // namespace engine
