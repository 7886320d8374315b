#pragma once
// Small presentation helpers: a component that holds the engine's time scale
// at its own value, a damage number drawn by a particle effect whose material
// reads the digits from shader values, and a rectangle outline drawn with lines.
#include <memory>
#include <string>

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/Material.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class ChangeTimeScale : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ChangeTimeScale";
  float timeScale = 1.0f;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ChangeTimeScale>(); }

 protected:
  void Start() override;
  void Update() override;
};

// The digits go to the material's "_v1" (the last place) … "_vN" and their
// count to "_Len"; a value below 1 is shown times 100 with the symbol 10 in
// the last place.
class DamShowController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DamShowController";

  engine::Ref<engine::ParticleSystem> mParticle;
  std::shared_ptr<engine::Material> mParticleMt;
  float mXNumCnt = 0.0f;
  float mYNumCnt = 0.0f;
  // Set by the scene: start-up and SetValue then skip Init.
  bool mInitFlag = false;

  void Init();
  void SetValue(float damageValue, float r, float g, float b, float size) {
    SetValue(damageValue, r, g, b, size, size, size);
  }
  void SetValue(float damageValue, float r, float g, float b, float x_size, float y_size, float z_size);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DamShowController>(); }

 protected:
  void Start() override {
    if (!mInitFlag) Init();
  }
};

// A plain object owning a scene object that draws a rectangle outline.
class RectView {
 public:
  explicit RectView(const std::string& name);
  RectView(const RectView&) = delete;
  RectView& operator=(const RectView&) = delete;

  engine::SceneObject* sceneObject() const { return sceneObject_.Get(); }
  bool active() const;
  void set_active(bool on);
  std::shared_ptr<engine::Material> material() const;
  void set_material(std::shared_ptr<engine::Material> m);
  // Replaces the rectangle: the corner at position, toward +x and -z, in the object's space.
  void DrawRect(const engine::Vector3& position, float width, float height);
  void Destroy();

  const engine::Mesh* GetMesh() const { return mesh_.get(); }

 private:
  engine::Ref<engine::SceneObject> sceneObject_;
  engine::Ref<engine::MeshFilter> filter_;
  engine::Ref<engine::MeshRenderer> renderer_;
  std::shared_ptr<engine::Mesh> mesh_;
};
