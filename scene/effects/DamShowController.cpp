/*
 * Holds the engine's time scale, writes a damage number into material values and draws a rectangle
 * as four line segments; the three classes share no state. In DamShowController, Init finds the
 * particle system and its material and reads the two counts by which SetValue later divides the
 * particle size. RectView keeps its own hold on the mesh it gives to the scene object, so DrawRect
 * still works after Destroy.
 */
#include "scene/effects/DamShowController.h"

#include <cmath>
#include <limits>

#include "core/log/D.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Time.h"

// Replaces whatever timeScale held before, so a different scale has to be written after Start has
// run.
void ChangeTimeScale::Start() { timeScale = engine::Time::TimeScale(); }

void ChangeTimeScale::Update() { engine::Time::SetTimeScale(timeScale); }

// Leaves mInitFlag as it is: while the flag is false, SetValue looks the components up again on
// each call, so one added later is found.
void DamShowController::Init() {
  auto* ps = GetComponent<engine::ParticleSystem>();
  if (!ps) return;
  mParticle = engine::Ref<engine::ParticleSystem>(ps);
  auto* r = GetComponent<engine::ParticleSystemRenderer>();
  mParticleMt = r ? r->GetMaterial() : nullptr;
  if (!mParticleMt) return;
  mXNumCnt = mParticleMt->GetFloat("_x_cnt");
  mYNumCnt = mParticleMt->GetFloat("_y_cnt");
}

void DamShowController::SetValue(float damageValue, float r, float g, float b, float x_size, float y_size,
                                 float z_size) {
  if (!mInitFlag) Init();
  if (!mParticleMt) {
    D::Error("DamShowController: material is null.");
    return;
  }
  float v = std::fabs(damageValue);
  const bool small = v < 1.0f;
  if (small) v *= 100.0f;
  // Rounds up, so -123.2 shows as 124, and 0.001, times 100, as 1 rather than 0.
  const float up = std::ceil(v);
  // A value the digits cannot show changes nothing.
  if (!std::isfinite(up) || up > static_cast<float>(std::numeric_limits<int>::max())) {
    D::Error("DamShowController: cannot show the value {0}.", damageValue);
    return;
  }
  if (small) mParticleMt->SetFloat("_v1", 10.0f);
  const std::string digits = std::to_string(static_cast<int>(up));
  const int len = static_cast<int>(digits.size()) + (small ? 1 : 0);
  mParticleMt->SetInt("_Len", len);
  // Counts down from the leading digit: 0.5 gives "50" and len 3, so 5 goes to _v3 and 0 to _v2,
  // while _v1 keeps the 10. Slots above len keep older digits.
  int slot = len;
  for (char c : digits) {
    std::string name = "_v";
    name += std::to_string(slot--);
    mParticleMt->SetFloat(name, static_cast<float>(c - '0'));
  }
  mParticleMt->SetColor("_Color", engine::Color(r, g, b, 1.0f));
  if (engine::ParticleSystem* ps = mParticle.Get()) {
    ps->startSize3D = true;
    // The width grows with the slots in use: 3 of them with mXNumCnt 4 and x_size 2 give 1.5.
    ps->startSizeXYZMultiplier = engine::Vector3(static_cast<float>(len) / mXNumCnt * x_size, y_size / mYNumCnt, z_size);
  }
}

RectView::RectView(const std::string& name) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  sceneObject_ = engine::Ref<engine::SceneObject>(o);
  auto* f = o->AddComponent<engine::MeshFilter>();
  mesh_ = std::make_shared<engine::Mesh>();
  f->SetSharedMesh(mesh_);
  filter_ = engine::Ref<engine::MeshFilter>(f);
  auto* r = o->AddComponent<engine::MeshRenderer>();
  renderer_ = engine::Ref<engine::MeshRenderer>(r);
  r->SetSharedMaterial(std::make_shared<engine::Material>(name, "Unlit/Color"));
}

bool RectView::active() const {
  engine::SceneObject* o = sceneObject_.Get();
  return o && o->ActiveSelf();
}

void RectView::set_active(bool on) {
  if (engine::SceneObject* o = sceneObject_.Get()) o->SetActive(on);
}

std::shared_ptr<engine::Material> RectView::material() const {
  engine::MeshRenderer* r = renderer_.Get();
  return r ? r->SharedMaterial() : nullptr;
}

void RectView::set_material(std::shared_ptr<engine::Material> m) {
  if (engine::MeshRenderer* r = renderer_.Get()) r->SetSharedMaterial(std::move(m));
}

void RectView::DrawRect(const engine::Vector3& position, float width, float height) {
  if (!mesh_) return;
  const engine::Vector3& p = position;
  mesh_->Clear();
  mesh_->SetVertices({p, p + engine::Vector3(width, 0, 0), p + engine::Vector3(0, 0, -height),
                      p + engine::Vector3(width, 0, -height)});
  // Pairs of corners walk round the outline: 0-1 along x, 1-3 along z, 3-2 back, 2-0 closing it.
  mesh_->SetIndices({0, 1, 1, 3, 3, 2, 2, 0}, engine::MeshTopology::Lines);
}

// Dropping the reference makes a second call do nothing. RectView declares no destructor, so its
// owner has to call this to remove the object.
void RectView::Destroy() {
  if (engine::SceneObject* o = sceneObject_.Get()) engine::Object::Destroy(o);
  sceneObject_ = {};
}
