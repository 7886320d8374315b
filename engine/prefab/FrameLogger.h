#pragma once
// A component that logs a line when it starts and then every `everyFrames`
// frames, so that a running frame loop shows in the log.
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine::prefab {

class FrameLogger : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.FrameLogger";

  std::string message = "running";
  int everyFrames = 0;  // 0: only at start

  void Start() override;
  void Update() override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<FrameLogger>(); }

 private:
  int frames_ = 0;
};

// Registers FrameLogger and its fields under kTypeName.
void RegisterFrameLogger();

}  // namespace engine::prefab
