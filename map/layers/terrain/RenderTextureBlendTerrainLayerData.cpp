/*
 * Shows and hides the objects of a blend terrain as viewport and zoom change, taking them from the
 * tile grid at default LODs and from one coarse block grid per far LOD. A zoom that selects
 * another LOD hides the old view and shows the new one; otherwise only the delta between the last
 * and the new viewport is applied. Both paths go through SetObjectActive and then store
 * mLastViewport, the base of the next delta. A builder that lays out block grids from settings and
 * a debug component that draws the viewports follow.
 */
#include "map/layers/terrain/RenderTextureBlendTerrainLayerData.h"

#include <algorithm>

#include "engine/gui/Gui.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Debug.h"
#include "engine/text/Format.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"

using KXW::Map::ForEachCell;
using KXW::Map::Rect2D;
using KXW::Map::TerrainLODGrid;

RenderTextureBlendTerrainLayerData::RenderTextureBlendTerrainLayerData(
    const MapLayerDataHeader& header, std::shared_ptr<KXW::Map::MapLayerLODConfig> config,
    std::vector<TerrainLODGrid> otherLODTiles, std::vector<TerrainRenderTextureLODSetting> lodSettings)
    : BlendTerrainLayerData(header, std::move(config)),
      mOtherLODTiles(std::move(otherLODTiles)),
      mLODSettings(std::move(lodSettings)) {
  // Far LODs take the end of the table: 5 LODs with 2 settings give 3 default LODs, so LODs 3 and
  // 4 are far. With more settings than LODs the count stays at 0 instead of going negative.
  mDefaultLODCount = std::max(lodCount() - static_cast<int32_t>(mLODSettings.size()), 0);
}

// The grids own their blocks, so they are cleared only after the map has been handed each raw
// pointer. Once they are empty, IsFarLOD is false for every LOD and lookups fall back to the tile
// grid.
void RenderTextureBlendTerrainLayerData::OnDestroy() {
  BlendTerrainLayerData::OnDestroy();
  if (::Map* map = ::Map::currentMap) {
    for (const TerrainLODGrid& g : mOtherLODTiles) {
      for (const auto& block : g.blocks) {
        if (block) map->DestroyObject(block.get());
      }
    }
  }
  mOtherLODTiles.clear();
}

// Applies the delta since mLastViewport, so a viewport that has not moved switches nothing.
void RenderTextureBlendTerrainLayerData::RefreshObjectsInViewport() {
  if (::Map* map = ::Map::currentMap) UpdateViewport(map->viewport());
}

// The LOD is settled first because the delta has to be taken in the grid that is on show. The
// result tells of a LOD change alone: a viewport that merely moved still returns false.
bool RenderTextureBlendTerrainLayerData::UpdateViewport(const engine::Rect& newViewport, float newZoom) {
  if (!UpdateLOD(newZoom)) {
    UpdateViewport(newViewport);
    return false;
  }
  OnLODChanged(lastLOD(), currentLOD(), newViewport);
  return true;
}

bool RenderTextureBlendTerrainLayerData::UpdateLOD(float newZoom) {
  // mLastZoom stays as it was on this return, so a run of tiny zoom steps adds up against it until
  // the difference counts.
  if (engine::Mathf::Approximately(newZoom, mLastZoom)) return false;
  mLastZoom = newZoom;
  return SetZoom(newZoom);
}

// Both sizes are tested so that callers may index mLODSettings and mOtherLODTiles with lod -
// mDefaultLODCount unchecked. With 3 default LODs, 2 settings and 2 grids, LOD 2 gives k = -1 and
// is default, 3 and 4 are far, and 5 is not. A LOD whose grid is missing counts as default and
// uses the tiles.
bool RenderTextureBlendTerrainLayerData::IsFarLOD(int32_t lod) const {
  const int32_t k = lod - mDefaultLODCount;
  return k >= 0 && k < static_cast<int32_t>(mLODSettings.size()) && k < static_cast<int32_t>(mOtherLODTiles.size());
}

void RenderTextureBlendTerrainLayerData::UpdateViewport(const engine::Rect& newViewport) {
  if (!(newViewport == mLastViewport)) {
    const int32_t lod = currentLOD();
    if (IsFarLOD(lod)) {
      const int32_t b = mLODSettings[static_cast<size_t>(lod - mDefaultLODCount)].realBlockSize();
      // Both rects are computed with the same block size, so they are in the same cells and can be
      // compared.
      UpdateLODTileViewRect(GetLODTileViewRect(mLastViewport, b), GetLODTileViewRect(newViewport, b), lod);
    } else {
      UpdateViewRect(GetViewRect(mLastViewport), GetViewRect(newViewport), lod);
    }
  }
  mLastViewport = newViewport;
}

