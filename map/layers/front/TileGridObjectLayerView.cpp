/*
 * Mirrors the active state of front tile decorations in scene objects. Activation leads to
 * ShowObject, which takes an object from the pool, records it by decoration id and places it under
 * the layer's node; deactivation leads to HideObject, which drops the record and hands the object
 * back. Obstacle views take a separate path through the current map's local obstacle manager and
 * have their own table. TileLayerDebugger stands apart: it walks the grid once and builds one
 * object per cell.
 */
#include "map/layers/front/TileGridObjectLayerView.h"

#include <string>

#include "engine/math/Color.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "map/core/DrawBounds.h"
#include "map/core/Map.h"
#include "map/core/MapData.h"
#include "map/core/MapView.h"
#include "map/core/Utils.h"
#include "map/layers/front/TileGridObjectLayerData.h"
#include "map/layers/front/TileObjectData.h"
#include "map/layers/obstacles/MapLocalObstacleManager.h"

namespace KXW::Map {

namespace {

// Null when there is no current map or it has no data, so callers test the result before use.
MapLocalObstacleManager* LocalObstacles() {
  ::Map* map = ::Map::currentMap;
  return map && map->data() ? map->data()->localObstacleManager() : nullptr;
}

// Resolved through the current map on each call: the answer is 0 once the object can no longer be
// found there.
int32_t TemplateOf(int32_t objectID) {
  ::Map* map = ::Map::currentMap;
  auto* data = map ? dynamic_cast<IMapObjectData*>(map->FindObject(objectID)) : nullptr;
  return data ? data->GetModelTemplateID() : 0;
}

}  // namespace

// The pool's callback captures this view, so the view must stay at one address while the pool may
// call it. The editor flag is read once, here, and is false without a current map.
TileGridObjectLayerView::TileGridObjectLayerView(MapLayerData* layerData, bool asyncLoading)
    : MapLayerView(layerData, asyncLoading),
      mObjectPool([this](int32_t id, int32_t lod) { return OnCreateSceneObject(id, lod); },
                  ::Map::currentMap && ::Map::currentMap->isEditorMode()) {}

engine::SceneObject* TileGridObjectLayerView::OnCreateSceneObject(int32_t modelTemplateID, int32_t lod) {
  ::Map* map = ::Map::currentMap;
  auto* t = ModelTemplate::Find(modelTemplateID);
  // A template id that is not found gives null; ShowObject checks for null before it touches a
  // transform.
  if (!t || !map->view()) return nullptr;
  return map->view()->LoadSceneObject(t->GetLODAssetPath(lod));
}

// The state is read from the data, so the flag must change before this call. A hide must pass the
// lod of the matching show, because the pool is keyed by it.
void TileGridObjectLayerView::OnObjectActiveStateChange(IMapObjectData* data, int32_t lod) {
  if (data->IsObjActive()) {
    ShowObject(data, lod);
  } else {
    HideObject(data, lod);
  }
}

void TileGridObjectLayerView::ShowObject(IMapObjectData* data, int32_t lod) {
  auto* d = dynamic_cast<TileObjectData*>(data);
  if (!d) return;
  engine::SceneObject* obj = mObjectPool.Require(d->GetModelTemplateID(), lod);
  // Recorded even when null: GetTileView then answers null, just as for an id without an entry.
  mTileViews[d->id()] = obj;
  if (!obj) return;
  obj->SetActive(true);
  engine::Transform* t = obj->GetTransform();
  // Under the layer's node, whose origin is the map's.
  if (engine::SceneObject* root = mRoot.Get(); root && t->Parent() != root->GetTransform()) {
    t->SetParent(root->GetTransform(), false);
  }
  // Written on each show, since a reused object may still carry the placement of another
  // decoration. This follows the parenting so that the values count from the layer's node.
  t->SetLocalPosition(d->GetPosition());
  t->SetLocalRotation(d->GetRotation());
  t->SetLocalScale(d->GetScale());
}

void TileGridObjectLayerView::HideObject(IMapObjectData* data, int32_t lod) {
  auto* d = dynamic_cast<TileObjectData*>(data);
  if (!d) return;
  engine::SceneObject* obj = nullptr;
  if (auto it = mTileViews.find(d->id()); it != mTileViews.end()) {
    obj = it->second.Get();
    mTileViews.erase(it);
  }
  // Reached even when the id had no entry; obj is then null.
  mObjectPool.Release(d->GetModelTemplateID(), lod, obj);
}

void TileGridObjectLayerView::OnObjectScaleChange(IMapObjectData* data) {
  // A decoration that is not shown needs no work here: ShowObject reads the scale from the data
  // when it next appears.
  auto it = mTileViews.find(data->GetEntityID());
  if (it == mTileViews.end()) return;
  if (engine::SceneObject* obj = it->second.Get()) obj->GetTransform()->SetLocalScale(data->GetScale());
}

engine::SceneObject* TileGridObjectLayerView::GetTileView(int32_t decorationID) const {
  auto it = mTileViews.find(decorationID);
  return it == mTileViews.end() ? nullptr : it->second.Get();
}

// ---- obstacles ----

void TileGridObjectLayerView::ShowObstacles(const std::vector<IMapObjectData*>& bigTiles) {
  // Tiles in both the old and the new set are released and required again. An empty list simply
  // hides everything.
  HideObstacles();
  for (IMapObjectData* tile : bigTiles) ShowObstacle(tile->GetEntityID(), tile->GetPosition());
}

void TileGridObjectLayerView::ShowObstacle(int32_t id, const engine::Vector3& position) {
  // A repeated request for a shown id is ignored, its position included. A failed request is
  // stored as null and counts too, so it is not retried until HideObstacles clears the table.
  if (mObstacles.count(id)) return;
  mObstacles[id] = RequireObstacleView(id, position);
}

engine::SceneObject* TileGridObjectLayerView::RequireObstacleView(int32_t id, const engine::Vector3& position) {
  MapLocalObstacleManager* manager = LocalObstacles();
  engine::SceneObject* obj = manager ? manager->RequireObstacleView(TemplateOf(id)) : nullptr;
  if (obj) {
    // Shifts the view by half a tile towards lower x and z. With tiles of 180 by 180, (270, 0, 90)
    // becomes (180, 0, 0). Without layer data there is no shift.
    const float hw = mLayerData ? mLayerData->tileWidth() * 0.5f : 0;
    const float hh = mLayerData ? mLayerData->tileHeight() * 0.5f : 0;
    obj->GetTransform()->SetPosition(position - engine::Vector3(hw, 0, hh));
    obj->SetActive(true);
  } else {
    engine::Log::Error(kNoObstacleError);
  }
  return obj;
}

void TileGridObjectLayerView::HideObstacles() {
  // The release leaves mObstacles untouched, so the loop stays valid; the table is emptied
  // afterwards in one go.
  for (auto& [id, obj] : mObstacles) ReleaseObstacleView(id, obj.Get());
  mObstacles.clear();
}

// The template is looked up again from the id, so the tile must still be registered for the
// manager to get the template it was asked for.
void TileGridObjectLayerView::ReleaseObstacleView(int32_t id, engine::SceneObject* obj) {
  if (MapLocalObstacleManager* manager = LocalObstacles()) manager->ReleaseObstacleView(TemplateOf(id), obj);
}

void TileGridObjectLayerView::OnDestroy() {
  MapLayerView::OnDestroy();
  mObjectPool.OnDestroy();
  for (auto& [id, obj] : mTileViews) KXW::Map::Utils::DestroySceneObject(obj.Get());
  mTileViews.clear();
}

// ---- debugger ----

void TileLayerDebugger::Create(TileGridObjectLayerData* layerData) {
  // The layer pointer doubles as the mark that the boxes exist. OnDestroy leaves it set, so Create
  // does nothing after that either.
  if (mLayerData || !layerData) return;
  mLayerData = layerData;
  const int32_t cols = layerData->horizontalTileCount();
  for (int32_t y = 0; y < layerData->verticalTileCount(); ++y) {
    // Indices run row by row: with 4 columns, cell (1, 2) gets 1 + 2 * 4 = 9.
    for (int32_t x = 0; x < cols; ++x) mSceneObjects.emplace_back(CreateSceneObject(x + y * cols, x, y));
  }
}

engine::SceneObject* TileLayerDebugger::CreateSceneObject(int32_t idx, int32_t x, int32_t y) {
  engine::SceneObject* obj = engine::SceneObject::Create(engine::text::Format("{0}, ({1},{2})", idx, x, y));
  const engine::Vector3 center = mLayerData->FromCoordinateToWorldPositionCenter(x, y);
  // An odd column count gives a checkerboard. An even one gives stripes: with 4 columns, cells (1,
  // 0) and (1, 1) are 1 and 5, both odd.
  const engine::Color colour = idx % 2 == 0 ? engine::Color(34 / 255.f, 177 / 255.f, 76 / 255.f, 1)
                                            : engine::Color(163 / 255.f, 73 / 255.f, 164 / 255.f, 1);
  obj->AddComponent<DrawRegion>()->Init(center, engine::Vector3(mLayerData->tileWidth(), 10, mLayerData->tileHeight()),
                                        colour);
  obj->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(engine::TextMesh::BuiltinFontMaterial());
  auto* text = obj->AddComponent<engine::TextMesh>();
  text->text = std::to_string(idx);
  text->fontSize = 32;
  engine::Transform* t = obj->GetTransform();
  t->SetLocalScale(engine::Vector3(10, 10, 10));
  t->SetRotation(engine::Quaternion::Euler(45, 0, 0));
  t->SetPosition(engine::Vector3(center.x, 20, center.z));
  if (engine::SceneObject* self = GetSceneObject()) t->SetParent(self->GetTransform(), true);
  return obj;
}

void TileLayerDebugger::OnDestroy() {
  for (auto& o : mSceneObjects) KXW::Map::Utils::DestroySceneObject(o.Get());
  mSceneObjects.clear();
}

}  // namespace KXW::Map
