#include "engine/render/Renderer.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/render/Camera.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  own_ = false;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
  if (!own_ && material_) {
    auto copy = std::make_shared<Material>(*material_);
    copy->SetName(material_->Name() + " (Instance)");
    material_ = std::move(copy);
    own_ = true;
  }
  return material_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  own_ = material_ != nullptr;
}

void RegisterRenderTypes() {
  prefab::ComponentType<Camera>(Camera::kTypeName)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("rect", &Camera::rect)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor);
  prefab::ComponentType<Renderer> renderer(Renderer::kTypeName);
  prefab::ComponentType<SpriteRenderer>(SpriteRenderer::kTypeName).Field("color", &SpriteRenderer::color);
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kRenderTypesHook(StartupPhase::BeforeFirstScene, "RenderTypes", [] { RegisterRenderTypes(); });

}  // namespace engine
