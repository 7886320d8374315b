#pragma once
// Helpers that effect and UI assets carry: show or hide an effect made of
// particle systems, objects, behaviour trees and trails; fade a list of effect
// material colours by one factor; clip the effects inside a UI scroll view to
// its rectangle ("_Area", through each shader's "_Clip" variant).
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/Material.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/prefab/ComponentType.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

class ParticleActive : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ParticleActive";
  std::vector<engine::Ref<engine::ParticleSystem>> particleList;
  std::vector<engine::Ref<engine::SceneObject>> sceneObjectList;
  std::vector<engine::Ref<engine::bt::BehaviorTree>> condObjList;
  std::vector<engine::Ref<engine::TrailRenderer>> trailRendererList;

  // Plays, shows, sets "condState" 2 and clears the trails.
  void Show();
  // Stops, hides and sets "condState" 1.
  void Hide();

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ParticleActive>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};

struct ItemData {
  std::shared_ptr<engine::Material> Mat;
  std::string ColorName;
  // Above 0: the full-strength alpha, in place of the material's own.
  float RawAlpha = -1.0f;
  engine::Color OriginalColor;
  int PropertyId = 0;
};

// The listed materials are changed in place: every user of one fades with it.
class ParticleAlpha : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ParticleAlpha";
  std::vector<ItemData> Materials;

  void SetAlpha(float alpha);
  float Alpha() const { return _alpha; }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ParticleAlpha>(); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  float _alpha = 1.0f;
  bool _dirty = false;
};

class ParticleClip : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ParticleClip";
  static constexpr const char* kClipSuffix = "_Clip";
  engine::Ref<engine::Transform> Canvas;
  engine::Ref<engine::RectTransform> ScrollRect;
  std::vector<std::shared_ptr<engine::Material>> m_materialList;
  float mCanvasScale = 1.0f;

  void SetArea();
  // The view's world left, bottom, right and top around position.
  engine::Vector4 CalculateArea(const engine::Vector3& position);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ParticleClip>(); }

 protected:
  void Start() override;

 private:
  void Take(engine::Renderer* r);
};

namespace engine::prefab {
// {"Mat": {"asset": "Assets/Fx/glow.mat"}, "ColorName": "_TintColor", "RawAlpha": 0.4}
template <>
struct FieldCodec<ItemData> {
  static void Read(const Json& j, ItemData& out, const ReferenceMap& refs);
  static Json Write(const ItemData& v, const ReferenceMap& refs);
};
}  // namespace engine::prefab
