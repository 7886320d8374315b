#pragma once
// Small scene effects: texture scrolling, the sea's depth map, spinning, the
// chosen building's brightness pulse, and an effect shown after a delay for
// a life time.
#include <memory>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

class UVAnimation : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UVAnimation";

  bool pauseTimer = false;  // true: scaled frame time; false: unscaled
  engine::Vector2 uvDefaultTiling{1, 1};
  engine::Vector2 uvDefaultOffset{0, 0};
  engine::Vector2 uvOffsetSpeed{0, 0};  // texture offsets per second
  engine::Color matDefaultColor = engine::Color::White();
  int matIndex = -1;
  engine::Ref<engine::Renderer> _renderer;
  std::shared_ptr<engine::Material> _mat;
  engine::Vector2 m_offset{0, 0};
  engine::Vector2 m_tiling{1, 1};

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UVAnimation>(); }
  void RemapReferences(const engine::CloneMap& map) override { _renderer = map.Map(_renderer); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};

// On a camera: renders the depth of the sea's layer for the sea shader ("_DepthMap").
class BGFXSea : public engine::Behaviour, public engine::CameraRenderReceiver {
 public:
  static constexpr const char* kTypeName = "BGFXSea";

  std::shared_ptr<engine::Shader> depthShader;
  int depthMask = 1 << 30;
  engine::Ref<engine::Camera> _cam;
  engine::Ref<engine::Camera> _MainCamera;
  std::shared_ptr<engine::RenderTexture> depthRtt;
  engine::Ref<engine::Transform> _camTrans;
  engine::Ref<engine::Transform> _mainCamTrans;
  bool needUpdate = true;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BGFXSea>(); }
  void OnPreRender() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class Rotator : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Rotator";
  engine::Vector3 direction{0, 0, 1};
  float speed = 1.0f;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Rotator>(); }

 protected:
  void Update() override;
};

class BuildingChooseEffect : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "BuildingChooseEffect";

  bool isSelect = false;
  bool isGetMat = false;
  engine::Ref<engine::SpriteRenderer> sprite;
  float time = 0.0f;
  float speed = 3.0f;
  float maxValue = 1.0f;
  float minValue = 0.5f;
  engine::Ref<engine::SceneObject> objBuildRoot;

  // One building is chosen at a time under the root.
  void SetChooseState(bool select);
  void SetObjBuildRoot(engine::SceneObject* go) { objBuildRoot = engine::Ref<engine::SceneObject>(go); }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BuildingChooseEffect>(); }

 protected:
  void Start() override;
  void Update() override;
};

class GodFX_DelayAndLife : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "GodFX_DelayAndLife";

  float life = 0.0f;  // seconds shown; 0 or less: for good
  float StartDelay = 0.0f;
  float StartDelayRandom = 0.0f;
  bool random = false;
  float delay = 0.0f;

  void Show() { GetSceneObject()->SetActive(true); }
  // Hides it; the object stays.
  void Delete() { GetSceneObject()->SetActive(false); }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<GodFX_DelayAndLife>(); }

 protected:
  void Start() override;
};
