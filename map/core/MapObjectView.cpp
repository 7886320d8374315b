/*
 * Ties the model of one map object to the scene and to the current map's view. The constructor
 * registers the view under the object's id, CreateModel builds and places the model through the
 * derived class, and OnDestroy undoes both. The setters act on the model's transform and do
 * nothing while there is no model.
 */
#include "map/core/MapObjectView.h"

#include "engine/scene/Transform.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/MapLayerData.h"
#include "map/core/MapView.h"
#include "map/core/ModelBase.h"

namespace {
// Null without a current map or while that map has no view; callers then skip the registration.
MapView* CurrentView() { return Map::currentMap ? Map::currentMap->view() : nullptr; }
}  // namespace

MapObjectView::MapObjectView(const IMapObjectData& data, MapLayerView* layerView)
    : mLayerView(layerView), mObjectDataID(data.GetEntityID()) {
  if (MapView* view = CurrentView()) view->AddMapObjectView(mObjectDataID, this);
}

void MapObjectView::OnDestroy() {
  // The derived class gives up the model while mModel still holds it, so this must come before the
  // reset.
  DestroyModelImpl();
  mModel.reset();
  if (Map* map = Map::currentMap) map->loadingTaskManager().CancelTask(mObjectDataID);
  if (MapView* view = CurrentView()) view->RemoveMapObjectView(mObjectDataID, this);
}

void MapObjectView::CreateModel(const IMapObjectData& data, int32_t newLOD) {
  mModel = CreateModelInternal(data, newLOD);
  if (engine::Transform* t = transform()) {
    t->SetLocalPosition(data.GetPosition());
    t->SetRotation(data.GetRotation());
    t->SetLocalScale(data.GetScale());
    // Without a layer view, or with a layer that has no root, the model gets a null parent.
    engine::SceneObject* root = mLayerView ? mLayerView->root() : nullptr;
    t->SetParent(root ? root->GetTransform() : nullptr, false);
  }
}

void MapObjectView::SetActive(bool active) {
  if (mModel) mModel->SetActive(active);
}

void MapObjectView::Refresh(const IMapObjectData& data, int32_t lod) {
  // The old model must go first, because CreateModel overwrites mModel.
  DestroyModelImpl();
  CreateModel(data, lod);
}

void MapObjectView::SetModel(std::shared_ptr<ModelBase> model) {
  DestroyModelImpl();
  mModel = std::move(model);
}

void MapObjectView::SetPosition(const engine::Vector3& pos) {
  if (engine::Transform* t = transform()) t->SetLocalPosition(pos);
}

void MapObjectView::SetRotation(const engine::Quaternion& rot) {
  if (engine::Transform* t = transform()) t->SetRotation(rot);
}

void MapObjectView::SetScale(const engine::Vector3& scale) {
  if (engine::Transform* t = transform()) t->SetLocalScale(scale);
}

engine::Transform* MapObjectView::transform() const { return mModel ? mModel->transform() : nullptr; }

bool MapObjectView::active() const { return mModel && mModel->active(); }
