#pragma once
// A camera as data: projection settings, the viewport rect on the screen, and
// exact conversions between world, viewport and screen points. World space is
// left-handed with y up; the camera looks along its transform's forward (+z);
// its view space looks down -z (OpenGL clip space, depth in [-1, 1]).
// Viewport points run 0..1 from the bottom left; screen points are pixels
// from the bottom left; a point's z is its distance in front of the camera
// along the view direction.
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/Color.h"

#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Camera";
  static constexpr const char* kMainCameraTag = "MainCamera";

  // The first enabled camera on an active object tagged "MainCamera"; null when none.
  static Camera* Main();

  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height in world units
  float fieldOfView = 60.0f;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;
  // The viewport on the screen, as fractions of it.
  Rect rect{0, 0, 1, 1};
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  // Null: the screen.
  std::shared_ptr<RenderTexture> targetTexture;

  // Command buffers run at a stage of this camera's rendering, in the order added.
  void AddCommandBuffer(CameraEvent stage, std::shared_ptr<CommandBuffer> buffer);
  // Removes every attachment of the buffer at the stage.
  void RemoveCommandBuffer(CameraEvent stage, const std::shared_ptr<CommandBuffer>& buffer);
  std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent stage) const;

  // Width over height of the pixel rect, unless set.
  float Aspect() const;
  void SetAspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_ = 0.0f; }

  Rect PixelRect() const;
  int PixelWidth() const;
  int PixelHeight() const;

  Vector3 Position() const;
  Vector3 Forward() const;

  Matrix4x4 WorldToCameraMatrix() const;
  Matrix4x4 CameraToWorldMatrix() const;
  Matrix4x4 ProjectionMatrix() const;

  Vector3 WorldToViewportPoint(const Vector3& p) const;
  Vector3 WorldToScreenPoint(const Vector3& p) const;
  Vector3 ViewportToWorldPoint(const Vector3& v) const;
  Vector3 ScreenToWorldPoint(const Vector3& s) const;
  Vector3 ScreenToViewportPoint(const Vector3& s) const;
  Vector3 ViewportToScreenPoint(const Vector3& v) const;
  // From the near plane through the point: away from the camera's position
  // in perspective, along forward when orthographic.
  Ray ViewportPointToRay(const Vector3& v) const;
  Ray ScreenPointToRay(const Vector3& s) const;

  std::shared_ptr<Component> Clone() const override { return CloneAs<Camera>(); }

 private:
  float aspect_ = 0.0f;  // 0: from the pixel rect
  std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> commandBuffers_;
};

}  // namespace engine
