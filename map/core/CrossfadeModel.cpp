/*
 * Builds, blends and recycles the models that show an object while it changes LOD or belongs to a
 * LOD group. A loading task finds its object on the current map and passes the object's template
 * and placement to a model's Require, which resolves the asset paths, draws a model from its pool
 * and fills it with instances from the map view's reusable pool. Cross-fade models between two
 * different LODs also enter a shared list of raw pointers, which UpdateAll walks with the camera
 * height. On release the instances go back first, then the model.
 */
#include "map/core/CrossfadeModel.h"

#include <algorithm>

#include "core/log/D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Transform.h"
#include "map/core/DrawBounds.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/MapView.h"
#include "map/core/ModelTemplate.h"
#include "map/core/SceneObjectPool.h"
#include "map/core/Utils.h"

namespace {

constexpr int kPoolCapacity = 1000;
// The root of a cross-fade model is taken and given back under this path, so both sides must use
// the same one.
constexpr const char* kDummyPath = "_Dummy";

// Null while no reusable pool is current, so callers check the result before they use it.
engine::SceneObject* Take(const std::string& path, const engine::Vector3& position, const engine::Vector3& scale,
                          const engine::Quaternion& rotation) {
  SceneObjectPool* pool = MapView::CurrentReusablePool();
  return pool ? pool->Require(path, position, scale, rotation) : nullptr;
}

engine::SceneObject* TakeAtOrigin(const std::string& path) {
  return Take(path, engine::Vector3(0, 0, 0), engine::Vector3(1, 1, 1), engine::Quaternion::Identity());
}

// path must be the one the instance was taken with. The reference is cleared in every case, so a
// second call for the same reference returns nothing twice.
void GiveBack(const std::string& path, engine::Ref<engine::SceneObject>& obj) {
  if (engine::SceneObject* o = obj.Get()) {
    if (SceneObjectPool* pool = MapView::CurrentReusablePool()) {
      pool->Release(path, o);
    } else {
      // With no pool to take it back, the instance is destroyed rather than left in the scene
      // without an owner.
      KXW::Map::Utils::DestroySceneObject(o);
    }
  }
  obj = nullptr;
}

// The shared materials of the instance's active renderers, refilled in place.
void CollectRenderers(engine::SceneObject* obj, CrossfadeModel::FadeMaterials& out) {
  out.clear();
  if (!obj) return;
  for (engine::Renderer* r : obj->GetComponentsInChildren<engine::Renderer>(false)) {
    if (r->SharedMaterial()) out.push_back(r->SharedMaterial());
  }
}

// The shared materials on purpose: the border pieces of a layer blend alike.
void WriteAlpha(const CrossfadeModel::FadeMaterials& materials, float alpha) {
  for (const auto& m : materials) m->SetFloat("_Alpha", alpha);
}

}  // namespace

// ---- cross-fading ----

KXW::Map::ObjectPool<CrossfadeModel>& CrossfadeModel::Pool() {
  // Allocated once at the first call and never deleted, so the pool is still there for models
  // released while the program shuts down.
  static auto* pool =
      new KXW::Map::ObjectPool<CrossfadeModel>(kPoolCapacity, [] { return std::make_shared<CrossfadeModel>(); });
  return *pool;
}

// The active list holds raw pointers, so a model must leave it before its memory goes.
CrossfadeModel::~CrossfadeModel() { RemoveFromActive(); }

std::shared_ptr<CrossfadeModel> CrossfadeModel::Require(int32_t modelTemplateID, int32_t curLOD, int32_t newLOD,
                                                        float lowerHeight, float upperHeight, bool keepOldLOD,
                                                        const engine::Vector3& position, const engine::Vector3& scale,
                                                        const engine::Quaternion& rotation) {
  // From -1 to LOD 0 becomes 0 to 0, which Init treats as nothing to blend.
  curLOD = std::max(curLOD, 0);
  std::string curPath, newPath;
  if (KXW::Map::ModelTemplate* t = KXW::Map::ModelTemplate::Find(modelTemplateID)) {
    curPath = t->GetLODAssetPath(curLOD);
    newPath = t->GetLODAssetPath(newLOD);
  } else {
    // Not fatal: both paths stay empty, and the caller still gets a model that has a root but no
    // LOD instances.
    D::Error("CrossfadeModel.Require: no model template {0} on the current map", modelTemplateID);
  }
  auto m = Pool().Require();
  m->Init(curPath, newPath, curLOD, newLOD, lowerHeight, upperHeight, keepOldLOD, position, scale, rotation);
  return m;
}

