#pragma once
// Renderers as data: enabled, the shared material and the renderer's own
// instance. Nothing draws.
#include <memory>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Renderer : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Renderer";

  // What the renderer draws with; may be shared with other renderers.
  const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // The renderer's own material: the first read copies a shared one into an
  // instance named "<name> (Instance)"; null when there is none.
  std::shared_ptr<Material> GetMaterial();
  // Draws with m as its own material from now on.
  void SetMaterial(std::shared_ptr<Material> m);
  bool HasOwnMaterial() const { return own_; }

  std::shared_ptr<Component> Clone() const override { return CloneAs<Renderer>(); }

 private:
  std::shared_ptr<Material> material_;
  bool own_ = false;
};

class SpriteRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.SpriteRenderer";
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();

  std::shared_ptr<Component> Clone() const override { return CloneAs<SpriteRenderer>(); }
};

// Registers the camera and renderer types and their described fields.
void RegisterRenderTypes();

// Exports Camera, Screen and the renderers to scripts; once per process.
void ExportRenderTypes();

}  // namespace engine