// Returns whether the rects differ, not whether any tile was switched. The LOD does not affect
// which tiles are taken; it is just passed on to the callback.
bool RenderTextureBlendTerrainLayerData::UpdateViewRect(const Rect2D& oldViewRect, const Rect2D& newViewRect,
                                                        int32_t lod) {
  if (oldViewRect == newViewRect) return false;
  KXW::Map::ForEachDeltaCell(oldViewRect, newViewRect, horizontalTileCount(), verticalTileCount(),
                             [&](int32_t x, int32_t y, bool active) { SetObjectActive(GetTile(x, y), x, y, active, lod); });
  return true;
}

bool RenderTextureBlendTerrainLayerData::UpdateLODTileViewRect(const Rect2D& oldViewRect, const Rect2D& newViewRect,
                                                               int32_t lod) {
  // The far test guards the index into mOtherLODTiles below.
  if (oldViewRect == newViewRect || !IsFarLOD(lod)) return false;
  const TerrainLODGrid& grid = mOtherLODTiles[static_cast<size_t>(lod - mDefaultLODCount)];
  KXW::Map::ForEachDeltaCell(oldViewRect, newViewRect, grid.cols, grid.rows,
                             [&](int32_t x, int32_t y, bool active) { SetObjectActive(grid.At(x, y), x, y, active, lod); });
  return true;
}

// The old view is worked out from mLastViewport, since that is what was shown at the old LOD, so
// the member may be overwritten only at the end. If either LOD is past the table, nothing is
// switched but the viewport is still stored.
void RenderTextureBlendTerrainLayerData::OnLODChanged(int32_t oldLOD, int32_t newLOD, const engine::Rect& newViewport) {
  const int32_t n = lodCount();
  if (oldLOD < n && newLOD < n) {
    const Rect2D oldRect = GetTerrainViewRect(oldLOD, mLastViewport);
    const Rect2D newRect = GetTerrainViewRect(newLOD, newViewport);
    const engine::Vector2Int oldSize = GetLODDimension(oldLOD), newSize = GetLODDimension(newLOD);
    // Hiding must come before showing: two default LODs share the same tiles, and in the reverse
    // order those in both views would end up hidden. Each rect is clipped to its own LOD's grid,
    // as a viewport can reach past the terrain.
    ForEachCell(KXW::Map::ClipToGrid(oldRect, oldSize.x, oldSize.y),
                [&](int32_t x, int32_t y) { SetObjectActive(GetLODTile(oldLOD, x, y), x, y, false, oldLOD); });
    ForEachCell(KXW::Map::ClipToGrid(newRect, newSize.x, newSize.y),
                [&](int32_t x, int32_t y) { SetObjectActive(GetLODTile(newLOD, x, y), x, y, true, newLOD); });
  }
  mLastViewport = newViewport;
}

// Cells without an object arrive as null and are skipped. The callback runs after the state is set
// and gets no active flag; x and y are cells of the given LOD's grid, so the same pair means
// another place at another LOD.
void RenderTextureBlendTerrainLayerData::SetObjectActive(IMapObjectData* objectData, int32_t x, int32_t y, bool active,
                                                         int32_t lod) {
  if (!objectData) return;
  // Through the base's record of visible objects, so it follows far blocks too.
  SetObjectActiveImpl(objectData, active);
  if (mOnSetActive) mOnSetActive(objectData, x, y, lod);
}

// The viewport's y is world z, and the max corner is part of the rect. With no layer offset, tiles
// 10 wide and blocks of 4, a block spans 40: a viewport from x = 50 to 130 gives floor(1.25) = 1
// and ceil(3.25) = 4. Columns 1 to 4 are thus covered, one more than the viewport touches.
Rect2D RenderTextureBlendTerrainLayerData::GetLODTileViewRect(const engine::Rect& viewport, int32_t blockSize) const {
  const engine::Vector2Int lo = WorldPosToCoordFloor(engine::Vector3(viewport.XMin(), 0, viewport.YMin()), blockSize);
  const engine::Vector2Int hi = WorldPosToCoordCeil(engine::Vector3(viewport.XMax(), 0, viewport.YMax()), blockSize);
  return Rect2D(lo.x, lo.y, hi.x, hi.y);
}