// Fills a model that may have been used before. Whatever is set here on one branch only must
// therefore be reset by OnDestroy.
void CrossfadeModel::Init(const std::string& curPath, const std::string& newPath, int32_t curLOD, int32_t newLOD,
                          float lowerHeight, float upperHeight, bool keepOldLOD, const engine::Vector3& position,
                          const engine::Vector3& scale, const engine::Quaternion& rotation) {
  mKeepOldLOD = keepOldLOD;
  mOldHidden = false;
  mSceneObject = Take(kDummyPath, position, scale, rotation);
  engine::Transform* root = transform();
  const bool known = !curPath.empty();
  if (curLOD == newLOD || !known) {
    // Equal LODs mark a model that does not blend: Update returns at once, and the model stays out
    // of the active list.
    mNewLOD = curLOD;
    mNewLODAssetPath.clear();
  } else {
    mNewLOD = newLOD;
    mNewLODAssetPath = newPath;
    // Taken with an identity placement and hung under the root, so the root alone carries the
    // object's position, scale and rotation.
    engine::SceneObject* obj = TakeAtOrigin(newPath);
    mNewLODSceneObject = obj;
    CollectRenderers(obj, mNewLODRenderers);
    KXW::Map::Utils::HideSceneObject(obj);
    if (obj && root) obj->GetTransform()->SetParent(root, false);
    sActiveModels.push_back(this);
    mActive = true;
    // Searched in the new LOD's instance. Update switches this component's object off once the
    // blend is complete.
    mHideLastLOD = obj ? obj->GetComponentInChildren<HideLastLOD>(false) : nullptr;
  }
  mCurrentLOD = curLOD;
  mLowerHeight = lowerHeight;
  mUpperHeight = upperHeight;
  // Without keepOldLOD there is no old instance and its material list stays empty, so only the new
  // LOD fades.
  if (keepOldLOD && known) {
    mCurrentLODAssetPath = curPath;
    engine::SceneObject* obj = TakeAtOrigin(curPath);
    mCurrentLODSceneObject = obj;
    KXW::Map::Utils::HideSceneObject(obj);
    CollectRenderers(obj, mCurrentLODRenderers);
    if (obj && root) obj->GetTransform()->SetParent(root, false);
  }
}

void CrossfadeModel::RemoveFromActive() {
  // mActive mirrors membership of the list, so a model that never blended, or was dropped by
  // Clear, skips the search.
  if (!mActive) return;
  mActive = false;
  auto it = std::find(sActiveModels.begin(), sActiveModels.end(), this);
  if (it != sActiveModels.end()) sActiveModels.erase(it);
}

void CrossfadeModel::ReleaseToPool(const std::shared_ptr<CrossfadeModel>& model) {
  // The instances must be returned before the model enters the pool, since the next Require may
  // hand the model out and overwrite its references and paths.
  model->OnDestroy();
  Pool().Release(model);
}

void CrossfadeModel::Release() {
  // This reference keeps the model alive until RemoveFromActive has run, whatever the pool does
  // with it.
  auto self = std::static_pointer_cast<CrossfadeModel>(shared_from_this());
  ReleaseToPool(self);
  RemoveFromActive();
}

void CrossfadeModel::OnDestroy() {
  if (HideLastLOD* hide = mHideLastLOD.Get()) {
    // Pooled instances come back whole.
    if (mOldHidden) hide->GetSceneObject()->SetActive(true);
  }
  mHideLastLOD = nullptr;
  GiveBack(mCurrentLODAssetPath, mCurrentLODSceneObject);
  GiveBack(mNewLODAssetPath, mNewLODSceneObject);
  mCurrentLODRenderers.clear();
  mNewLODRenderers.clear();
  GiveBack(kDummyPath, mSceneObject);
  // Cleared because Init writes this path only when the old LOD is kept. The new LOD's path is
  // written on both of its branches.
  mCurrentLODAssetPath.clear();
}

// The blend factor t runs from 0 at the lower height to 1 at the upper. With heights 100 and 200,
// a camera at 150 gives both LODs alpha 0.5, and one at 250 gives t = 1.5, clamped to 1: old 0,
// new 1.
void CrossfadeModel::Update(float cameraHeight) {
  if (mNewLOD == mCurrentLOD) return;
  const float span = mUpperHeight - mLowerHeight;
  // Equal heights switch at that height instead of dividing by zero.
  float t = span != 0 ? (cameraHeight - mLowerHeight) / span : (cameraHeight >= mUpperHeight ? 1.0f : 0.0f);
  // mOldHidden remembers the side of t = 1 last seen, so SetActive is called only when the camera
  // crosses it, not on every step.
  if (t >= 1 && !mOldHidden) {
    mOldHidden = true;
    if (HideLastLOD* hide = mHideLastLOD.Get()) hide->GetSceneObject()->SetActive(false);
  } else if (t < 1 && mOldHidden) {
    mOldHidden = false;
    if (HideLastLOD* hide = mHideLastLOD.Get()) hide->GetSceneObject()->SetActive(true);
  }
  t = std::clamp(t, 0.0f, 1.0f);
  WriteAlpha(mCurrentLODRenderers, 1 - t);
  WriteAlpha(mNewLODRenderers, t);
}

