#pragma once
// The data of every blend-terrain layer: the tile grid at its D default LODs,
// and at the last LODs of its table the far LODs, at which the ground is a
// coarse grid of ready-made blocks, each standing for realBlockSize x
// realBlockSize tiles. Far grids and their settings come from the terrain LOD
// file; without it every LOD is a default one.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "map/layers/terrain/BlendTerrainLayerData.h"

class MapCamera;

class TerrainRenderTextureLODSetting {
 public:
  TerrainRenderTextureLODSetting(float height, int32_t s) : cameraHeight(height), blockSize(s) {}
  int32_t realBlockSize() const { return mRealBlockSize; }
  void SetRealBlockSize(int32_t v) { mRealBlockSize = v; }

  // From this camera height up, CalculateExtraLODFromCameraHeight picks the setting.
  float cameraHeight;
  // Relative to the previous setting; the real block size is their running product.
  int32_t blockSize;

 private:
  int32_t mRealBlockSize = 0;
};

namespace KXW::Map {

// One far LOD's blocks, indexed [row, column].
struct TerrainLODGrid {
  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<std::shared_ptr<ModelData>> blocks;
  ModelData* At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < cols && y < rows ? blocks[static_cast<size_t>(y) * cols + x].get() : nullptr;
  }
};

}  // namespace KXW::Map

class RenderTextureBlendTerrainLayerData : public KXW::Map::BlendTerrainLayerData {
 public:
  using SetActiveCallback = std::function<void(IMapObjectData* object, int32_t x, int32_t y, int32_t lod)>;

  // Without settings (no file) D is the table's LOD count.
  RenderTextureBlendTerrainLayerData(const MapLayerDataHeader& header, std::shared_ptr<KXW::Map::MapLayerLODConfig> config,
                                     std::vector<KXW::Map::TerrainLODGrid> otherLODTiles,
                                     std::vector<TerrainRenderTextureLODSetting> lodSettings);

  void OnDestroy() override;
  void RefreshObjectsInViewport() override;

  // The layer's per-frame step: a LOD change, or else the delta at the current LOD.
  bool UpdateViewport(const engine::Rect& newViewport, float newZoom) override;
  // Whether the LOD changed; only a zoom that really changed selects.
  bool UpdateLOD(float newZoom);
  // The delta at the current LOD: tiles at a default LOD, blocks at a far one.
  void UpdateViewport(const engine::Rect& newViewport);
  // Between two LODs below N: everything in the old view hidden at the old LOD, then the new view shown.
  void OnLODChanged(int32_t oldLOD, int32_t newLOD, const engine::Rect& newViewport);
  void SetTerrainObjectActiveCallback(SetActiveCallback callback) { mOnSetActive = std::move(callback); }
  // Calls the callback also when the state did not change.
  void SetObjectActive(IMapObjectData* objectData, int32_t x, int32_t y, bool active, int32_t lod);
  using KXW::Map::BlendTerrainLayerData::SetObjectActive;
  bool UpdateViewRect(const KXW::Map::Rect2D& oldViewRect, const KXW::Map::Rect2D& newViewRect, int32_t currentLOD);
  using KXW::Map::BlendTerrainLayerData::UpdateViewRect;
  bool UpdateLODTileViewRect(const KXW::Map::Rect2D& oldViewRect, const KXW::Map::Rect2D& newViewRect, int32_t currentLOD);

  // Floor on the min corner, ceiling on the max corner.
  KXW::Map::Rect2D GetLODTileViewRect(const engine::Rect& viewport, int32_t blockSize) const;
  KXW::Map::Rect2D GetTerrainViewRect(int32_t lod, const engine::Rect& viewport) const;
  IMapObjectData* GetLODTile(int32_t lod, int32_t x, int32_t y) const;
  // (columns, rows).
  engine::Vector2Int GetLODDimension(int32_t lod) const;
  engine::Vector2Int WorldPosToCoordFloor(const engine::Vector3& pos, int32_t blockSize) const;
  engine::Vector2Int WorldPosToCoordCeil(const engine::Vector3& pos, int32_t blockSize) const;
  // The last setting whose camera height the map camera has reached; -1 for none.
  int32_t CalculateExtraLODFromCameraHeight() const;

