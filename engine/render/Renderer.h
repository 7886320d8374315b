#pragma once
// Renderers as data: enabled, the shared material and the renderer's own
// instance. Nothing draws.
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/math/Bounds.h"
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
  // Every material, the shared one first; setting them replaces the shared one too.
  std::vector<std::shared_ptr<Material>> SharedMaterials() const;
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

  // The world box of what it draws; an empty box at its position when it draws nothing.
  virtual Bounds WorldBounds() const;

  std::shared_ptr<Component> Clone() const override { return CloneAs<Renderer>(); }

 private:
  std::shared_ptr<Material> material_;
  std::vector<std::shared_ptr<Material>> moreMaterials_;
  bool own_ = false;
};

enum class ShadowCastingMode { Off = 0, On = 1 };

class Mesh;

// The mesh a mesh renderer on the same object draws.
class MeshFilter : public Component {
 public:
  static constexpr const char* kTypeName = "engine.MeshFilter";
  const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    own_ = false;
  }
  // Its own copy of the shared mesh, made at the first read; null without a mesh.
  std::shared_ptr<Mesh> GetMesh();
  void SetMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    own_ = mesh_ != nullptr;
  }
  std::shared_ptr<Component> Clone() const override { return CloneAs<MeshFilter>(); }

 private:
  std::shared_ptr<Mesh> mesh_;
  bool own_ = false;
};

class MeshRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.MeshRenderer";
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  // The mesh filter's bounds through the transform.
  Bounds WorldBounds() const override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<MeshRenderer>(); }
};

class SpriteRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.SpriteRenderer";
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();

  // The sprite's rect in units (pixels over pixels per unit), around its pivot, through the transform.
  Bounds WorldBounds() const override;

  std::shared_ptr<Component> Clone() const override { return CloneAs<SpriteRenderer>(); }
};

// Registers the camera and renderer types and their described fields.
void RegisterRenderTypes();

// Exports Camera, Screen and the renderers to scripts; once per process.
void ExportRenderTypes();

}  // namespace engine
