/*
 * Swaps the model shown for one map object as the object is switched on or off or the layer's LOD
 * moves. Each swap tears the old model down first, then asks for a new one with the record looked
 * up by id in the current map, so a record that is gone leaves the view empty. Models built at
 * once and models delivered later by a loading task both end in OnModelReady, which hands the
 * scene object to the record.
 */
#include "map/layers/objects/ModelView.h"

#include <algorithm>

#include "engine/scene/Transform.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/MapLayerData.h"
#include "map/core/ModelBase.h"
#include "map/core/ModelTemplate.h"
#include "map/core/RenderTextureModel.h"

namespace {
IMapObjectData* FindData(int32_t id) {
  Map* map = Map::currentMap;
  return map ? dynamic_cast<IMapObjectData*>(map->FindObject(id)) : nullptr;
}
}  // namespace

ModelView::ModelView(const IMapObjectData& data, MapLayerView* layerView) : MapObjectView(data, layerView) {
  mOnLoadFinish = [this](const std::shared_ptr<ModelBase>& model, bool success) { OnLoadFinish(model, success); };
}

void ModelView::DestroyModelImpl() {
  if (mModel) {
    mModel->Release();
    mModel.reset();
  }
}

void ModelView::DestroyModel() {
  OnWillDestroyModel();
  DestroyModelImpl();
}

void ModelView::ParentUnderLayer(ModelBase* model) const {
  engine::Transform* t = model ? model->transform() : nullptr;
  if (!t) return;
  engine::SceneObject* root = mLayerView ? mLayerView->root() : nullptr;
  t->SetParent(root ? root->GetTransform() : nullptr, false);
}

std::shared_ptr<ModelBase> ModelView::CreateModelInternal(const IMapObjectData& data, int32_t newLOD) {
  const bool active = data.IsObjActive();
  std::shared_ptr<ModelBase> model;
  // A placeholder returns early: it is not put under the layer and OnModelReady does not run, so
  // the record gets no OnInit from here.
  if (!active || mUseModelPlaceholder) {
    model = ModelPlaceholder::Require(data.GetPosition(), data.GetScale(), data.GetRotation());
    OnModelPlaceholderReady(model.get());
    return model;
  }
  if (data.HasFlag(KXW::Map::ObjectFlag::kUseRenderTextureModel)) {
    KXW::Map::ModelTemplate* t = Map::currentMap ? Map::currentMap->GetEntityModelTemplate(data.GetEntityID()) : nullptr;
    model = RenderTextureModel::Require(t ? t->id() : data.GetModelTemplateID(), data.GetPosition(), data.GetScale(),
                                        data.GetRotation());
  } else {
    // An LOD of -1, none chosen yet, is loaded as 0.
    model = ReusableModel::Require(data.GetModelTemplateID(), std::max(newLOD, 0), data.GetPosition(),
                                   data.GetScale(), data.GetRotation());
  }
  ParentUnderLayer(model.get());
  OnModelReady(model.get());
  return model;
}

// What gets built follows the record's IsObjActive, not the argument, so the record must be
// switched before this call. Switching off forgets the LOD, so the next choice starts from none.
void ModelView::SetActive(bool active) {
  if (!active) mCurrentLOD = -1;
  DestroyModel();
  if (IMapObjectData* data = FindData(mObjectDataID)) {
    CreateModel(*data, mLayerView && mLayerView->layerData() ? mLayerView->layerData()->currentLOD() : 0);
  }
}

void ModelView::SetZoom(float newZoom, bool lodChanged) {
  (void)newZoom;
  if (!lodChanged) return;
  const int32_t lod = CalculateLOD();
  if (lod >= 0 && lod != mCurrentLOD) {
    // Stored before the call, since OnLODChanged builds the model from this field.
    mCurrentLOD = lod;
    OnLODChanged();
  }
}

// Going up, a missing LOD keeps the current one; going down, the search starts below the current
// LOD. With template LODs 0, 1 and 3: from -1, layer LOD 2 gives 1, then layer LOD 3 gives 3, and
// back at 2 gives 1.
int32_t ModelView::CalculateLOD() const {
  const int32_t next = mLayerView && mLayerView->layerData() ? mLayerView->layerData()->currentLOD() : 0;
  const int32_t cur = mCurrentLOD;
  if (cur == -1) return CheckLODExistence(next) ? next : GetNearestLODSmallerThan(next);
  if (next > cur) return CheckLODExistence(next) ? next : cur;
  if (next < cur) return CheckLODExistence(next) ? next : GetNearestLODSmallerThan(cur);
  return next;
}

KXW::Map::ModelTemplate* ModelView::ObjectTemplate() const {
  IMapObjectData* data = FindData(mObjectDataID);
  return data ? KXW::Map::ModelTemplate::Find(data->GetModelTemplateID()) : nullptr;
}

bool ModelView::CheckLODExistence(int32_t newLOD) const {
  KXW::Map::ModelTemplate* t = ObjectTemplate();
  return t && t->ExistLOD(newLOD);
}

int32_t ModelView::GetNearestLODSmallerThan(int32_t newLOD) const {
  KXW::Map::ModelTemplate* t = ObjectTemplate();
  return t ? t->GetNearestLODSmallerThan(newLOD) : -1;
}

void ModelView::OnLODChanged() {
  DestroyModel();
  if (IMapObjectData* data = FindData(mObjectDataID)) CreateModel(*data, mCurrentLOD);
}

void ModelView::OnModelReady(ModelBase* model) {
  if (IMapObjectData* data = FindData(mObjectDataID)) data->OnInit(model ? model->sceneObject() : nullptr);
}

std::shared_ptr<ModelLoadingTask> ModelView::CreateLoadingTask(const IMapObjectData& objData,
                                                               const ModelLoadingTask::Callback& loadFinishedCallback,
                                                               int32_t lod) {
  (void)loadFinishedCallback;
  const engine::Vector3 center = Map::currentMap ? Map::currentMap->viewCenter() : engine::Vector3(0, 0, 0);
  // The distance to the view centre: an object at (3, 0, 4) with the centre at the origin gets 5.
  const float priority = (objData.GetPosition() - center).Magnitude();
  return MapObjectModelLoadingTask::Require(objData.GetEntityID(), mOnLoadFinish, priority, lod);
}

void ModelView::OnLoadFinish(const std::shared_ptr<ModelBase>& model, bool success) {
  (void)success;
  // A result without a scene object is dropped and the present model stays.
  if (!model || !model->sceneObject()) return;
  if (mModel) DestroyModel();
  mModel = model;
  ParentUnderLayer(model.get());
  OnModelReady(model.get());
}

KXW::Map::ModelTemplate* ModelView::GetModelTemplate() const {
  return Map::currentMap ? Map::currentMap->GetEntityModelTemplate(mObjectDataID) : nullptr;
}
