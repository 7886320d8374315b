#pragma once
// Scene parts switched by the render tier or the camera's height: objects and
// behaviours from a tier up, effects hidden at low effect levels, a camera's
// HDR, the shader detail and main-light shadows by camera height, a
// post-processing volume from a tier up, and depth-of-field values pushed to
// a profile.
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/PostProcessing.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Ref.h"
#include "scene/rendering/GamePassControl.h"
#include "scene/rendering/GameQuality.h"

namespace KXW {

// Its behaviours (or, with none listed, its own object) on from a tier up.
class QualityActive : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.QualityActive";
  GameQuality::RenderQuality m_RenderQuality = GameQuality::RenderQuality::LowestQuality;
  std::vector<engine::Ref<engine::Behaviour>> m_Components;
  bool m_Active = true;

  void Deal();
  void Start() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<QualityActive>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& c : m_Components) c = map.Map(c);
  }
};

// Its own object hidden at an effect level and below.
class FxQualityCtrl : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "FxQualityCtrl";
  enum class QualityLevel : int { Low = 0, Middle = 1, High = 2 };
  QualityLevel hideAtQualityLevel = QualityLevel::Low;

  void SetQuality();
  // High at tiers 4-5, Middle at 2-3, Low at 0-1.
  static QualityLevel GetQualityLevel();
  void Awake() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<FxQualityCtrl>(); }
};

// Switches its camera's HDR with its own enabled flag, two frames later.
class HDRQualityControl : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.HDRQualityControl";
  engine::Ref<engine::Camera> mCamera;

  engine::Routine EnableHDR(bool enable);
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<HDRQualityControl>(); }
};

// The post-processing volume on its object, enabled from a tier up; checked
// once after start and after each tier change.
class PostProcessingToggleNode : public QualityControlNode {
 public:
  static constexpr const char* kTypeName = "PostProcessingToggleNode";
  bool m_EnableState = false;
  GameQuality::RenderQuality m_EnableMinRenderQuality = GameQuality::RenderQuality::MediumLowQuality;
  bool m_VerifyQuality = true;
  engine::Ref<engine::PostProcessVolume> m_ControlledPPV;

  void OnQualityLevelChosen() override { m_VerifyQuality = true; }
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<PostProcessingToggleNode>(); }
};

// Pushes depth-of-field values into a volume's shared profile every frame while asked.
class PostProcessParamHelper : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "PostProcessParamHelper";
  engine::Ref<engine::SceneObject> postProcessVolume;
  engine::Ref<engine::PostProcessVolume> m_PostProcessVolume;
  bool DOF_updateFlag = false;
  float DOF_FocusDistance = 0.0f;
  float DOF_Aperture = 0.0f;
  float DOF_FocalLength = 0.0f;
  engine::KernelSize DOF_MaxBlurSize = engine::KernelSize::Small;

  // The depth-of-field settings taken at start; null without them.
  engine::DepthOfField* DOF() const;
  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<PostProcessParamHelper>(); }
  void RemapReferences(const engine::CloneMap& map) override { postProcessVolume = map.Map(postProcessVolume); }

 private:
  // Held so the settings stay while this helper writes them.
  std::shared_ptr<engine::PostProcessProfile> profile_;
};

}  // namespace KXW
