#pragma once
// The render quality tier (0-5): chosen once per process, from the stored
// choice or, on a first run, from the device's processor and graphics chip;
// applied to the shader detail, the rendered resolution, the engine's quality
// level and, on small screens, the texture size; announced to the components
// that follow it.
#include "engine/collections/Event.h"
#include "engine/render/Screen.h"
#include "engine/scene/Behaviour.h"

namespace KXW {

class GameQuality {
 public:
  enum class RenderQuality : int {
    LowestQuality = 0,
    LowQuality = 1,
    MediumLowQuality = 2,
    MediumQuality = 3,
    HighQuality = 4,
    VeryHighQuality = 5,
  };
  static constexpr int kTierCount = 6;
  static constexpr const char* kPreferenceKey = "GameQuality";

  // The tier; the first read chooses and applies it.
  static int Quality();
  // A different tier is applied everywhere; the same one does nothing. A tier
  // outside 0-5 is refused with a warning.
  static void SetQuality(int quality);
  static int GetDefaultQuality() { return static_cast<int>(GetDefaultQualityEnum()); }
  // From the device facts; never the top tier.
  static RenderQuality GetDefaultQualityEnum();
  static bool IsLowGPU();
  // The tallest rendered screen of a tier (0-5).
  static int MaxScreenHeight(int tier);

  // Applies the current tier: log line, shaders, resolution, engine quality
  // level, texture limit, the stored preference, then QualityChanged.
  static void ChangeQuality();
  static void ChangeQualityShader();
  static void ChangeQualityScreen();
  // A temporary ceiling of the shader detail, until the reset or the next change.
  static void SetReplacementShaderLOD(int lod);
  static void ResetReplacementShaderLOD();

  // Raised after every applied change. Subscribers add with an (object,
  // method) key and remove with the same key.
  static engine::Event<>& QualityChanged();

  // The device's own resolution, read at first use.
  static int RawScreenW;
  static int RawScreenH;
  // The resolution last applied; the screen's until then.
  static inline int ScreenWidth = engine::Screen::Width();
  static inline int ScreenHeight = engine::Screen::Height();

  // Forgets the tier, the subscribers and the screen read at first use.
  static void ResetForTests();
};

// A component that follows the tier: OnQualityLevelChosen runs when it starts
// and after every change, until it is destroyed. Derived classes that start
// must call this Start.
class QualityControlNode : public engine::Behaviour {
 public:
  virtual void OnQualityLevelChosen() = 0;
  void Start() override;
  void OnDestroy() override;
};

// Applies a tier; when it wakes, the current one (which chooses it if none was).
class QualitySetting : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.QualitySetting";
  GameQuality::RenderQuality m_RenderQuality = GameQuality::RenderQuality::HighQuality;
  int m_Quality = -1;
  void SetQuality(int quality);
  void Awake() override { SetQuality(GameQuality::Quality()); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<QualitySetting>(); }
};

}  // namespace KXW
