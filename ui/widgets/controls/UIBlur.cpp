/*
 * Takes a picture of the current frame, blurs it and shows it on the object's image. Enabling
 * hides the image and the top objects and starts a coroutine; at the end of the frame that grabs
 * the picture, blurs it between two static textures, shows everything again and switches the 3D
 * camera off. The camera returns when the last instance listed in s_BlurList is disabled. SCNImage
 * takes its picture from UICapture instead.
 */
#include "ui/widgets/controls/UIBlur.h"

#include <cmath>

#include "engine/assets/Sprite.h"
#include "engine/math/Vector4.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "ui/widgets/UICapture.h"

using engine::Ref;

const std::shared_ptr<engine::Material>& UIBlur::material() {
  if (!m_blurMat) {
    std::shared_ptr<engine::Shader> shader = blurShader ? blurShader : engine::Shader::Find(kShaderName);
    m_blurMat = shader ? std::make_shared<engine::Material>(shader)
                       : std::make_shared<engine::Material>(kShaderName, kShaderName);
  }
  return m_blurMat;
}

// Divides by m_whRate, so OnEnable sets that first. With the defaults and a screen twice as wide
// as high, the size is 1280 / 4 = 320 by 1280 / 2 / 4 = 160.
void UIBlur::CreateTextures() {
  const int w = static_cast<int>(textureSize / downSample);
  const int h = static_cast<int>(std::ceil(textureSize / m_whRate / downSample));
  m_blurRt1 = engine::RenderTexture::Make(w, h, 0);
  m_blurRt2 = engine::RenderTexture::Make(w, h, 0);
}

void UIBlur::ShowTopObjects(bool show) {
  for (const auto& o : topShowObjs)
    if (o) o->SetActive(show);
}

void UIBlur::OnEnable() {
  if (m_whRate == 0)
    m_whRate = static_cast<float>(engine::Screen::Width()) / static_cast<float>(engine::Screen::Height());
  m_targetTex = Ref<engine::Image>(GetSceneObject()->GetComponent<engine::Image>());
  if (m_targetTex) m_targetTexColor = m_targetTex->color;
  m_doBlurEffect = true;
  // The top objects and the image are hidden before the frame is drawn, otherwise they would be in
  // the grabbed picture themselves.
  ShowTopObjects(false);
  if (!m_blurRt1) CreateTextures();
  if (m_targetTex) m_targetTex->SetEnabled(false);
  StartCoroutine(OnEndOfFrame());
}

void UIBlur::Start() { m_lastDownSample = downSample; }

void UIBlur::OnDisable() { Enable3DCamera(true); }

engine::Routine UIBlur::OnEndOfFrame() {
  co_yield engine::EndOfFrame();
  if (downSample != m_lastDownSample) {
    m_lastDownSample = downSample;
    if (m_blurRt1) m_blurRt1->Release();
    if (m_blurRt2) m_blurRt2->Release();
    CreateTextures();
    m_doBlurEffect = true;
  }
  if (m_doBlurEffect) DoBlurEffect();
}

void UIBlur::DoBlurEffect() {
  const std::shared_ptr<engine::Material>& mat = material();
  engine::CommandBuffer grab;
  grab.name = "UIBlur";
  grab.GetTemporaryRT(kGrabId, -1, -1, 0);
  const auto temporary = engine::RenderTargetIdentifier::Temporary(kGrabId);
  grab.Blit(engine::RenderTargetIdentifier::CurrentActive(), temporary);
  grab.Blit(temporary, engine::RenderTargetIdentifier(m_blurRt1), mat, kGrabPass);
  grab.ReleaseTemporaryRT(kGrabId);
  engine::Graphics::ExecuteCommandBuffer(grab);
  grab.Release();

  mat->SetVector("_Parameter", engine::Vector4(1, 0, 0, 0));
  // Each round goes from the first texture to the second and back, so the result ends in
  // m_blurRt1, the one the image shows.
  for (int i = 0; i < 2; ++i) {
    engine::Graphics::Blit(m_blurRt1, m_blurRt2, mat, kBlurPassA);
    engine::Graphics::Blit(m_blurRt2, m_blurRt1, mat, kBlurPassB);
  }

  if (engine::Image* image = m_targetTex.Get()) {
    image->SetEnabled(true);
    // An image on the shared UI material gets its own copy, so that other images keep theirs.
    if (!image->materialOverride()) image->SetMaterial(engine::Material::CopyOf(*engine::Graphic::defaultGraphicMaterial()));
    image->material()->SetRenderTexture("_MainTex", m_blurRt1);
    image->color = m_targetTexColor;
  }
  ShowTopObjects(true);
  // The camera goes off only after the grab, which needs the scene it draws.
  FindCurrent3DCamera();
  Enable3DCamera(false);
}

void UIBlur::FindCurrent3DCamera() {
  auto fits = [](const engine::Camera* c) { return c && !c->orthographic && c->GetSceneObject()->ActiveInHierarchy(); };
  m_current3DCamera = {};
  // A camera that another blur switched off is still the right one to hold, so that both blurs
  // share it.
  for (const auto& [blur, held] : s_BlurList)
    if (fits(held.Get())) {
      m_current3DCamera = held;
      return;
    }
  for (engine::Camera* camera : engine::Camera::AllCameras())
    if (fits(camera)) {
      m_current3DCamera = Ref<engine::Camera>(camera);
      return;
    }
}

void UIBlur::Enable3DCamera(bool enable) {
  const int id = GetInstanceID();
  if (enable) s_BlurList.erase(id);
  engine::Camera* camera = m_current3DCamera.Get();
  if (!camera) return;
  if (!enable) s_BlurList[id] = m_current3DCamera;
  // With two blurs on one camera, disabling the first leaves the other's entry and the camera
  // stays off; disabling the second empties the list and switches it on.
  camera->SetEnabled(s_BlurList.empty());
}

void UIBlur::RemapReferences(const engine::CloneMap& map) {
  // A cloned panel must hide and show its own copies, not the objects of its source.
  for (auto& o : topShowObjs) o = map.Map(o);
}

void UIBlur::ResetForTests() {
  m_blurRt1 = m_blurRt2 = nullptr;
  m_whRate = 0;
  s_BlurList.clear();
}

namespace KXW::UI {

void SCNImage::Start() {
  m_Image = Ref<engine::Image>(GetSceneObject()->GetComponent<engine::Image>());
  if (m_Image) m_Image->color = engine::Color(1, 1, 1, 1);
  m_Texture2D = UICapture::ScreenTexture();
  UICapture::Blur();
  if (m_Image && m_Texture2D) m_Image->sprite = engine::Sprite::FromTexture(m_Texture2D);
}

}  // namespace KXW::UI
