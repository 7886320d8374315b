#pragma once
// A developer component that flies the camera with the keyboard through the
// camera manager's move path, so the listener, clamping and field-of-view
// rules apply: W/S along z and A/D along x at 30, Q/E up and down at 5 units
// per second (world axes).
#include <memory>

#include "engine/scene/Behaviour.h"

class OverriddenCameraController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "OverriddenCameraController";

  void Update() override;

  OverriddenCameraController() = default;
  OverriddenCameraController(const OverriddenCameraController&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<OverriddenCameraController>(); }
};
