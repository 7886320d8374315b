#pragma once
// Components that cut rendering by distance and camera settings: renderers
// switched by their distance from a named camera (one shared pass five times
// a second for every controller), per-layer cull distances by tier, a mesh
// hidden beyond a distance, a seen-by-any-camera flag, a depth-texture
// request and a camera that renders into its own colour and depth buffers.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Ref.h"
#include "scene/rendering/GameQuality.h"

namespace KXW {

// What the low tiers take off a distance limit: 20 at tiers 0-1, 10 at 2-3, 0 above.
float QualityDistanceDelta(float lowDelta, float mediumDelta);

// The first enabled camera whose object has the name; null when none has.
engine::Camera* FindEnabledCamera(const std::string& name);

class VisibilityController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "VisibilityController";
  static inline float LOW_QUALITY_VISIBLE_DISTANCE_DELTA = 20.0f;
  static inline float MEDIUM_QUALITY_VISIBLE_DISTANCE_DELTA = 10.0f;
  static inline float UPDATE_INTERVAL = 0.2f;

  float maxVisibleDistance = 150.0f;
  std::string targetCameraName = "PathCamera";
  engine::Ref<engine::Camera> targetCamera;
  std::vector<engine::Ref<engine::Renderer>> controlledRenderers;

  // Every controlled renderer on exactly when this controller is within the tier's limit of the point.
  void UpdateVisibilityPerDistance(const engine::Vector3& targetPosition);
  // The shared pass: bound to one controller, whose camera serves every listed one.
  static engine::Routine UpdateControlledObjects(engine::Ref<VisibilityController> bound, float wait);
  // The controllers the shared pass serves; null once a controller was destroyed.
  static const std::vector<engine::Ref<VisibilityController>>* Controllers();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<VisibilityController>(); }

  static void ResetForTests();
};

class LayerBasedCulling : public QualityControlNode {
 public:
  static constexpr const char* kTypeName = "LayerBasedCulling";
  static inline float LOW_QUALITY_VISIBLE_DISTANCE_DELTA = 20.0f;
  static inline float MEDIUM_QUALITY_VISIBLE_DISTANCE_DELTA = 10.0f;

  struct LayerCullingDistance {
    std::string layer;
    float distance = 0.0f;
  };
  std::vector<LayerCullingDistance> cullingLayers;
  bool sphericalDistance = false;
  std::string targetCameraName = "PathCamera";
  engine::Ref<engine::Camera> targetCamera;
  // The set-up routine while it runs.
  std::shared_ptr<engine::RoutineHandle> workingThread;

  // Waits for the camera (checking at each frame's end), then gives it the distances.
  engine::Routine SetLayerBasedCulling();
  // 0 for a layer that keeps the far plane; an unknown layer name is logged and skipped.
  std::array<float, 32> GetCullingDistanceArray() const;
  float PerQualityDistanceDelta() const;
  void OnQualityLevelChosen() override;
  std::shared_ptr<engine::Component> Clone() const override;
};

// Hides its own mesh renderer while it is at least `distance` from a
// reference object (the main camera's by default), checked on real time.
class VisableHelper : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "VisableHelper";
  engine::Ref<engine::SceneObject> go;
  float distance = 10.0f;
  float CheckInteval = 0.1f;
  float mLastCheckTime = 0.0f;
  float mDistanceSQR = 100.0f;
  engine::Ref<engine::MeshRenderer> mRenderer;

  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<VisableHelper>(); }
  void RemapReferences(const engine::CloneMap& map) override { go = map.Map(go); }
};

// Whether its renderer is seen by any camera.
class VisibleOrInvisible : public engine::VisibilityBehaviour {
 public:
  static constexpr const char* kTypeName = "VisibleOrInvisible";
  bool visible = true;
  bool Visible() const { return visible; }
  void Awake() override;
  void OnBecameVisible() override { visible = true; }
  void OnBecameInvisible() override { visible = false; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<VisibleOrInvisible>(); }
};

// Asks its camera for a depth texture while enabled.
class DepthTextureTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DepthTextureTest";
  void OnEnable() override;
  void OnDisable() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DepthTextureTest>(); }
};

// With a post-processing layer on its camera: the camera renders into its
// own colour and depth textures, and the depth one is the scene depth while
// that camera renders.
class ReuseCameraSceneDepth : public engine::Behaviour, public engine::CameraRenderReceiver {
 public:
  static constexpr const char* kTypeName = "ReuseCameraSceneDepth";
  engine::Ref<engine::Camera> targetCamera;
  std::shared_ptr<engine::RenderTexture> depthTexture;
  std::shared_ptr<engine::RenderTexture> colorTexture;
  int cameraDepthTextureProp = 0;

  engine::RenderTargetIdentifier ColorRenderTarget() const;
  void Awake() override;
  void Start() override;
  void OnPreRender() override;
  void OnPostRender() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ReuseCameraSceneDepth>(); }
};

}  // namespace KXW
