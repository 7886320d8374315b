#pragma once
// Draws a background camera's picture behind the main camera: the background
// renders into a screen-sized temporary texture that a command buffer blits
// onto the main camera's target before its opaque geometry.
#include <memory>
#include <utility>

#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class CameraRender : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "CameraRender";
  static constexpr const char* kBufferName = "Background";
  static constexpr const char* kShadowKeyword = "MAP_ENABLE_SHADOW";
  static constexpr engine::CameraEvent kStage = engine::CameraEvent::BeforeForwardOpaque;

  // The rendering resolution (width, height), set by the scene's quality
  // manager, which installs this at start-up; without it there is no background.
  static inline std::pair<int, int> (*Resolution)() = nullptr;

  // The background camera, set in the editor.
  engine::Ref<engine::Camera> m_Camera;

  void Start() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CameraRender>(); }
  void RemapReferences(const engine::CloneMap& map) override { m_Camera = map.Map(m_Camera); }

  const std::shared_ptr<engine::RenderTexture>& RenderTexture() const { return m_RenderTexture; }
  const std::shared_ptr<engine::CommandBuffer>& CommandBuffer() const { return m_CommandBuffer; }

 private:
  engine::Ref<engine::Camera> m_MainCamera;
  std::shared_ptr<engine::RenderTexture> m_RenderTexture;
  std::shared_ptr<engine::CommandBuffer> m_CommandBuffer;
};
