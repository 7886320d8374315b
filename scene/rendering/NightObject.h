#pragma once
// Objects that light up at night: each registers with the lighting manager
// when enabled and switches after its own random delay (at once while it is
// inactive or disabled).
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/runtime/Routine.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Light {

class NightObject : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Light.NightObject";

  // Upper bound of the switching delay in seconds; a negative one becomes 1.
  float m_LightOnRandomTime = 1.0f;

  void EnableLight(bool enable);

  virtual engine::Routine DoEnableLight(bool enable, float delay);
  virtual void DoEnableLightImmediately(bool enable) { (void)enable; }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<NightObject>(); }

 protected:
  void OnEnable() override;
  // Waits the delay, then switches.
  engine::Routine SwitchAfter(bool enable, float delay);

 private:
  std::shared_ptr<engine::RoutineHandle> pending_;
};

class NightMesh : public NightObject {
 public:
  static constexpr const char* kTypeName = "KXW.Light.NightMesh";
  engine::Ref<engine::MeshRenderer> mMeshRenderer;

  engine::Routine DoEnableLight(bool enable, float delay) override { return SwitchAfter(enable, delay); }
  void DoEnableLightImmediately(bool enable) override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<NightMesh>(); }

 protected:
  void Awake() override;
};

class NightSprite : public NightObject {
 public:
  static constexpr const char* kTypeName = "KXW.Light.NightSprite";
  engine::Ref<engine::SpriteRenderer> mSpriteRender;

  engine::Routine DoEnableLight(bool enable, float delay) override { return SwitchAfter(enable, delay); }
  void DoEnableLightImmediately(bool enable) override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<NightSprite>(); }

 protected:
  void Awake() override;
};

class NightParticle : public NightObject {
 public:
  static constexpr const char* kTypeName = "KXW.Light.NightParticle";
  // An object template; anything else creates nothing.
  std::shared_ptr<engine::Object> m_ParticleAsset;
  engine::Ref<engine::SceneObject> mParticleObj;

  engine::Routine DoEnableLight(bool enable, float delay) override { return SwitchAfter(enable, delay); }
  void DoEnableLightImmediately(bool enable) override;
  void DestroyParticle();
  void StopParticle();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<NightParticle>(); }
};

}  // namespace KXW::Light
