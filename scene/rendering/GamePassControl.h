#pragma once
// The camera-height control, whose last seen height the map's auto-hide
// components read.
#include <memory>

#include "engine/render/Lighting.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace KXW {

// Lowers the shader detail and turns the main light's shadows off while the
// camera is high, with two units of hysteresis around each height.
class GamePassControl : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.GamePassControl";
  static constexpr const char* kMainLightName = "slg_light";
  float m_HightChangeShader = 90.0f;
  float m_HightChangeShadow = 50.0f;
  engine::Ref<engine::Transform> m_Trans;
  bool m_PassEnabled = true;
  bool m_LightEnabled = true;
  engine::Ref<engine::Light> m_Light;
  // The camera height last seen, for every component that hides details by it.
  static inline float s_CameraHeight = 0.0f;

  void CheckEnable();
  void Start() override;
  void Update() override { CheckEnable(); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<GamePassControl>(); }
  void RemapReferences(const engine::CloneMap& map) override { m_Trans = map.Map(m_Trans); }
};

}  // namespace KXW
