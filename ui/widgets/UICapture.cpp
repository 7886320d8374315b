/*
 * Grabs the screen into a texture and makes a blurred copy of it, in two coroutines that wait for
 * the end of the frame. CaptureFrame fills the static s_Texture, which CaptureBlur reads as its
 * source before writing to the static m_Texture2D, so the grab has to come first. Neither routine
 * creates its texture; both skip their work when one is missing. The other entry points just run a
 * patch by name.
 */
#include "ui/widgets/UICapture.h"

#include "engine/assets/Resources.h"
#include "engine/math/Rect.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Log.h"

namespace KXW::UI {

using engine::patch::PatchRegistry;

// The strings are the keys a patch is looked up by, so they must stay the same even if a method is
// renamed.
void UICapture::Init() { PatchRegistry::Run("KXW.UI.UICapture.Init"); }
void UICapture::Capture() { PatchRegistry::Run("KXW.UI.UICapture.Capture"); }
void UICapture::Blur() { PatchRegistry::Run("KXW.UI.UICapture.Blur"); }
void UICapture::Start() { PatchRegistry::Run("KXW.UI.UICapture.Start"); }

std::shared_ptr<engine::Texture2D> UICapture::NewTexture2D() {
  PatchRegistry::Run("KXW.UI.UICapture.NewTexture2D");
  return nullptr;
}

// Replaces m_Texture2D on every call, also with null when there is no instance or its factory
// returns nothing. CaptureBlur then ends without blurring.
std::shared_ptr<engine::Texture2D> UICapture::ScreenTexture() {
  UICapture* instance = Instance();
  m_Texture2D = instance ? instance->NewTexture2D() : nullptr;
  return m_Texture2D;
}

// The pointer shares ownership with the loaded resource through shared_from_this, so the material
// lives as long as this component holds it. A failed load leaves CurMaterial null, and the next
// call tries again.
const std::shared_ptr<engine::Material>& UICapture::material() {
  if (!CurMaterial)
    if (auto* m = engine::Resources::Load<engine::Material>(kMaterialName))
      CurMaterial = std::static_pointer_cast<engine::Material>(m->shared_from_this());
  return CurMaterial;
}

engine::Routine UICapture::CaptureFrame() {
  co_yield engine::EndOfFrame();
  // Tested after the wait, since the static may have changed while the routine was suspended.
  if (s_Texture) {
    s_Texture->ReadPixels(engine::Rect(0, 0, static_cast<float>(engine::Screen::Width()),
                                       static_cast<float>(engine::Screen::Height())),
                          0, 0, false);
    s_Texture->Apply();
  }
  CurCoroutine = nullptr;
}

engine::Routine UICapture::CaptureBlur() {
  co_yield engine::EndOfFrame();
  const std::shared_ptr<engine::Material>& mat = material();
  if (!s_Texture || !m_Texture2D || !mat) co_return;
  const int n = DownSampleNum;
  // Scripts set it; a shift outside 0 to 30 has no meaning for an int.
  if (n < 0 || n > 30) {
    engine::Log::Error("UICapture.DownSampleNum is " + std::to_string(n) + ", it must lie in 0 to 30; no blur");
    co_return;
  }
  // With DownSampleNum 2, f is 0.25 and a 1280 by 720 grab is blurred at 320 by 180.
  const float f = 1.0f / static_cast<float>(1 << n);
  const int w = s_Texture->Width() >> n, h = s_Texture->Height() >> n;
  mat->SetFloat("_DownSampleValue", BlurSpreadSize * f);
  auto a = engine::RenderTexture::GetTemporary(w, h, 0);
  auto b = engine::RenderTexture::GetTemporary(w, h, 0);
  if (!a || !b) {
    // The early return skips the releases at the end, so a target that was obtained must go back
    // to the pool here.
    if (a) engine::RenderTexture::ReleaseTemporary(a);
    if (b) engine::RenderTexture::ReleaseTemporary(b);
    co_return;
  }
  a->filterMode = b->filterMode = engine::FilterMode::Bilinear;
  engine::Graphics::Blit(s_Texture, a, mat, 0);
  // The pooled target is read here and then handed back: the target active
  // before comes back too, so later reads do not see a released texture.
  const std::shared_ptr<engine::RenderTexture> before = engine::RenderTexture::Active();
  // Each round blurs a into b with pass 1 and back into a with pass 2, so the result always ends
  // up in a. The sample offset grows by one per round: with f 0.25 and BlurSpreadSize 4 it is 1,
  // 2, 3 and so on. a is made active because ReadPixels reads from the active target.
  for (int i = 0; i < BlurIterations; ++i) {
    mat->SetFloat("_DownSampleValue", f * BlurSpreadSize + static_cast<float>(i));
    engine::Graphics::Blit(a, b, mat, 1);
    engine::Graphics::Blit(b, a, mat, 2);
    engine::RenderTexture::SetActive(a);
  }
  m_Texture2D->ReadPixels(
      engine::Rect(0, 0, static_cast<float>(m_Texture2D->Width()), static_cast<float>(m_Texture2D->Height())), 0, 0);
  m_Texture2D->Apply();
  engine::RenderTexture::SetActive(before);
  engine::RenderTexture::ReleaseTemporary(b);
  engine::RenderTexture::ReleaseTemporary(a);
}

// These members are static and would otherwise carry over from one test to the next.
void UICapture::ResetForTests() {
  CleanInstance();
  CurCoroutine = nullptr;
  Enabled = true;
  m_Texture2D = s_Texture = nullptr;
}

}  // namespace KXW::UI
