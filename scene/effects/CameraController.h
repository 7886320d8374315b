#pragma once
// Keeps a camera clear of mountains: every frame it sweeps the corners of the
// camera's near plane along the view line, pulls the camera in along its
// parent's z axis where they meet a collider on the layer
// "camera_mountaincollider", eases back out when the way is clear, and
// lengthens the map camera's far clip by as much.
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace KXW {

struct ClipPlaneVertexes {
  engine::Vector3 UpperLeft, UpperRight, LowerLeft, LowerRight;
};

class CameraController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.CameraController";
  static constexpr const char* kMountainLayer = "camera_mountaincollider";
  static constexpr float kSmoothTime = 0.7f;
  static constexpr float kSweepBack = 500.0f;

  engine::Ref<engine::Camera> m_Camera;  // the main camera when unset at start
  std::vector<engine::Ref<engine::Camera>> m_Cameras;  // switched on while the camera stands moved
  float half_field_of_view = 0.0f;  // radians
  float plane_aspect = 0.0f;
  float half_plane_height = 0.0f;
  float half_plane_width = 0.0f;
  engine::Vector3 m_DesiredPosition;
  float m_LastDistance = 0.0f;  // never above 0
  float m_DistanceVel = 0.0f;
  float m_SkipDistance = 3.0f;

  // Whether a corner line from `from` toward the near plane at `to` first
  // meets a mountain; closestDistance is the nearest such hit, measured from `from`.
  bool CheckCameraClipPlane(const engine::Vector3& from, const engine::Vector3& to, float& closestDistance) const;
  ClipPlaneVertexes GetClipPlaneAt(const engine::Vector3& pos) const;
  static float ClampAngle(float angle, float min, float max);

  // Without a parent or a camera the set-up fails once, logged, and the component stays inert.
  void Start() override;
  void Update() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CameraController>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  bool SetUp();
  void ComputePlaneSizes();
  bool failed_ = false;
};

}  // namespace KXW
