#pragma once
// Switches a camera on only in frames where its object moved, or while a
// frame counter forces it: a background camera whose picture is reused
// while the view stands still.
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class CameraAutoHide : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "CameraAutoHide";

  // The camera switched; the object's own when not set.
  engine::Ref<engine::Camera> m_Camera;
  // While 0 or more the camera is forced on; one less each frame.
  int EnableFrame = 0;
  // While above 0 the camera is forced on for that many frames before the stillness test runs.
  int forceRenderFrameCnt = 0;

  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CameraAutoHide>(); }
  void RemapReferences(const engine::CloneMap& map) override { m_Camera = map.Map(m_Camera); }

 private:
  void SwitchCamera(bool on);

  engine::Vector3 m_Position;
  bool m_Enabled = false;
};
