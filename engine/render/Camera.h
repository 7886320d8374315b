#pragma once
// A camera as data: projection settings, the viewport rect on the screen, and
// exact conversions between world, viewport and screen points. World space is
// left-handed with y up; the camera looks along its transform's forward (+z);
// its view space looks down -z (OpenGL clip space, depth in [-1, 1]).
// Viewport points run 0..1 from the bottom left; screen points are pixels
// from the bottom left; a point's z is its distance in front of the camera
// along the view direction.
#include <array>
#include <limits>
#include <string>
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
enum class DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
enum class RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2, DeferredShading = 3 };

class Shader;

// Behaviours on a camera's object that take its render callbacks derive from this.
class CameraRenderReceiver {
 public:
  virtual ~CameraRenderReceiver() = default;
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}
};

class Camera : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Camera";
  static constexpr const char* kMainCameraTag = "MainCamera";

  // The first enabled camera on an active object tagged "MainCamera"; null when none.
  static Camera* Main();

  Camera() = default;
  Camera(const Camera&) = default;
  ~Camera() override;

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
  int cullingMask = -1;  // every layer
  int targetDisplay = 0;
  bool allowHDR = true;
  bool allowMSAA = true;
  int depthTextureMode = 0;  // DepthTextureMode flags
  RenderingPath renderingPath = RenderingPath::UsePlayerSettings;
  bool useOcclusionCulling = true;
  // Per layer; 0 uses the far clip plane.
  std::array<float, 32> layerCullDistances{};
  bool layerCullSpherical = false;

  // Separate colour and depth buffers in place of the target texture.
  void SetTargetBuffers(std::shared_ptr<RenderTexture> colorBuffer, std::shared_ptr<RenderTexture> depthBuffer);
  const std::shared_ptr<RenderTexture>& ColorBuffer() const { return colorBuffer_; }
  const std::shared_ptr<RenderTexture>& DepthBuffer() const { return depthBuffer_; }
  // What this camera renders into: the colour buffer, else the target texture; null is the screen.
  std::shared_ptr<RenderTexture> ActiveTarget() const { return colorBuffer_ ? colorBuffer_ : targetTexture; }

  // Every render draws with this shader where the tag matches, until reset.
  void SetReplacementShader(std::shared_ptr<Shader> shader, std::string replacementTag);
  void ResetReplacementShader();
  const std::shared_ptr<Shader>& ReplacementShader() const { return replacementShader_; }
  const std::string& ReplacementTag() const { return replacementTag_; }

  // Takes every setting of the other camera, and its place and layer.
  void CopyFrom(const Camera& other);

  // Renders now, enabled or not: the callbacks, the record and the command buffers.
  void Render();
  void RenderWithShader(std::shared_ptr<Shader> shader, const std::string& replacementTag);

  // Enabled cameras on active objects, in the order they were enabled.
  static std::vector<Camera*> AllCameras();
  static int AllCamerasCount();
  // The frame's render phase: every enabled camera by depth, then enable order.
  static void RenderAll();
  static void ResetForTests();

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

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float aspect_ = 0.0f;  // 0: from the pixel rect
  void RenderAs(const std::shared_ptr<Shader>& shader, const std::string& tag, bool onRequest);

  std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> commandBuffers_;
  std::shared_ptr<RenderTexture> colorBuffer_, depthBuffer_;
  std::shared_ptr<Shader> replacementShader_;
  std::string replacementTag_;
};

}  // namespace engine
