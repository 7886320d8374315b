#pragma once
// A blurred picture of the game behind a panel. UIBlur, on a full-screen
// image, grabs the frame at the end of the frame it is shown in, blurs it
// into a small render texture shared by every blurred panel and shows that;
// while any blur shows, the 3D scene camera stays off. SCNImage shows the
// capture service's blurred texture (none in this build).
#include <memory>
#include <map>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

class UIBlur : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIBlur";
  static constexpr const char* kShaderName = "v7/post_process_stack/v7_after_effect";
  static constexpr int kGrabId = 121;
  static constexpr int kGrabPass = 16, kBlurPassA = 14, kBlurPassB = 15;

  std::shared_ptr<engine::Shader> blurShader;
  float textureSize = 1280;
  float downSample = 4;
  std::vector<engine::Ref<engine::SceneObject>> topShowObjs;

  static inline std::shared_ptr<engine::RenderTexture> m_blurRt1, m_blurRt2;
  static inline float m_whRate = 0;
  std::shared_ptr<engine::Material> m_blurMat;
  engine::Ref<engine::Image> m_targetTex;
  engine::Color m_targetTexColor;
  engine::Ref<engine::Camera> m_current3DCamera;
  bool m_doBlurEffect = true;
  float m_lastDownSample = 4;
  // The blurs holding the 3D camera off: instance id to the camera held.
  static inline std::map<int, engine::Ref<engine::Camera>> s_BlurList;

  // Made on first use from blurShader, else from the shader of kShaderName.
  const std::shared_ptr<engine::Material>& material();
  void DoBlurEffect();
  // The first perspective camera on an active object among the enabled ones
  // and those that other blurs hold off (those first).
  void FindCurrent3DCamera();
  // Leaving the list happens even when the camera is gone, so a stale entry
  // never holds a later scene's camera off.
  void Enable3DCamera(bool enable);

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  UIBlur() = default;
  UIBlur(const UIBlur& o)
      : Behaviour(o), blurShader(o.blurShader), textureSize(o.textureSize), downSample(o.downSample),
        topShowObjs(o.topShowObjs) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIBlur>(); }
  void RemapReferences(const engine::CloneMap& map) override;

  static void ResetForTests();

 private:
  void CreateTextures();
  void ShowTopObjects(bool show);
  engine::Routine OnEndOfFrame();
};

namespace KXW::UI {

class SCNImage : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.UI.SCNImage";
  std::shared_ptr<engine::Texture2D> m_Texture2D;
  engine::Ref<engine::Image> m_Image;

  // Without a texture its image keeps its sprite.
  void Start() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SCNImage>(); }
};

}  // namespace KXW::UI