// The rect is in tiles for a default LOD and in blocks for a far one, so it fits only the grid of
// the same LOD.
Rect2D RenderTextureBlendTerrainLayerData::GetTerrainViewRect(int32_t lod, const engine::Rect& viewport) const {
  if (!IsFarLOD(lod)) return GetViewRect(viewport);
  return GetLODTileViewRect(viewport, mLODSettings[static_cast<size_t>(lod - mDefaultLODCount)].realBlockSize());
}

// At a far LOD a cell outside the grid, or one with an empty block slot, gives null.
IMapObjectData* RenderTextureBlendTerrainLayerData::GetLODTile(int32_t lod, int32_t x, int32_t y) const {
  if (!IsFarLOD(lod)) return GetTile(x, y);
  return mOtherLODTiles[static_cast<size_t>(lod - mDefaultLODCount)].At(x, y);
}

engine::Vector2Int RenderTextureBlendTerrainLayerData::GetLODDimension(int32_t lod) const {
  if (!IsFarLOD(lod)) return engine::Vector2Int(horizontalTileCount(), verticalTileCount());
  const TerrainLODGrid& g = mOtherLODTiles[static_cast<size_t>(lod - mDefaultLODCount)];
  return engine::Vector2Int(g.cols, g.rows);
}

// Flooring keeps positions before the layer's origin out of cell 0: 5 units before it, with blocks
// 40 wide, is -0.125 and gives -1, where truncation would give 0. The result is not clamped to the
// grid.
engine::Vector2Int RenderTextureBlendTerrainLayerData::WorldPosToCoordFloor(const engine::Vector3& pos,
                                                                            int32_t blockSize) const {
  const engine::Vector3 o = layerOffset();
  const float b = static_cast<float>(blockSize);
  return engine::Vector2Int(engine::Mathf::FloorToInt((pos.x - o.x) / (tileWidth() * b)),
                            engine::Mathf::FloorToInt((pos.z - o.z) / (tileHeight() * b)));
}

// A position exactly on a block border gives that border's own number: 80 with blocks 40 wide is
// 2, and 81 is 3.
engine::Vector2Int RenderTextureBlendTerrainLayerData::WorldPosToCoordCeil(const engine::Vector3& pos,
                                                                           int32_t blockSize) const {
  const engine::Vector3 o = layerOffset();
  const float b = static_cast<float>(blockSize);
  return engine::Vector2Int(engine::Mathf::CeilToInt((pos.x - o.x) / (tileWidth() * b)),
                            engine::Mathf::CeilToInt((pos.z - o.z) / (tileHeight() * b)));
}

// Searches from the end, so the highest index wins, which is the greatest height reached when the
// settings ascend. With heights 100, 200 and 300 and the camera at 250 the result is 1. It is an
// index into the settings, not a LOD.
int32_t RenderTextureBlendTerrainLayerData::CalculateExtraLODFromCameraHeight() const {
  const float h = KXW::Map::MapMgr::GetMapCameraHeight();
  for (int32_t k = static_cast<int32_t>(mLODSettings.size()) - 1; k >= 0; --k) {
    if (mLODSettings[static_cast<size_t>(k)].cameraHeight <= h) return k;
  }
  return -1;
}

// ---- the builder ----

void RenderTextureTerrainLODDataCreator::CreateLODDatas(const KXW::Map::BlendTerrainLayerData& layerData,
                                                        std::vector<TerrainRenderTextureLODSetting> settings,
                                                        const std::string& assetFolder, MapCamera* camera) {
  // Ascending order matters, as each step reads the real size just stored in the one before: block
  // sizes 4, 2, 2 become 4, 8, 16.
  for (size_t k = 0; k < settings.size(); ++k) {
    settings[k].SetRealBlockSize(k == 0 ? settings[k].blockSize : settings[k].blockSize * settings[k - 1].realBlockSize());
  }
  // Checked before any member is touched, so refused settings leave the previous grids in place.
  if (!CheckValidation(layerData, settings)) return;
  mLODSettings = settings;
  mOtherLODTiles.clear();
  for (size_t k = 0; k < settings.size(); ++k) {
    CreateOtherDataAtHeight(layerData, settings[k].cameraHeight, static_cast<int32_t>(k), settings[k].blockSize,
                            assetFolder, camera, settings);
  }
  Save(assetFolder);
}

bool RenderTextureTerrainLODDataCreator::CheckValidation(const KXW::Map::BlendTerrainLayerData& layerData,
                                                         const std::vector<TerrainRenderTextureLODSetting>& settings) {
  const int32_t rows = layerData.verticalTileCount();
  if (rows != layerData.horizontalTileCount()) return false;
  // The square test above lets the rows stand for the columns too. With 48 rows, real sizes 4, 8
  // and 16 pass while 32 leaves a remainder of 16 and fails. Testing for > 0 first keeps the
  // modulo from dividing by zero, and an empty list passes.
  return std::all_of(settings.begin(), settings.end(), [rows](const TerrainRenderTextureLODSetting& s) {
    return s.realBlockSize() > 0 && rows % s.realBlockSize() == 0;
  });
}

