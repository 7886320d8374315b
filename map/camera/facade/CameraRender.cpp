/*
 * Links two cameras through one temporary texture at start and undoes the links on destruction.
 * All checks run before the texture is taken, so a refused start leaves both cameras as they were.
 * The texture pointer doubles as the sign that the setup happened.
 */
#include "map/camera/facade/CameraRender.h"

#include "core/log/D.h"
#include "engine/render/Shader.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/CameraAutoHide.h"

void CameraRender::Start() {
  m_MainCamera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
  const auto [w, h] = Resolution ? Resolution() : std::pair<int, int>(0, 0);
  if (!m_Camera || !m_MainCamera) {
    D::Error("CameraRender on {0}: no {1} camera", Name(), std::string(m_Camera ? "main" : "background"));
    return;
  }
  if (w < 1 || h < 1) {
    D::Error("CameraRender on {0}: no background at a resolution of {1}x{2}", Name(), w, h);
    return;
  }
  m_RenderTexture = engine::RenderTexture::GetTemporary(w, h, 0, engine::RenderTextureFormat::ARGB32);
  if (!m_RenderTexture) return;
  m_Camera->targetTexture = m_RenderTexture;
  m_CommandBuffer = std::make_shared<engine::CommandBuffer>();
  m_CommandBuffer->name = kBufferName;
  m_CommandBuffer->AddBlit(m_RenderTexture, engine::RenderTargetIdentifier::CameraTarget());
  m_MainCamera->AddCommandBuffer(kStage, m_CommandBuffer);
  engine::Shader::DisableKeyword(kShadowKeyword);
  // A background camera that switches itself off while still must render at least once into the
  // new texture, or there would be no picture to blit.
  if (auto* hide = m_Camera->GetComponent<CameraAutoHide>()) hide->EnableFrame = 1;
}

void CameraRender::OnDestroy() {
  // Empty when the start stopped early, so there is nothing to undo.
  if (!m_RenderTexture) return;
  if (m_MainCamera) m_MainCamera->RemoveCommandBuffer(kStage, m_CommandBuffer);
  if (m_Camera) m_Camera->targetTexture = nullptr;
  engine::RenderTexture::ReleaseTemporary(m_RenderTexture);
  m_RenderTexture = nullptr;
}
