#pragma once
// The screen-capture service: a screen grab routine and a down-sampled
// multi-pass blur routine around the material "RapidBlurEffectM". Its entry
// points (Init, which the UI root's Init calls, Capture, Blur, its start step)
// and its texture factory are empty in this build: they exist so that a
// patch can replace them, and nothing here starts the routines.
#include <memory>

#include "core/dispatch/SingletonComponent.h"
#include "engine/assets/Material.h"
#include "engine/assets/Texture2D.h"
#include "engine/runtime/Routine.h"
#include "engine/runtime/RoutineRunner.h"

namespace KXW::UI {

class UICapture : public SingletonComponent<UICapture> {
 public:
  static constexpr const char* kTypeName = "KXW.UI.UICapture";
  static constexpr const char* kMaterialName = "RapidBlurEffectM";

  // The running capture routine.
  static inline std::shared_ptr<engine::RoutineHandle> CurCoroutine;
  // For scripts; the service does not read it.
  static inline bool Enabled = true;
  // The blurred result and the screen grab.
  static inline std::shared_ptr<engine::Texture2D> m_Texture2D, s_Texture;
  std::shared_ptr<engine::Material> CurMaterial;
  int DownSampleNum = 0;  // as a power of two
  float BlurSpreadSize = 0;
  int BlurIterations = 8;

  static void Init();
  static void Capture();
  static void Blur();
  // NewTexture2D of the registered instance (none without one), kept in m_Texture2D.
  static std::shared_ptr<engine::Texture2D> ScreenTexture();
  std::shared_ptr<engine::Texture2D> NewTexture2D();
  // The built-in "RapidBlurEffectM", on first use.
  const std::shared_ptr<engine::Material>& material();

  // Grabs the screen into s_Texture at the end of the frame.
  engine::Routine CaptureFrame();
  // Blurs s_Texture into m_Texture2D at the end of the frame.
  engine::Routine CaptureBlur();

  void Start() override;

  UICapture() = default;
  UICapture(const UICapture& o)
      : SingletonComponent(o), DownSampleNum(o.DownSampleNum), BlurSpreadSize(o.BlurSpreadSize),
        BlurIterations(o.BlurIterations) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UICapture>(); }

  static void ResetForTests();
};

}  // namespace KXW::UI