void RenderTextureTerrainLODDataCreator::CreateOtherDataAtHeight(
    const KXW::Map::BlendTerrainLayerData& layerData, float cameraHeight, int32_t lod, int32_t size,
    const std::string& assetFolder, MapCamera* camera, const std::vector<TerrainRenderTextureLODSetting>& settings) {
  const int32_t block = lod == 0 ? size : size * settings[static_cast<size_t>(lod - 1)].blockSize;
  // Returning here avoids a division by zero below and adds no grid.
  if (block < 1) return;
  // The reference holds through the loop because nothing else is appended to mOtherLODTiles until
  // it is done.
  Grid& grid = mOtherLODTiles.emplace_back();
  grid.rows = layerData.verticalTileCount() / block;
  grid.cols = layerData.horizontalTileCount() / block;
  ::Map* map = ::Map::currentMap;
  // j is the column and i the row. The rect includes its max corner, hence the - 1: 48 tiles in
  // blocks of 4 give cells 0 to 11.
  ForEachCell(Rect2D(0, 0, grid.cols - 1, grid.rows - 1), [&](int32_t j, int32_t i) {
    const int32_t id = map ? map->nextCustomObjectID() : 0;
    engine::Vector3 blockPos;
    const int32_t index = CreateModelTemplate(layerData, cameraHeight, id, lod - 1, j, i, size, assetFolder, camera,
                                              settings, blockPos);
    grid.tiles.emplace_back(lod == 0 ? CalculateLODTilePosition(layerData, j, i, block) : blockPos, index);
  });
}

int32_t RenderTextureTerrainLODDataCreator::CreateModelTemplate(const KXW::Map::BlendTerrainLayerData&, float, int32_t,
                                                                int32_t, int32_t, int32_t, int32_t, const std::string&,
                                                                MapCamera*,
                                                                const std::vector<TerrainRenderTextureLODSetting>&,
                                                                engine::Vector3& blockPos) {
  blockPos = engine::Vector3(0, 0, 0);
  return 0;
}

// Takes the midpoint between the block's first tile coordinate and the one just past its last: for
// x = 2 and size 4 that is between columns 8 and 12.
engine::Vector3 RenderTextureTerrainLODDataCreator::CalculateLODTilePosition(const KXW::Map::BlendTerrainLayerData& layerData,
                                                                             int32_t x, int32_t y, int32_t size) {
  const engine::Vector3 a = layerData.FromCoordinateToWorldPosition(x * size, y * size);
  const engine::Vector3 b = layerData.FromCoordinateToWorldPosition(x * size + size, y * size + size);
  return (a + b) * 0.5f;
}

// ---- the debug component ----

void RenderTextureBlendTerrainLayerDataDebug::OnGUI() {
  // The component holds the data weakly, so it does not keep a layer alive; the lock holds it just
  // for this call.
  auto data = layerData.lock();
  if (!::Map::currentMap || !data) return;
  engine::GUILayout::Label(engine::text::Format("current lod: {0}, last lod: {1}", data->currentLOD(), data->lastLOD()),
                           engine::GUIStyle{});
}

// Viewports lie in the ground plane, so their y becomes world z. The last viewport is drawn even
// without a current map.
void RenderTextureBlendTerrainLayerDataDebug::OnDrawDebugShapes() {
  auto data = layerData.lock();
  if (!data) return;
  auto box = [](const engine::Rect& r, const engine::Color& c) {
    DrawCube(engine::Vector3(r.Center().x, 0, r.Center().y), r.Size(), c);
  };
  box(data->lastViewport(), engine::Color::Cyan());
  if (::Map* map = ::Map::currentMap) box(map->viewport(), engine::Color::Blue());
}

void RenderTextureBlendTerrainLayerDataDebug::DrawCube(const engine::Vector3& center, const engine::Vector2& size,
                                                       const engine::Color& color) {
  // The draw colour is shared by all debug drawing, so it is put back afterwards. A height of 0
  // makes the cube a flat rectangle.
  const engine::Color before = engine::Debug::DrawColor();
  engine::Debug::SetDrawColor(color);
  engine::Debug::DrawWireCube(center, engine::Vector3(size.x, 0, size.y));
  engine::Debug::SetDrawColor(before);
}
