/*
 * Declares a component with one list of source lights and parallel four-slot arrays of what is
 * published for them, where index i means the same light throughout. The arrays are derived, and
 * SetUp rebuilds them from the list.
 */
#pragma once
// Publishes up to four scene lights to the physically based shaders every
// frame: "_PBRLightNum", "_PBRLightsDir", "_PBRLightsColor" and
// "_PBRLightsIntensity", under the keyword "ADDLIGHT_ON".
#include <array>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Lighting.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace KXW::Light {

class LightConnectPBRShader : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Light.LightConnectPBRShader";
  static constexpr size_t kSlots = 4;

  std::vector<engine::Ref<engine::Light>> lights;
  std::array<engine::Ref<engine::Transform>, kSlots> lightTfs{};
  std::array<engine::Vector3, kSlots> lightDirs{};
  std::array<engine::Vector4, kSlots> lightDirsV4{};
  std::array<float, kSlots> lightIntensitys{};
  std::array<engine::Vector4, kSlots> lightColors{};
  // Lets Update publish; disabling the component does not clear it.
  bool settingsComplete = false;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LightConnectPBRShader>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 protected:
  void Awake() override { SetUp(); }
  void OnEnable() override { SetUp(); }
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SetUp();
  // The slots in use, and the bound for indexing the arrays: six lights give 4, two give 2.
  size_t Count() const { return lights.size() < kSlots ? lights.size() : kSlots; }
  // Keeps SetUp, which runs again at every enable, from repeating its warning.
  bool warnedOverflow_ = false;
};

}  // namespace KXW::Light