void CrossfadeModel::UpdateAll(float cameraHeight) {
  Map* map = Map::currentMap;
  if (map && map->isEditorMode()) return;
  // The comparison is with the height last applied, not last seen, so slow movement adds up: after
  // two steps of 0.00006 the difference is 0.00012 and the blend runs.
  if (KXW::Map::Utils::Approximately(cameraHeight, sLastUpdateCameraHeight, 0.0001f)) return;
  sLastUpdateCameraHeight = cameraHeight;
  // Nothing called from Update may add or remove active models, as that would invalidate this
  // loop's iterators.
  for (CrossfadeModel* m : sActiveModels) m->Update(cameraHeight);
}

void CrossfadeModel::Clear() {
  // The flags must fall together with the list, or each model's later removal would search for an
  // entry that is gone.
  for (CrossfadeModel* m : sActiveModels) m->mActive = false;
  sActiveModels.clear();
}

// ---- LOD groups ----

namespace KXW::Map {

void ModelLODGroupManager::AddGroup(const std::shared_ptr<ModelLODGroup>& group) {
  // Null is ignored. Duplicates are found by pointer, so two groups with the same id are both
  // kept.
  if (!group || std::find(mGroups.begin(), mGroups.end(), group) != mGroups.end()) return;
  mGroups.push_back(group);
}

}  // namespace KXW::Map

KXW::Map::ObjectPool<GroupLODModel>& GroupLODModel::Pool() {
  static auto* pool =
      new KXW::Map::ObjectPool<GroupLODModel>(kPoolCapacity, [] { return std::make_shared<GroupLODModel>(); });
  return *pool;
}

std::shared_ptr<GroupLODModel> GroupLODModel::Require(int32_t modelTemplateID, int32_t lod,
                                                      KXW::Map::ModelLODGroup* group, bool isLeader,
                                                      const engine::Vector3& position, const engine::Vector3& scale,
                                                      const engine::Quaternion& rotation) {
  std::string path;
  if (KXW::Map::ModelTemplate* t = KXW::Map::ModelTemplate::Find(modelTemplateID)) {
    path = t->GetLODAssetPath(lod);
  } else {
    // The path stays empty, so the model gets no scene object and only remembers its placement.
    D::Error("GroupLODModel.Require: no model template {0} on the current map", modelTemplateID);
  }
  auto m = Pool().Require();
  m->Init(path, group, lod, isLeader, position, scale, rotation);
  return m;
}

void GroupLODModel::Init(const std::string& assetPath, KXW::Map::ModelLODGroup* group, int32_t lod, bool isLeader,
                         const engine::Vector3& position, const engine::Vector3& scale,
                         const engine::Quaternion& rotation) {
  mAssetPath = assetPath;
  mIsGroupLeader = isLeader;
  // In a combining group at LOD 1, a member loaded at LOD 1 gets no instance of its own, while the
  // leader, or a member loaded at LOD 0, does. Without a group every model has its own. The group
  // is read only here and not stored.
  const bool shownByLeader = group && group->combineModels() && lod == group->lod() && !isLeader;
  mSceneObject = nullptr;
  if (!shownByLeader && !assetPath.empty()) {
    mSceneObject = Take(assetPath, position, scale, rotation);
    KXW::Map::Utils::HideSceneObject(mSceneObject.Get());
  }
  // Also reached when the pool gave no instance, so position, rotation and scaling still answer
  // with the object's placement.
  if (!mSceneObject) {
    mPosition = position;
    mScaling = scale;
    mRotation = rotation;
  }
}

void GroupLODModel::ReleaseToPool(const std::shared_ptr<GroupLODModel>& model) {
  model->OnDestroy();
  Pool().Release(model);
}

void GroupLODModel::Release() { ReleaseToPool(std::static_pointer_cast<GroupLODModel>(shared_from_this())); }

// A member shown by its leader holds no instance, and GiveBack then only clears the reference. The
// path may stay, as Init overwrites it.
void GroupLODModel::OnDestroy() { GiveBack(mAssetPath, mSceneObject); }

