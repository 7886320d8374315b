#include "map/core/Map.h"

#include "engine/patch/PatchRegistry.h"

Map::Map(bool isEditorMap, MapEventListener* listener)
    : mMapEventListener(listener), mFrameActionManager(isEditorMap), mIsEditorMap(isEditorMap) {
  currentMap = this;
  enableLOD = true;
}

Map::~Map() {
  if (currentMap == this) currentMap = nullptr;
}

void Map::Update() {
  if (mObjectManager) mObjectManager->Update();
}

void Map::LateUpdate() {
  mFrameActionManager.Update();
  mViewportMoved = false;
}

void Map::OnUnload() { engine::patch::PatchRegistry::Run("Map.OnUnload"); }

void Map::Unload() {
  OnUnload();
  if (mData) mData->OnDestroy();
  if (mView) mView->OnDestroy();
  if (mObjectManager) mObjectManager->OnDestroy();
  mObjectManager.reset();
  // Only while it is this map: a map constructed after this one stays current.
  if (currentMap == this) currentMap = nullptr;
}

void Map::AddObject(KXW::Map::BaseObject* obj) {
  if (mObjectManager) mObjectManager->AddObject(obj);
}

void Map::RemoveObject(KXW::Map::BaseObject* obj) {
  if (mObjectManager) mObjectManager->RemoveObject(obj);
}

KXW::Map::BaseObject* Map::FindObject(int32_t id) const {
  return mObjectManager ? mObjectManager->FindObject(id) : nullptr;
}

void Map::DestroyObject(KXW::Map::BaseObject* obj) {
  if (mObjectManager) mObjectManager->DestroyObject(obj);
}

void Map::DestroyObject(int32_t id) {
  if (mObjectManager) mObjectManager->DestroyObject(id);
}

int32_t Map::nextCustomObjectID() { return mData ? mData->nextCustomObjectID() : 0; }

void Map::AdoptView(std::unique_ptr<MapView> view) {
  mOwnedView = std::move(view);
  mView = mOwnedView.get();
}

engine::Vector2 Map::GetCameraMoveHeightRange() const {
  return mData ? engine::Vector2(mData->cameraMinHeight, mData->cameraMaxHeight) : engine::Vector2(1, 500);
}
