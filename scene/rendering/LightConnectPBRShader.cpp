/*
 * Gathers the lights' transforms in SetUp and pushes their values to global shader arrays from
 * Update. SetUp runs at wake and at every enable, clears all four slots and turns the keyword on;
 * Update does nothing until one SetUp has got that far. Disabling or destroying the component
 * turns the keyword off again.
 */
#include "scene/rendering/LightConnectPBRShader.h"

#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Light {

void LightConnectPBRShader::RemapReferences(const engine::CloneMap& map) {
  for (auto& l : lights) l = map.Map(l);
}

void LightConnectPBRShader::SetUp() {
  // Only the first entry is tested: if it is missing, later lights are not set up either.
  if (lights.empty() || !lights[0]) return;
  if (lights.size() > kSlots && !warnedOverflow_) {
    warnedOverflow_ = true;
    engine::Log::Warning("LightConnectPBRShader: only the first 4 lights are published");
  }
  for (size_t i = 0; i < kSlots; ++i) {
    engine::Light* l = i < Count() ? lights[i].Get() : nullptr;
    lightTfs[i] = engine::Ref<engine::Transform>(l ? l->GetSceneObject()->GetTransform() : nullptr);
    lightDirs[i] = {};
    lightDirsV4[i] = {};
    lightIntensitys[i] = 0.0f;
    lightColors[i] = {};
  }
  engine::Shader::EnableKeyword("ADDLIGHT_ON");
  settingsComplete = true;
}

void LightConnectPBRShader::Update() {
  if (!settingsComplete) return;
  for (size_t i = 0; i < Count(); ++i) {
    const engine::Light* l = lights[i].Get();
    const engine::Transform* t = lightTfs[i].Get();
    if (!l || !t) continue;  // a light gone since the set-up keeps its last values
    // Points against the light's forward, that is, back towards where the light comes from.
    lightDirs[i] = -t->Forward();
    lightDirsV4[i] = engine::Vector4(lightDirs[i].x, lightDirs[i].y, lightDirs[i].z, 1.0f);
    lightIntensitys[i] = l->intensity;
    lightColors[i] = l->color.ToVector4();
  }
  // The arrays below go out with all four slots, so this count tells how many are in use.
  engine::Shader::SetGlobalInt("_PBRLightNum", static_cast<int>(Count()));
  engine::Shader::SetGlobalVectorArray("_PBRLightsDir", {lightDirsV4.begin(), lightDirsV4.end()});
  engine::Shader::SetGlobalVectorArray("_PBRLightsColor", {lightColors.begin(), lightColors.end()});
  engine::Shader::SetGlobalFloatArray("_PBRLightsIntensity", {lightIntensitys.begin(), lightIntensitys.end()});
}

void LightConnectPBRShader::OnDisable() { engine::Shader::DisableKeyword("ADDLIGHT_ON"); }
void LightConnectPBRShader::OnDestroy() { engine::Shader::DisableKeyword("ADDLIGHT_ON"); }

}  // namespace KXW::Light
