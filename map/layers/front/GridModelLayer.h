#pragma once
// The map layer of the front decoration grid: builds the grid's data and
// view from the map file's grid layer, places its big tiles, and is the
// front game layer's way in (viewport, keep-scale, NPC circles, obstacles).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2Int.h"
#include "map/core/PairedMapLayer.h"
#include "map/layers/front/TileGridObjectLayerData.h"
#include "map/layers/front/TileGridObjectLayerView.h"

class MapCamera;

class GridModelLayer : public PairedMapLayer<KXW::Map::TileGridObjectLayerData, KXW::Map::TileGridObjectLayerView> {
 public:
  static constexpr const char* kKeepScaleAsset = "Assets/Res/config/keep_decoration_size.asset";
  static constexpr const char* kKeepScaleAsset1 = "Assets/Res/config/keep_decoration1_size.asset";

  // Registers the grid layer's maker with the map's factories.
  static void RegisterLayerMaker();

  GridModelLayer() { mBigTilesInViewport.reserve(100); }

  void OnDestroy() override;
  // A layer whose tile size is not a positive finite number, or without a row or a column, is
  // registered empty: every cell conversion divides by the tile size.
  void Load(KXW::Map::config::MapLayerData* layerData) override;
  void Unload() override;
  void RefreshObjectsInViewport() override {
    if (mLayerData) mLayerData->RefreshObjectsInViewport();
  }
  // Big tiles come from Load only: both raise engine::NotSupportedError.
  virtual bool AddObject(IMapObjectData* objectData);
  virtual bool RemoveObject(int32_t objectID);

  void UpdateObjectScale() {
    if (mLayerData) mLayerData->UpdateObjectScaleAtHeight();
  }
  void OnShowNPC(int64_t npcID, const engine::Vector3& center, float radius) {
    if (mLayerData) mLayerData->OnShowNPC(npcID, center, radius);
  }
  void OnHideNPC(int64_t npcID) {
    if (mLayerData) mLayerData->OnHideNPC(npcID);
  }
  // A snapshot of the big tiles under the map's viewport; it does not follow later moves.
  void ShowObstacles(bool visible);
  // 0 for an empty cell or one outside the grid.
  int32_t GetModelTemplateID(float x, float z) const;
  IMapObjectData* GetObjectData(int32_t x, int32_t y) const {
    return mLayerData ? mLayerData->GetObjectData(x, y) : nullptr;
  }
  IMapObjectData* GetObjectData(int32_t objectID) const {
    return mLayerData ? mLayerData->GetObjectData(objectID) : nullptr;
  }
  engine::Vector2Int FromWorldPositionToCoordinate(const engine::Vector3& position) const;
  engine::Vector2Int FromScreenToCoordinate(const engine::Vector3& screenPos, MapCamera& camera) const;
  engine::Vector3 FromCoordinateToWorldPosition(int32_t x, int32_t y) const;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int32_t x, int32_t y) const;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int32_t x, int32_t y, int32_t width, int32_t height) const;
  size_t objectCount() const { return mLayerData ? mLayerData->objectCount() : 0; }
  bool asyncLoading() const { return mLayerView && mLayerView->asyncLoading(); }
  void SetAsyncLoading(bool async) {
    if (mLayerView) mLayerView->SetAsyncLoading(async);
  }
  bool disableLODFlicker() const { return mLayerData && mLayerData->disableLODFlicker(); }
  void SetDisableLODFlicker(bool disable) {
    if (mLayerData) mLayerData->SetDisableLODFlicker(disable);
  }


 private:
  std::vector<IMapObjectData*> mBigTilesInViewport;
};
