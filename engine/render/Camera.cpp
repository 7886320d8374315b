#include "engine/render/Camera.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
// View space looks down -z, world space along +z.
Matrix4x4 FlipZ() { return Matrix4x4::Scale({1, 1, -1}); }
}  // namespace

Camera* Camera::Main() {
  for (SceneObject* o : SceneObject::FindAllWithTag(kMainCameraTag))
    for (Camera* c : o->GetComponents<Camera>())
      if (c->Enabled()) return c;
  return nullptr;
}

void Camera::AddCommandBuffer(CameraEvent stage, std::shared_ptr<CommandBuffer> buffer) {
  if (buffer) commandBuffers_.emplace_back(stage, std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent stage, const std::shared_ptr<CommandBuffer>& buffer) {
  std::erase_if(commandBuffers_, [&](const auto& e) { return e.first == stage && e.second == buffer; });
}

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent stage) const {
  std::vector<std::shared_ptr<CommandBuffer>> out;
  for (const auto& [s, b] : commandBuffers_)
    if (s == stage) out.push_back(b);
  return out;
}

float Camera::Aspect() const {
  if (aspect_ > 0.0f) return aspect_;
  Rect r = PixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Rect Camera::PixelRect() const {
  const float w = static_cast<float>(Screen::Width());
  const float h = static_cast<float>(Screen::Height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

int Camera::PixelWidth() const { return static_cast<int>(PixelRect().width); }
int Camera::PixelHeight() const { return static_cast<int>(PixelRect().height); }

Vector3 Camera::Position() const { return GetTransform() ? GetTransform()->Position() : Vector3::Zero(); }
Vector3 Camera::Forward() const { return GetTransform() ? GetTransform()->Forward() : Vector3::Forward(); }

Matrix4x4 Camera::CameraToWorldMatrix() const {
  const Transform* t = GetTransform();
  const Matrix4x4 pose = t ? Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::One()) : Matrix4x4::Identity();
  return pose * FlipZ();
}

Matrix4x4 Camera::WorldToCameraMatrix() const { return CameraToWorldMatrix().Inverse(); }

Matrix4x4 Camera::ProjectionMatrix() const {
  const float aspect = Aspect();
  if (orthographic) {
    return Matrix4x4::Ortho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize,
                            orthographicSize, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  const Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(p);
  const Vector4 clip = ProjectionMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
  return {(clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  float halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f) * v.z;
  float halfWidth = halfHeight * Aspect();
  const Vector3 view((v.x * 2.0f - 1.0f) * halfWidth, (v.y * 2.0f - 1.0f) * halfHeight, -v.z);
  return CameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  const Rect r = PixelRect();
  return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  const Rect r = PixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vector3& v) const {
  const Vector3 onNear = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  if (orthographic) return Ray(onNear, Forward());
  return Ray(onNear, onNear - Position());
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace engine