engine::Vector3 GroupLODModel::position() const { return sceneObject() ? ModelBase::position() : mPosition; }
engine::Quaternion GroupLODModel::rotation() const { return sceneObject() ? ModelBase::rotation() : mRotation; }
engine::Vector3 GroupLODModel::scaling() const { return sceneObject() ? ModelBase::scaling() : mScaling; }

// ---- loading tasks ----

KXW::Map::ObjectPool<CrossfadeModelLoadingTask>& CrossfadeModelLoadingTask::Pool() {
  static auto* pool = new KXW::Map::ObjectPool<CrossfadeModelLoadingTask>(
      kPoolCapacity, [] { return std::make_shared<CrossfadeModelLoadingTask>(); });
  return *pool;
}

std::shared_ptr<CrossfadeModelLoadingTask> CrossfadeModelLoadingTask::Require(int32_t taskID,
                                                                              Callback loadFinishedCallback,
                                                                              float priority, int32_t curLOD,
                                                                              int32_t newLOD, float lowerHeight,
                                                                              float upperHeight, bool keepOldLOD) {
  // A pooled task still holds the values of its last use, so every field is assigned again here.
  auto task = Pool().Require();
  task->mTaskID = taskID;
  task->mLoadFinishedCallback = std::move(loadFinishedCallback);
  task->mPriority = priority;
  task->mCurLOD = curLOD;
  task->mNewLOD = newLOD;
  task->mLowerHeight = lowerHeight;
  task->mUpperHeight = upperHeight;
  task->mKeepOldLOD = keepOldLOD;
  return task;
}

// Dropping the callback frees what it captured while the task waits in the pool. Release comes
// last because the task may be handed out again from then on. The task must be owned by a
// shared_ptr for shared_from_this to work.
void CrossfadeModelLoadingTask::OnDestroy() {
  mLoadFinishedCallback = nullptr;
  Release(shared_from_this());
}

std::shared_ptr<ModelBase> CrossfadeModelLoadingTask::LoadImpl() {
  // The task id is the map object's id. Looking it up now gives the placement at load time rather
  // than at request time, and an object removed meanwhile, or one that is no IMapObjectData,
  // yields no model.
  auto* data = Map::currentMap ? dynamic_cast<IMapObjectData*>(Map::currentMap->FindObject(mTaskID)) : nullptr;
  if (!data) return nullptr;
  return CrossfadeModel::Require(data->GetModelTemplateID(), mCurLOD, mNewLOD, mLowerHeight, mUpperHeight,
                                 mKeepOldLOD, data->GetPosition(), data->GetScale(), data->GetRotation());
}

KXW::Map::ObjectPool<GroupLODModelLoadingTask>& GroupLODModelLoadingTask::Pool() {
  static auto* pool = new KXW::Map::ObjectPool<GroupLODModelLoadingTask>(
      kPoolCapacity, [] { return std::make_shared<GroupLODModelLoadingTask>(); });
  return *pool;
}

std::shared_ptr<GroupLODModelLoadingTask> GroupLODModelLoadingTask::Require(int32_t taskID,
                                                                            Callback loadFinishedCallback,
                                                                            float priority, int32_t lod,
                                                                            KXW::Map::ModelLODGroup* group,
                                                                            bool isGroupLeader) {
  auto task = Pool().Require();
  task->mTaskID = taskID;
  task->mLoadFinishedCallback = std::move(loadFinishedCallback);
  task->mPriority = priority;
  task->mNewLOD = lod;
  // The weak pointer is to the base class because BaseObject supplies weak_from_this; LoadImpl
  // casts it back.
  task->mGroup = group ? group->weak_from_this() : std::weak_ptr<KXW::Map::BaseObject>();
  task->mIsGroupLeader = isGroupLeader;
  return task;
}

void GroupLODModelLoadingTask::OnDestroy() {
  mLoadFinishedCallback = nullptr;
  mGroup.reset();
  Release(shared_from_this());
}

std::shared_ptr<ModelBase> GroupLODModelLoadingTask::LoadImpl() {
  auto* data = Map::currentMap ? dynamic_cast<IMapObjectData*>(Map::currentMap->FindObject(mTaskID)) : nullptr;
  if (!data) return nullptr;
  // The lock keeps the group alive through Require. If the group is already gone the pointer is
  // null, and the member is shown by its own instance.
  auto group = std::static_pointer_cast<KXW::Map::ModelLODGroup>(mGroup.lock());
  return GroupLODModel::Require(data->GetModelTemplateID(), mNewLOD, group.get(), mIsGroupLeader,
                                data->GetPosition(), data->GetScale(), data->GetRotation());
}
