/*
 * Switches renderers and particle effects on or off when night changes. EnableLight picks the
 * path: an inactive or disabled object switches within the call, while others draw a random delay
 * and run a routine that ends in the same DoEnableLightImmediately.
 */
#include "scene/rendering/NightObject.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/math/Random.h"
#include "scene/rendering/LightingMgr.h"

namespace KXW::Light {

void NightObject::OnEnable() {
  LightingMgr& mgr = LightingMgr::GetInstance();
  mgr.RegisterNightObject(this);
  // An object enabled after nightfall has missed the manager's switch, so it asks for its own.
  if (mgr.IsNight()) EnableLight(true);
}

void NightObject::EnableLight(bool enable) {
  if (!IsActiveAndEnabled()) {
    DoEnableLightImmediately(enable);
    return;
  }
  if (m_LightOnRandomTime < 0.0f) m_LightOnRandomTime = 1.0f;
  const float delay = engine::Random::Shared().Range(0.0f, m_LightOnRandomTime);
  // The last request wins: a switch still waiting would apply its older value later.
  if (pending_) StopCoroutine(pending_);
  // DoEnableLight is virtual: the derived kinds return SwitchAfter here.
  pending_ = StartCoroutine(DoEnableLight(enable, delay));
}

engine::Routine NightObject::DoEnableLight(bool, float) { co_yield engine::NextFrame(); }

engine::Routine NightObject::SwitchAfter(bool enable, float delay) {
  co_yield engine::Seconds(delay);
  DoEnableLightImmediately(enable);
}

void NightMesh::Awake() {
  mMeshRenderer = engine::Ref<engine::MeshRenderer>(GetComponent<engine::MeshRenderer>());
  // Off until night: the manager calls EnableLight only when the state is set.
  if (engine::MeshRenderer* r = mMeshRenderer.Get()) r->SetEnabled(false);
}

void NightMesh::DoEnableLightImmediately(bool enable) {
  if (engine::MeshRenderer* r = mMeshRenderer.Get()) r->SetEnabled(enable);
}

void NightSprite::Awake() { mSpriteRender = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>()); }

void NightSprite::DoEnableLightImmediately(bool enable) {
  if (engine::SpriteRenderer* r = mSpriteRender.Get()) r->SetEnabled(enable);
}

void NightParticle::DoEnableLightImmediately(bool enable) {
  if (!enable) {
    DestroyParticle();
    return;
  }
  // A second switch on keeps the running instance instead of stacking another.
  if (mParticleObj || !m_ParticleAsset) return;
  auto* templ = dynamic_cast<engine::SceneObject*>(m_ParticleAsset.get());
  if (!templ) return;
  engine::SceneObject* o = engine::SceneObject::Instantiate(templ);
  if (!o) return;
  engine::Transform* own = GetSceneObject()->GetTransform();
  o->GetTransform()->SetParent(own, false);
  // Set after parenting, so the instance sits at its owner whatever offset the template had.
  o->GetTransform()->SetPosition(own->Position());
  mParticleObj = engine::Ref<engine::SceneObject>(o);
  if (auto* ps = o->GetComponent<engine::ParticleSystem>()) ps->Play();
}

void NightParticle::DestroyParticle() {
  if (engine::SceneObject* o = mParticleObj.Get()) engine::Object::Destroy(o);
  // Cleared at once, so the next switch on creates a new instance.
  mParticleObj = {};
}

void NightParticle::StopParticle() {
  if (engine::SceneObject* o = mParticleObj.Get())
    if (auto* ps = o->GetComponent<engine::ParticleSystem>()) ps->Stop();
}

}  // namespace KXW::Light