  // Whether lod is a far LOD that has its grid and setting.
  bool IsFarLOD(int32_t lod) const;
  bool IsDefaultLOD(int32_t lod) const { return !IsFarLOD(lod); }
  const std::vector<TerrainRenderTextureLODSetting>& lodSettings() const { return mLODSettings; }
  const std::vector<KXW::Map::TerrainLODGrid>& otherLODTiles() const { return mOtherLODTiles; }
  int32_t defaultLODCount() const { return mDefaultLODCount; }
  int32_t lodCount() const { return lodConfig() ? static_cast<int32_t>(lodConfig()->lodConfigs.size()) : 0; }

 private:
  std::vector<KXW::Map::TerrainLODGrid> mOtherLODTiles;
  std::vector<TerrainRenderTextureLODSetting> mLODSettings;
  SetActiveCallback mOnSetActive;
  int32_t mDefaultLODCount = 0;
};

// A far-LOD block of the builder below.
struct TerrainLODTileData {
  TerrainLODTileData(const engine::Vector3& pos, int32_t index) : assetIndex(index), position(pos) {}
  int32_t assetIndex;
  engine::Vector3 position;
};

// Builds far-LOD grids from settings; nothing in the game calls it, and it makes no templates and writes no file.
class RenderTextureTerrainLODDataCreator {
 public:
  void CreateLODDatas(const KXW::Map::BlendTerrainLayerData& layerData, std::vector<TerrainRenderTextureLODSetting> settings,
                      const std::string& assetFolder, MapCamera* camera);
  // Square, and every real block size divides the rows.
  static bool CheckValidation(const KXW::Map::BlendTerrainLayerData& layerData,
                              const std::vector<TerrainRenderTextureLODSetting>& settings);
  void CreateOtherDataAtHeight(const KXW::Map::BlendTerrainLayerData& layerData, float cameraHeight, int32_t lod, int32_t size,
                               const std::string& assetFolder, MapCamera* camera,
                               const std::vector<TerrainRenderTextureLODSetting>& settings);
  // Asset index 0 at the origin.
  int32_t CreateModelTemplate(const KXW::Map::BlendTerrainLayerData& layerData, float cameraHeight, int32_t id, int32_t lod,
                              int32_t x, int32_t y, int32_t size, const std::string& assetFolder, MapCamera* camera,
                              const std::vector<TerrainRenderTextureLODSetting>& settings,
                              engine::Vector3& blockPos);
  // The centre of the block of size x size tiles at (x, y).
  static engine::Vector3 CalculateLODTilePosition(const KXW::Map::BlendTerrainLayerData& layerData, int32_t x, int32_t y,
                                                  int32_t size);
  void Save(const std::string&) {}

  struct Grid {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<TerrainLODTileData> tiles;  // row by row
  };
  std::vector<std::string> mUsedAssets;
  std::vector<Grid> mOtherLODTiles;
  std::vector<TerrainRenderTextureLODSetting> mLODSettings;
};

// Shows a far-LOD terrain data's LODs in the debug GUI and, in the editor, its viewports.
class RenderTextureBlendTerrainLayerDataDebug : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "RenderTextureBlendTerrainLayerDataDebug";

  // "current lod: {0}, last lod: {1}".
  void OnGUI() override;
  // The data's last viewport in cyan, the map's viewport in blue.
  void OnDrawDebugShapes() override;
  static void DrawCube(const engine::Vector3& center, const engine::Vector2& size, const engine::Color& color);
  std::shared_ptr<engine::Component> Clone() const override {
    return CloneAs<RenderTextureBlendTerrainLayerDataDebug>();
  }

  std::weak_ptr<RenderTextureBlendTerrainLayerData> layerData;
  bool showGizmo = true;
};
