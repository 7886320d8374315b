#pragma once
// Renderers as data: enabled, materials per slot (shared, or the renderer's
// own instance), property blocks, sorting, shadows, world bounds and
// visibility. Nothing draws.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Camera;

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// Behaviours on a renderer's object that want to hear when it comes into or
// out of any camera's view derive from VisibilityBehaviour, which answers
// AsVisibilityReceiver (renderers ask on every enable, so no cross-cast).
class VisibilityReceiver {
 public:
  virtual ~VisibilityReceiver() = default;
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}

 private:
  friend class VisibilityBehaviour;
  VisibilityReceiver() = default;
  VisibilityReceiver(const VisibilityReceiver&) = default;
};

class VisibilityBehaviour : public Behaviour, public VisibilityReceiver {
 public:
  VisibilityBehaviour() = default;
  VisibilityReceiver* AsVisibilityReceiver() final { return this; }

 protected:
  VisibilityBehaviour(const VisibilityBehaviour& other) : Behaviour(other), VisibilityReceiver(other) {}
};

// Values a renderer draws with on top of its materials, leaving them alone.
class MaterialPropertyBlock {
 public:
  void SetFloat(std::string_view name, float v) { Set(name, v); }
  void SetColor(std::string_view name, Color v) { Set(name, v); }
  void SetVector(std::string_view name, Vector4 v) { Set(name, v); }
  void SetTexture(std::string_view name, std::shared_ptr<Texture2D> t) { Set(name, std::move(t)); }
  float GetFloat(std::string_view name) const { return Get<float>(name); }
  Color GetColor(std::string_view name) const { return Get<Color>(name); }
  Vector4 GetVector(std::string_view name) const { return Get<Vector4>(name); }
  std::shared_ptr<Texture2D> GetTexture(std::string_view name) const { return Get<std::shared_ptr<Texture2D>>(name); }
  bool HasProperty(std::string_view name) const { return Find(name) != nullptr; }
  bool IsEmpty() const { return values_.empty(); }
  void Clear() { values_.clear(); }

 private:
  const Material::Property* Find(std::string_view name) const {
    for (const auto& p : values_)
      if (p.name == name) return &p;
    return nullptr;
  }
  void Set(std::string_view name, Material::Value v) {
    for (auto& p : values_)
      if (p.name == name) {
        p.value = std::move(v);
        return;
      }
    values_.push_back({std::string(name), std::move(v)});
  }
  template <class T>
  T Get(std::string_view name) const {
    const Material::Property* p = Find(name);
    if (const T* v = p ? std::get_if<T>(&p->value) : nullptr) return *v;
    return T{};
  }
  std::vector<Material::Property> values_;
};

// The project's sorting layers, by name and id; an unknown name is id 0 ("Default").
class SortingLayers {
 public:
  static int NameToID(std::string_view name);
  static std::string IDToName(int id);
};

class Renderer : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Renderer";
  ~Renderer() override;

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
  // Every slot's own instance, each made from its shared material at the first read.
  std::vector<std::shared_ptr<Material>> GetMaterials();
  // Every slot as the renderer's own material from now on.
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  bool HasPropertyBlock() const { return !block_.IsEmpty(); }

  std::string SortingLayerName() const { return SortingLayers::IDToName(sortingLayerID); }
  void SetSortingLayerName(std::string_view name) { sortingLayerID = SortingLayers::NameToID(name); }
  int sortingLayerID = 0;
  int sortingOrder = 0;
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  // The world box of what it draws; an empty box at its position when it draws nothing.
  virtual Bounds WorldBounds() const;

  // Whether a camera that rendered in the last render phase saw it. Reading
  // it makes the engine track this renderer from then on.
  bool IsVisible();
  // Renderers enabled on an object with a VisibilityReceiver are tracked;
  // a receiver added after its renderer was enabled asks for it here.
  void TrackVisibility() { Track(); }
  bool IsVisibilityTracked() const { return tracked_; }

  // After the frame's render phase: the tracked renderers' visibility in the
  // cameras that rendered since the last pass; changes call the receivers.
  static void UpdateVisibility(const std::vector<Camera*>& cameras);
  // World-bounds tests done for visibility since the last reset.
  static long VisibilityTests();
  static void ResetForTests();

  std::shared_ptr<Component> Clone() const override { return CloneAs<Renderer>(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // The box around the eight corners of a local box, moved into the world.
  static Bounds ToWorld(const Transform& t, const Bounds& local);

 private:
  void Track();
  void SetVisible(bool visible);

  std::shared_ptr<Material> material_;
  // The slots after the first, each with whether it holds the renderer's own instance.
  struct Slot {
    std::shared_ptr<Material> material;
    bool own = false;
  };
  std::vector<Slot> more_;
  bool own_ = false;
  MaterialPropertyBlock block_;
  bool tracked_ = false;
  bool visible_ = false;
};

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
  // The mesh filter's bounds through the transform.
  Bounds WorldBounds() const override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<MeshRenderer>(); }
};

// A renderer of a mesh bent by bones; headless, its shared mesh through the transform.
class SkinnedMeshRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.SkinnedMeshRenderer";
  std::shared_ptr<Mesh> sharedMesh;
  Bounds WorldBounds() const override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<SkinnedMeshRenderer>(); }
};

class SpriteRenderer : public Renderer {
 public:
  static constexpr const char* kTypeName = "engine.SpriteRenderer";
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  float Alpha() const { return color.a; }
  void SetAlpha(float a) { color.a = a; }

  // The sprite's rect in units (pixels over pixels per unit), around its pivot, through the transform.
  Bounds WorldBounds() const override;

  std::shared_ptr<Component> Clone() const override { return CloneAs<SpriteRenderer>(); }
};

// Registers the camera and renderer types and their described fields.
void RegisterRenderTypes();

}  // namespace engine
