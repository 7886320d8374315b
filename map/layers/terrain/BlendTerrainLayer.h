#pragma once
// The ground of the world map: the blend terrain's map layer, which builds
// its far-LOD data and view from the map file's blend-terrain layer and the
// terrain LOD file, keeps data and view in step when tiles change, and
// forwards the per-frame viewport update; and the view, one grid of pooled
// scene objects per LOD.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "map/core/PairedMapLayer.h"
#include "map/core/SceneObjectPool.h"
#include "map/layers/terrain/RenderTextureBlendTerrainLayerData.h"

class BlendTerrainLayerView : public MapLayerView {
 public:
  BlendTerrainLayerView(RenderTextureBlendTerrainLayerData* layerData, bool asyncLoading);

  // Every object still shown goes back to the pool first, so the pool's end takes it too.
  void OnDestroy() override;
  void SetZoom(float, bool) override {}
  void ReloadVisibleViews() override {}

  // D grids of the tile grid's size, then one per far LOD of its far grid's size.
  void CreateSceneObjects();
  // A LOD beyond the last grid uses the last grid; a tile without a template shows nothing.
  void ShowObject(IMapObjectData* data, int32_t x, int32_t y, int32_t lod);
  void HideObject(IMapObjectData* data, int32_t x, int32_t y, int32_t lod);
  void OnObjectActiveStateChange(IMapObjectData* tileData, int32_t x, int32_t y, int32_t lod);
  engine::SceneObject* OnCreateSceneObject(int32_t modelTemplateID, int32_t lod);

  // The default LOD whose grid shows the cell; -1 for none.
  int32_t ShownLOD(int32_t x, int32_t y) const;
  // The default LODs' grids at a new square size; they must hold nothing.
  void ResizeDefaultGrids(int32_t newSize);
  engine::SceneObject* GetSceneObject(int32_t x, int32_t y, int32_t lod) const;
  int32_t gridCount() const { return static_cast<int32_t>(mTerrainTiles.size()); }
  // Scene objects shown in all grids.
  size_t shownCount() const;

 private:
  struct Slot {
    engine::Ref<engine::SceneObject> obj;
    int32_t modelTemplateID = 0;  // the pool key it came under
  };
  struct Grid {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<Slot> slots;  // [y, x]
    Slot* At(int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < cols && y < rows ? &slots[static_cast<size_t>(y) * cols + x] : nullptr;
    }
  };
  Slot* SlotAt(int32_t x, int32_t y, int32_t& lod);
  void Release(Slot& slot, int32_t lod);

  RenderTextureBlendTerrainLayerData* mData;
  std::vector<Grid> mTerrainTiles;
  int32_t mDefaultGridCount = 0;
  OptimizedSceneObjectPool mObjectPool;
};

class BlendTerrainLayer : public PairedMapLayer<RenderTextureBlendTerrainLayerData, BlendTerrainLayerView> {
 public:
  static constexpr const char* kTerrainLODFile = "/Res/terrain_lod_data.bytes";

  // Registers the blend terrain's maker with the map's factories.
  static void RegisterLayerMaker();

  void OnDestroy() override;
  // A layer whose tile size is not a positive finite number is registered empty.
  void Load(KXW::Map::config::MapLayerData* layerData) override;
  void Unload() override;
  void RefreshObjectsInViewport() override {
    if (mLayerData) mLayerData->RefreshObjectsInViewport();
  }

  // Reads the terrain LOD file at path for a layer of lodCount LODs. A missing
  // file, or one that is refused (logged with its first problem), gives no far
  // grids and no settings, and leaves no object or template behind.
  static void LoadLODData(const std::string& path, int32_t lodCount, std::vector<KXW::Map::TerrainLODGrid>& lodTiles,
                          std::vector<TerrainRenderTextureLODSetting>& lodSettings);
  // The same from the file's bytes; path names it in the log.
  static void LoadLODData(std::span<const uint8_t> bytes, const std::string& path, int32_t lodCount,
                          std::vector<KXW::Map::TerrainLODGrid>& lodTiles,
                          std::vector<TerrainRenderTextureLODSetting>& lodSettings);

  // The file's bytes through the resource manager; nothing when the map has no file.
  virtual std::optional<std::vector<uint8_t>> LoadLODFileBytes(const std::string& path) const;

  // The cell's object follows: hidden where it was shown, and the new tile shown at the
  // current LOD while that is a default LOD and the cell is in view.
  void PushTile(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType, bool changeRandomTile);
  void SetTile(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType);
  void PopTile(int32_t x, int32_t y, int32_t tileIndex);
  KXW::Map::BlendTerrainTileData* GetTile(int32_t x, int32_t y) const {
    return mLayerData ? mLayerData->GetTile(x, y) : nullptr;
  }
  bool GetPushTileResult(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType, bool changeRandomTile,
                         const std::vector<int32_t>& excludedTileIndices, int32_t& combindTileIndex) const;
  // The tiles and their shown objects move to their new cells.
  void Resize(int32_t newSize);
  bool asyncLoading() const { return mLayerView && mLayerView->asyncLoading(); }
  void SetAsyncLoading(bool async) {
    if (mLayerView) mLayerView->SetAsyncLoading(async);
  }

 private:
  bool ShowsAt(int32_t x, int32_t y) const;
  void HideShown(KXW::Map::BlendTerrainTileData* tile, int32_t x, int32_t y);
  void ShowNew(KXW::Map::BlendTerrainTileData* tile, int32_t x, int32_t y);
};
