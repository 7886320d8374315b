/*
 * Keeps one view per object and shows or hides it as the data half reports changes. A view is
 * created the first time its object is shown and is kept when the object is hidden, so showing it
 * again only reactivates it. mViews owns the views and mVisibleViews points into it, so an entry
 * has to leave the visible map before its view is deleted. Placement changes arrive separately, as
 * messages from the map's queue.
 */
#include "map/layers/objects/MapObjectLayerView.h"

#include "map/core/GameMessage.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/ModelBase.h"

MapObjectLayerView::MapObjectLayerView(KXW::Map::MapLayerData* layerData, bool asyncLoading)
    : MapLayerView(layerData, asyncLoading) {
  if (Map* map = Map::currentMap) {
    // The handler captures this and is registered under it, so OnDestroy has to remove it before
    // the view is freed.
    map->messageQueue().RegisterGameMessageHandler(GMMapObjectTransformChange::staticType(), this,
                                                   [this](const GameMessage& m) { OnObjectTransformChange(m); });
  }
}

void MapObjectLayerView::OnDestroy() {
  MapLayerView::OnDestroy();
  // Each view is torn down while the map still owns it; the clear then frees it, and the visible
  // pointers are dropped unread.
  for (auto& [id, view] : mViews) view->OnDestroy();
  mViews.clear();
  mVisibleViews.clear();
  if (Map* map = Map::currentMap) {
    map->messageQueue().RemoveGameMessageHandler(GMMapObjectTransformChange::staticType(), this);
  }
}

void MapObjectLayerView::OnObjectActiveStateChange(IMapObjectData* data, int32_t lod) {
  if (!data) return;
  // The direction is read from the record, so the flag must already be changed when this is
  // called.
  if (data->IsObjActive()) {
    ShowObject(data, lod);
  } else {
    HideObject(data, lod);
  }
}

void MapObjectLayerView::ShowObject(IMapObjectData* obj, int32_t lod) {
  (void)lod;
  const int32_t id = obj->GetEntityID();
  auto it = mViews.find(id);
  const bool existed = it != mViews.end();
  MapObjectView* view = nullptr;
  if (existed) {
    view = it->second.get();
  } else {
    std::unique_ptr<MapObjectView> made = CreateObjectView(obj);
    // The raw pointer is saved because the move into mViews empties made.
    view = made.get();
    mViews.emplace(id, std::move(made));
    if (Map* map = Map::currentMap; map && map->eventListener()) map->eventListener()->OnAddMapObject(obj);
  }
  // An inactive object added at run time gets a view but no entry among the visible ones, so
  // SetZoom and ReloadVisibleViews pass it by.
  if (obj->IsObjActive()) mVisibleViews[id] = view;
  if (existed) view->SetActive(obj->IsObjActive());
  if (engine::Transform* t = view->transform()) {
    engine::SceneObject* r = root();
    t->SetParent(r ? r->GetTransform() : nullptr, false);
  }
}

void MapObjectLayerView::HideObject(IMapObjectData* obj, int32_t lod) {
  (void)lod;
  const int32_t id = obj->GetEntityID();
  auto it = mViews.find(id);
  // An object that was never shown has no view, and hiding it needs no work.
  if (it == mViews.end()) return;
  it->second->SetActive(false);
  mVisibleViews.erase(id);
}

void MapObjectLayerView::AddObjectView(IMapObjectData* data) {
  if (data) ShowObject(data, mLayerData ? mLayerData->currentLOD() : 0);
}

bool MapObjectLayerView::RemoveObjectView(int32_t objectID) {
  auto it = mViews.find(objectID);
  if (it == mViews.end()) return false;
  mVisibleViews.erase(objectID);
  // The view's own teardown runs before the erase deletes it.
  RemoveObjectInternal(it->second.get());
  mViews.erase(it);
  return true;
}

void MapObjectLayerView::OnObjectScaleChange(IMapObjectData* data) {
  if (MapObjectView* view = data ? GetObjectView(data->GetEntityID()) : nullptr) view->SetScale(data->GetScale());
}

void MapObjectLayerView::OnObjectTransformChange(const GameMessage& msg) {
  const auto* change = dynamic_cast<const GMMapObjectTransformChange*>(&msg);
  // Views of other layers receive the same message, so the layer id decides whether it belongs
  // here.
  if (!change || !change->data || !mLayerData || change->layerID != mLayerData->id()) return;
  MapObjectView* view = GetObjectView(change->data->GetEntityID());
  // Without a view there is nothing to move.
  if (!view) return;
  view->SetPosition(change->data->GetPosition());
  view->SetRotation(change->data->GetRotation());
  view->SetScale(change->data->GetScale());
}

void MapObjectLayerView::SetZoom(float zoom, bool lodChanged) {
  Map* map = Map::currentMap;
  // Hidden views are not told about the zoom.
  for (auto& [id, view] : mVisibleViews) {
    view->SetZoom(zoom, lodChanged);
    if (map && map->eventListener()) map->eventListener()->OnMapObjectLODChange(view);
  }
}

void MapObjectLayerView::ReloadVisibleViews() {
  Map* map = Map::currentMap;
  if (!map) return;
  const int32_t lod = mLayerData ? mLayerData->currentLOD() : 0;
  for (auto& [id, view] : mVisibleViews) {
    // The record is fetched by id through the map's registry; an id that is gone or is no map
    // object is skipped.
    if (auto* data = dynamic_cast<IMapObjectData*>(map->FindObject(id))) view->Refresh(*data, lod);
  }
}

void MapObjectLayerView::OnViewUnload(MapObjectView* view) {
  Map* map = Map::currentMap;
  if (!map || !view) return;
  // A view without a model is still reported, with a null scene object.
  map->OnMapSceneObjectUnloaded(mLayerData, view->objectDataID(), view->model() ? view->model()->sceneObject() : nullptr);
}

// Hidden objects are found too, since the search covers every view kept.
MapObjectView* MapObjectLayerView::GetObjectView(int32_t id) const {
  auto it = mViews.find(id);
  return it == mViews.end() ? nullptr : it->second.get();
}
