#pragma once
// Shadows without the engine's own: a hidden orthographic camera at the main
// light renders a depth map with a replacement shader ("DisplayShadow"), and
// the map, the light's matrices and the shadow settings go to the scene's
// shaders as globals ("_shadowMap", "_depthVPBias", "_depthV", ...) under the
// keyword "SHADOW_ON". V7Shadow is a projector shadow: a camera renders the
// casters into a texture that a projector throws onto the ground.
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW {

// What the two self-shadow components share; they differ in where the light
// comes from, when the frame step runs and which layers the camera sees.
class SelfShadowBase : public engine::Behaviour {
 public:
  static constexpr const char* kCameraName = "shadowsCam";

  std::shared_ptr<engine::Shader> shadowsDepthShader;
  int LightMapResolution = 256;
  float lightShadowMapBias = 0.0001f;
  float orthographicSize = 5.0f;
  float farClipPlane = 20.0f;
  float Intensity = 0.15f;
  bool ONPCF = false;
  engine::Ref<engine::Transform> mainLightTf;
  std::shared_ptr<engine::RenderTexture> _shadowMapRT;
  engine::Matrix4x4 biasMatrix = engine::Matrix4x4::Zero();
  engine::Ref<engine::Light> mainLight;
  engine::Ref<engine::Camera> _cam;

  // Takes the camera down and the keyword off; the map stays while there was no camera.
  void Exit();

 protected:
  SelfShadowBase() = default;
  SelfShadowBase(const SelfShadowBase& other);

  void OnEnable() override;
  void OnDisable() override { Exit(); }
  void OnDestroy() override { Exit(); }
  // The frame step: the camera when needed, the globals, one render.
  void RenderShadow();

  virtual bool PointFiltered() const { return false; }
  // The layers the shadow camera renders.
  virtual int ShadowLayers() const { return -1; }
};

// On the main light; its frame step runs late in each frame.
class CustomSelfShadow : public SelfShadowBase {
 public:
  static constexpr const char* kTypeName = "CustomSelfShadow";
  CustomSelfShadow() = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CustomSelfShadow>(); }

 protected:
  void OnEnable() override;
  void LateUpdate() override { RenderShadow(); }
};

// On a rendering camera; its frame step runs just before that camera renders.
class CustomSelfShadowForCamera : public SelfShadowBase, public engine::CameraRenderReceiver {
 public:
  static constexpr const char* kTypeName = "CustomSelfShadowForCamera";
  int ShadowRenderMask = -1;
  CustomSelfShadowForCamera() = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CustomSelfShadowForCamera>(); }
  void RemapReferences(const engine::CloneMap& map) override { mainLight = map.Map(mainLight); }
  void OnPreRender() override {
    if (IsActiveAndEnabled()) RenderShadow();
  }

 protected:
  bool PointFiltered() const override { return true; }
  int ShadowLayers() const override { return ShadowRenderMask; }
};

class V7Shadow : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "V7Shadow";
  static constexpr const char* kCasterShader = "v7/Shadow";
  static constexpr const char* kProjectorShader = "v7/Projector/Shadow";

  float Size = 10.0f;
  float Depth = 50.0f;
  int CameraLayerMask = -1;
  int ProjectorLayerMask = -1;
  engine::Color ShadowColor = engine::Color::Black();
  int textureSize = 1024;
  engine::Vector3 ShadowDir{0, -1, 0};
  engine::Vector3 rayDirOffset{0, 0, 0};
  engine::Ref<engine::Transform> rayTarget;
  engine::Ref<engine::Camera> fCamera;
  engine::Ref<engine::Projector> fProjector;
  float rayDistance = 30.0f;
  std::shared_ptr<engine::RenderTexture> fRT;
  std::shared_ptr<engine::Material> fMaterial;
  engine::Ref<engine::Camera> pCamera;
  bool forceOn = false;
  engine::Ref<engine::SceneObject> followTarget;
  engine::Vector3 mFollowTargetOffsetPos{0, 0, 0};

  void Init();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<V7Shadow>(); }

 protected:
  void OnEnable() override { Init(); }
  void Update() override;
  void OnDisable() override;
};

}  // namespace KXW
