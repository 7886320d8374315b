#pragma once
// The blend terrain's tiles and their grid. A tile has a terrain type (the
// index of a terrain asset group) and a blend index that picks the group's
// asset: 1..14 are four-bit masks that pushes of the same type OR together
// and pops clear, 15 is the full tile and 16..31 are full-tile variants.
#include <cstdint>
#include <memory>
#include <vector>

#include "map/layers/objects/MapObjectData.h"
#include "map/layers/terrain/GridBasedObjectLayerData.h"

namespace KXW::Map {

class BlendTerrainTileData : public ModelData {
 public:
  static constexpr int32_t kFullTileIndex = 15;

  BlendTerrainTileData(int32_t id, const engine::Vector3& position, int32_t modelTemplateID, int32_t index,
                       int32_t type);

  int32_t type() const { return mType; }
  int32_t index() const { return mIndex; }
  void SetTile(int32_t tileIndex, int32_t tileType) {
    mType = tileType;
    mIndex = tileIndex;
  }
  // Another type replaces the tile; the same type ORs a partial index in and,
  // with changeRandomTile, turns a full one into a drawn full-tile variant.
  void PushTile(int32_t tileIndex, int32_t tileType, bool changeRandomTile);
  // A variant counts as the full tile, then the bits go.
  void PopTile(int32_t tileIndex);
  // What PushTile would give, drawing among the variants not excluded (all of them when none is left).
  int32_t GetPushTileResult(int32_t tileIndex, int32_t tileType, bool changeRandomTile,
                            const std::vector<int32_t>& excludedTileIndices) const;

 private:
  int32_t mType;
  int32_t mIndex;
};

class BlendTerrainLayerData : public GridBasedObjectLayerData {
 public:
  // An empty grid of rows x columns; activity changes apply at once.
  BlendTerrainLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config);

  void OnDestroy() override;
  bool isGameLayer() const override { return true; }
  // Raises engine::NotSupportedError.
  IMapObjectData* FindObjectAtPosition(const engine::Vector3& pos) override;
  IMapObjectData* GetObject(int32_t x, int32_t y) const override { return GetTile(x, y); }

  // Null outside the grid.
  BlendTerrainTileData* GetTile(int32_t x, int32_t y) const;
  // The cell's tile after the change; null outside the grid or for an index of 0 or less.
  BlendTerrainTileData* PushTile(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType, bool setAbsoluteValue,
                                 bool changeRandomTile);
  // False outside the grid or for an index of 0 or less; combinedTileIndex is the given index then.
  bool GetPushTileResult(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType, bool changeRandomTile,
                         const std::vector<int32_t>& excludedTileIndices, int32_t& combinedTileIndex) const;
  // The index after the pop; 0 when the tile went away (its new index has no asset) or there was none.
  int32_t PopTile(int32_t x, int32_t y, int32_t tileIndex);
  void ClearTile(int32_t x, int32_t y);
  // 0 for index 0 or a type and index without an asset that loads.
  int32_t GetModelTemplateID(int32_t tileDataID, int32_t tileType, int32_t tileIndex) const;
  // A square resize that keeps the tiles centred; tile positions stay (the layer moves them).
  void Resize(int32_t newSize);
  // The cell a tile was placed in: its position is the cell's origin corner.
  engine::Vector2Int CellOf(const IMapObjectData& tile) const;

 protected:
  void OnRotationChange(IMapObjectData*) override {}
  void OnScaleChange(IMapObjectData*) override {}
  void OnAddObjectData(IMapObjectData* objectData) override;
  void OnRemoveObjectData(IMapObjectData* objectData) override;
  bool IsAbleToAdd(IMapObjectData*) override { return true; }
  bool InGrid(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < horizontalTileCount() && y < verticalTileCount();
  }

 private:
  // Row by row; null for an empty cell. The records are owned by the base's object map.
  std::vector<BlendTerrainTileData*> mTiles;
};

}  // namespace KXW::Map
