#pragma once
// An animation controller as data: the states its controller offers, the
// state playing per layer, and a record of the recent play requests.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace engine {

class Animator : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Animator";
  static constexpr float kNoTime = -std::numeric_limits<float>::infinity();

  struct PlayCall {
    std::string state;
    int layer;
    float normalizedTime;  // kNoTime: from wherever the state is
    bool operator==(const PlayCall&) const = default;
  };

  // The controller's state names; empty when no controller data is set, and
  // then every name is taken as a state.
  std::vector<std::string> states;

  bool HasState(std::string_view name) const;
  // Recorded always; the state becomes current on its layer (-1 means layer
  // 0) when the controller has it.
  void Play(const std::string& state, int layer = -1, float normalizedTime = kNoTime);
  // Empty before anything played on that layer.
  std::string CurrentState(int layer = 0) const;

  const std::vector<PlayCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  std::shared_ptr<Component> Clone() const override { return CloneAs<Animator>(); }

 private:
  std::vector<std::string> current_;  // per layer
  std::vector<PlayCall> calls_;
};

}  // namespace engine
