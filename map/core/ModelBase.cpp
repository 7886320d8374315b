/*
 * Carries the lifecycle of pooled models: a static Require takes an instance from its kind's pool,
 * Init overwrites its state, and Release runs OnDestroy before putting the instance back.
 * OnDestroy must come first, because an idle instance should hold no scene object.
 * ModelPlaceholder answers placement queries from its own fields, while ReusableModel borrows a
 * scene object and reads placement from that object's transform. The scene object pool belongs to
 * the current map and is looked up afresh both when borrowing and when giving back.
 */
#include "map/core/ModelBase.h"

#include "core/log/D.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/Transform.h"
#include "map/core/Map.h"
#include "map/core/MapView.h"
#include "map/core/ModelTemplate.h"
#include "map/core/SceneObjectPool.h"
#include "map/core/Utils.h"

namespace {
constexpr int kModelPoolCapacity = 1000;

// Position, rotation and scale have no sensible fallback, so a missing scene object throws here,
// whereas active(), SetActive() and transform() tolerate one.
engine::Transform& TransformOf(const engine::Ref<engine::SceneObject>& o) {
  engine::SceneObject* s = o.Get();
  if (!s) throw engine::NullReferenceError("the model has no scene object");
  return *s->GetTransform();
}
}  // namespace

void ModelBase::OnDestroy() {
  if (engine::SceneObject* o = mSceneObject.Get()) KXW::Map::Utils::DestroySceneObject(o);
  // Dropping the reference makes a repeated call harmless: the second one finds null and destroys
  // nothing.
  mSceneObject = nullptr;
}

engine::Vector3 ModelBase::position() const { return TransformOf(mSceneObject).Position(); }
engine::Quaternion ModelBase::rotation() const { return TransformOf(mSceneObject).Rotation(); }
engine::Vector3 ModelBase::scaling() const { return TransformOf(mSceneObject).LocalScale(); }

bool ModelBase::active() const {
  engine::SceneObject* o = mSceneObject.Get();
  return o && o->ActiveSelf();
}

void ModelBase::SetActive(bool active) {
  if (engine::SceneObject* o = mSceneObject.Get()) o->SetActive(active);
}

engine::Transform* ModelBase::transform() const {
  engine::SceneObject* o = mSceneObject.Get();
  return o ? o->GetTransform() : nullptr;
}

void ModelBase::SetSceneObjectLayer(int32_t layer) {
  engine::SceneObject* o = mSceneObject.Get();
  // Zero means that no layer was asked for, so this method cannot move an object to layer 0.
  // Comparing first saves the recursive call when the object is on the layer already.
  if (layer != 0 && o && o->Layer() != layer) KXW::Map::Utils::SetLayerRecursively(o, layer);
}

KXW::Map::ObjectPool<ModelPlaceholder>& ModelPlaceholder::Pool() {
  // Built on first use and never deleted, so the pool still exists for a model released while
  // other statics are being torn down at exit.
  static auto* pool = new KXW::Map::ObjectPool<ModelPlaceholder>(
      kModelPoolCapacity, [] { return std::make_shared<ModelPlaceholder>(); });
  return *pool;
}

std::shared_ptr<ModelPlaceholder> ModelPlaceholder::Require(const engine::Vector3& position,
                                                            const engine::Vector3& scale,
                                                            const engine::Quaternion& rotation) {
  auto m = Pool().Require();
  // A recycled instance still carries its previous placement; Init replaces the three fields, so
  // nothing of it survives.
  m->Init(position, scale, rotation);
  return m;
}

void ModelPlaceholder::Init(const engine::Vector3& position, const engine::Vector3& scale,
                            const engine::Quaternion& rotation) {
  mPosition = position;
  mScaling = scale;
  mRotation = rotation;
}

void ModelPlaceholder::ReleaseToPool(const std::shared_ptr<ModelPlaceholder>& model) {
  model->OnDestroy();
  Pool().Release(model);
}

// shared_from_this yields a ModelBase pointer, hence the cast. The model must already be owned by
// a shared_ptr, as those from Require are.
void ModelPlaceholder::Release() { ReleaseToPool(std::static_pointer_cast<ModelPlaceholder>(shared_from_this())); }

KXW::Map::ObjectPool<ReusableModel>& ReusableModel::Pool() {
  static auto* pool =
      new KXW::Map::ObjectPool<ReusableModel>(kModelPoolCapacity, [] { return std::make_shared<ReusableModel>(); });
  return *pool;
}

std::shared_ptr<ReusableModel> ReusableModel::Require(int32_t modelTemplateID, int32_t lod,
                                                      const engine::Vector3& position, const engine::Vector3& scale,
                                                      const engine::Quaternion& rotation) {
  auto* temp = KXW::Map::ModelTemplate::Find(modelTemplateID);
  auto m = Pool().Require();
  if (!temp) {
    // The template and the reusable pool are the current map's; without them the model holds nothing.
    D::Error("ReusableModel.Require: no model template {0} on the current map", modelTemplateID);
    // A recycled instance may still carry its last path. The caller gets a model rather than null,
    // with an empty path and no scene object: active() is false on it and position() throws.
    m->mAssetPath.clear();
    m->mSceneObject = nullptr;
    return m;
  }
  m->Init(temp->GetLODAssetPath(lod), lod, position, scale, rotation);
  return m;
}

void ReusableModel::Init(const std::string& assetPath, int32_t lod, const engine::Vector3& position,
                         const engine::Vector3& scale, const engine::Quaternion& rotation) {
  (void)lod;
  // Kept because OnDestroy hands the scene object back under this same path; it must not change
  // while the object is borrowed.
  mAssetPath = assetPath;
  SceneObjectPool* pool = MapView::CurrentReusablePool();
  // With no current pool the model keeps its path but has no scene object.
  mSceneObject = pool ? pool->Require(assetPath, position, scale, rotation) : nullptr;
  KXW::Map::Utils::HideSceneObject(mSceneObject.Get());
}

void ReusableModel::OnDestroy() {
  // Back to the current map's reusable pool, not destroyed.
  engine::SceneObject* o = mSceneObject.Get();
  SceneObjectPool* pool = MapView::CurrentReusablePool();
  if (o && pool) {
    pool->Release(mAssetPath, o);
  } else if (o) {
    // With no current pool there is nowhere to return the object, so it is destroyed rather than
    // left behind in the scene.
    KXW::Map::Utils::DestroySceneObject(o);
  }
  mSceneObject = nullptr;
}

void ReusableModel::ReleaseToPool(const std::shared_ptr<ReusableModel>& model) {
  model->OnDestroy();
  Pool().Release(model);
}

void ReusableModel::Release() { ReleaseToPool(std::static_pointer_cast<ReusableModel>(shared_from_this())); }
