/*
 * Draws the outline from Outline settings and makes sure a profile holds such settings.
 * OutlineParmHelper works on the profile; the stack passes the settings to OutLineRenderer, which
 * copies them into a property sheet and draws with it. RegisterOutlineEffect ties settings and
 * renderer together, so it has to run before the effect is used.
 */
#include "scene/effects/Outline.h"

#include "engine/render/Shader.h"
#include "engine/scene/SceneObject.h"

void OutLineRenderer::Render(engine::PostProcessRenderContext& context, const engine::PostProcessEffectSettings& settings) {
  if (!sheet_) {
    // Without the shader nothing is drawn; the next frame tries again.
    if (!engine::Shader::Find(kShaderName) || !context.propertySheets) return;
    sheet_ = &context.propertySheets->Get(kShaderName);
  }
  // The cast relies on RegisterOutlineEffect pairing this renderer with Outline.
  const auto& o = static_cast<const Outline&>(settings);
  engine::Material& m = sheet_->Properties();
  m.SetColor("_EdgeColor", o.EdgeColor.value);
  m.SetFloat("_SampleDistance", o.SampleDistance.value);
  m.SetVector("_Sensitivity", engine::Vector4(o.NormalSensitivity.value, o.DepthSensitivity.value, 0, 0));
  if (context.camera) {
    m.SetFloat("_CameraNear", context.camera->nearClipPlane);
    m.SetFloat("_CameraFar", context.camera->farClipPlane);
  }
  m.SetFloat("_OutlineStart", 1.0f);
  m.SetFloat("_OutlineEnd", o.OutlineRangeEnd.value);
  // The sheet is kept across frames, so the keyword has to be switched off as well as on.
  if (o.FastMode.value) {
    sheet_->EnableKeyword("_FAST_MODE");
  } else {
    sheet_->DisableKeyword("_FAST_MODE");
  }
  context.BlitFullscreenTriangle(context.source, context.destination, *sheet_, 0);
}

void OutlineParmHelper::SetParm() {
  if (!Enabled()) return;
  auto* volume = GetComponent<engine::PostProcessVolume>();
  if (!volume || !volume->sharedProfile) return;
  engine::PostProcessProfile& profile = *volume->sharedProfile;
  Outline* o = nullptr;
  // Re-enabling the helper ends here too, so fields changed on it after the settings were added do
  // not reach the profile.
  if (profile.TryGetSettings(o)) {
    o->active = true;
    return;
  }
  o = profile.AddSettings<Outline>();
  o->active = true;
  o->EdgeColor.Override(EdgeColor);
  o->SampleDistance.Override(sampleDistance);
  o->DepthSensitivity.Override(depthSensitivity);
  o->NormalSensitivity.Override(normalSensitivity);
  o->OutlineRangeEnd.Override(outlineRangeEnd);
  o->FastMode.Override(fastMode);
}

engine::Routine OutlineParmHelper::StartSetParm() {
  // SetParm checks Enabled after the wait, so a component disabled in the meantime changes
  // nothing.
  co_yield engine::EndOfFrame();
  SetParm();
}

void RegisterOutlineEffect() { engine::PostProcessing::RegisterEffect<Outline, OutLineRenderer>(Outline::kTypeName); }
