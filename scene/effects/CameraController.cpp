/*
 * Turns the nearest mountain hit on four parallel lines into a local z offset of zero or less and
 * applies it to its own transform. Update first refreshes the near-plane half sizes, since
 * GetClipPlaneAt reads them as fields and CheckCameraClipPlane builds its lines from those
 * corners. The offset and its smoothing velocity carry over between frames in m_LastDistance and
 * m_DistanceVel. SetUp guards Start and Update, because the steps after it dereference the camera
 * and the parent unchecked.
 */
#include "scene/effects/CameraController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"

namespace KXW {

void CameraController::Start() {
  if (!m_Camera) m_Camera = engine::Ref<engine::Camera>(engine::Camera::Main());
  if (SetUp()) ComputePlaneSizes();
}

// Checked again in each Update, so a parent or camera lost later also sets failed_; a parent
// attached after that does not revive the component.
bool CameraController::SetUp() {
  if (failed_) return false;
  if (GetTransform()->Parent() && m_Camera) return true;
  failed_ = true;
  std::string message = "KXW.CameraController on ";
  message += GetSceneObject()->Name();
  message += GetTransform()->Parent() ? ": no camera" : ": no parent object";
  engine::Log::Error(message);
  return false;
}

void CameraController::ComputePlaneSizes() {
  const engine::Camera& cam = *m_Camera;
  half_field_of_view = cam.fieldOfView * 0.5f * engine::Mathf::Deg2Rad;
  plane_aspect = cam.Aspect();
  half_plane_height = cam.nearClipPlane * std::tan(half_field_of_view);
  half_plane_width = half_plane_height * plane_aspect;
}

void CameraController::Update() {
  if (!SetUp()) return;
  ComputePlaneSizes();
  // Measured from the parent, which the offset does not move; the component's own position would
  // feed the last offset into the next sweep.
  const engine::Vector3 p = GetTransform()->Parent()->Position();
  const engine::Vector3 f = GetTransform()->Forward();
  const float n = m_Camera->nearClipPlane;
  const float k = m_SkipDistance;
  const engine::Vector3 from = engine::Vector3(p.x, 0.0f, p.z + p.y) - kSweepBack * f;
  const engine::Vector3 to = p + (n + 2.0f + k) * f;
  const float sweepBack = engine::Vector3::Distance(p, from);

  float closest = 0.0f;
  const float before = m_LastDistance;
  float h = m_LastDistance;
  const float dt = engine::Time::DeltaTime();
  if (CheckCameraClipPlane(from, to, closest)) {
    // Makes the hit an offset from the parent: a hit at 503 with sweepBack 500, near 0.3 and skip
    // 3 gives -0.3, while one at 505 would give 1.7 and is cut to 0.
    const float target = std::min(closest - sweepBack - n - k, 0.0f);
    // Pulled in at once, eased back out.
    h = h < target ? engine::Mathf::SmoothDamp(h, target, m_DistanceVel, kSmoothTime, dt) : target;
  } else {
    h = engine::Mathf::SmoothDamp(h, 0.0f, m_DistanceVel, kSmoothTime, dt);
  }
  // Tests the offset from before this update, so the frame that first pulls the camera in leaves
  // these cameras alone and the next one enables them.
  if (before < 0.0f) {
    for (const auto& cam : m_Cameras)
      if (cam) cam->SetEnabled(true);
  }
  // An offset of -10 with a skip of 3 gives 26. The value is static, so the controller updated
  // last sets it.
  MapCamera::FixFarClip = (h - k) * -2.0f;
  m_LastDistance = h;
  m_DesiredPosition = {0.0f, 0.0f, h};
  GetTransform()->SetLocalPosition(m_DesiredPosition);
}

ClipPlaneVertexes CameraController::GetClipPlaneAt(const engine::Vector3& pos) const {
  const engine::Transform& t = *m_Camera->GetTransform();
  const engine::Vector3 w = half_plane_width * t.Right();
  const engine::Vector3 hh = half_plane_height * t.Up();
  const engine::Vector3 near = m_Camera->nearClipPlane * t.Forward();
  return {pos - w + hh + near, pos + w + hh + near, pos - w - hh + near, pos + w - hh + near};
}

bool CameraController::CheckCameraClipPlane(const engine::Vector3& from, const engine::Vector3& to,
                                            float& closestDistance) const {
  closestDistance = std::numeric_limits<float>::max();
  bool hitFound = false;
  const ClipPlaneVertexes corners = GetClipPlaneAt(to);
  const engine::Vector3 near = m_Camera->nearClipPlane * m_Camera->GetTransform()->Forward();
  const int mountain = engine::Layers::NameToLayer(kMountainLayer);
  for (const engine::Vector3& corner : {corners.UpperLeft, corners.UpperRight, corners.LowerLeft, corners.LowerRight}) {
    // Taking off the near vector leaves the sideways shift from the centre line. Shifting the
    // start by it keeps the four lines parallel, and their hit distances comparable.
    const engine::Vector3 offset = corner - to - near;
    engine::RaycastHit hit;
    // The first collider of any layer counts, so anything in front hides a mountain.
    if (!engine::Physics::Linecast(from + offset, corner, hit)) continue;
    if (hit.collider->GetSceneObject()->Layer() != mountain || hit.distance >= closestDistance) continue;
    closestDistance = engine::Vector3::Distance(from, hit.point - offset);
    hitFound = true;
  }
  return hitFound;
}

// Folds into -360 to 360, both ends included, before clamping: 725 becomes 365, then 5. Needs min
// <= max, as std::clamp does; NaN comes back as NaN.
float CameraController::ClampAngle(float angle, float min, float max) {
  // Where adding 360 no longer changes a float, the loops below would never end.
  if (std::fabs(angle) > 1e6f) angle = std::fmod(angle, 360.0f);
  while (angle < -360.0f) angle += 360.0f;
  while (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

void CameraController::RemapReferences(const engine::CloneMap& map) {
  m_Camera = map.Map(m_Camera);
  for (auto& cam : m_Cameras) cam = map.Map(cam);
}

}  // namespace KXW
