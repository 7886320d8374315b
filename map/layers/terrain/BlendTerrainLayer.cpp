/*
 * Shows a map's blended ground tiles, with coarser blocks at far LODs. The layer turns a loaded
 * record into layer data, which owns the tiles, and a view, which keeps one grid of slots per LOD
 * and draws its scene objects from a pool. When a tile's active state changes, the data calls back
 * into the view, which fills or empties the matching slot. Edits follow one pattern: hide what the
 * cell shows, change the data, then show the result if the cell is in view. The view and the
 * callback use plain pointers, so teardown order matters.
 */
#include "map/layers/terrain/BlendTerrainLayer.h"

#include <cmath>

#include "boot/bundles/Assets.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/scene/Transform.h"
#include "map/core/Map.h"
#include "map/core/MapFileUtils.h"
#include "map/core/MapLayerType.h"
#include "map/core/VarnholtData.h"
#include "map/layers/terrain/TerrainLODFile.h"

using KXW::Map::BlendTerrainTileData;
using KXW::Map::ForEachCell;
using KXW::Map::Rect2D;
using KXW::Map::TerrainLODGrid;

// ---- view ----

BlendTerrainLayerView::BlendTerrainLayerView(RenderTextureBlendTerrainLayerData* layerData, bool asyncLoading)
    : MapLayerView(layerData, asyncLoading),
      mData(layerData),
      mObjectPool([this](int32_t id, int32_t lod) { return OnCreateSceneObject(id, lod); },
                  Map::currentMap && Map::currentMap->isEditorMode()) {
  CreateSceneObjects();
}

// Prepares empty slots only; objects arrive later through ShowObject. The default LODs each get a
// grid of the full tile size, and far LODs take their sizes from the far tile data. With 4 LODs, 2
// of them default, and a single far grid, 3 grids result, and SlotAt maps LOD 3 onto the last of
// them.
void BlendTerrainLayerView::CreateSceneObjects() {
  mTerrainTiles.clear();
  if (!mData) return;
  const int32_t n = mData->lodCount();
  // A layer without a LOD table stays at LOD 0, which needs its grid.
  const int32_t d = n > 0 ? mData->defaultLODCount() : 1;
  mTerrainTiles.reserve(static_cast<size_t>(std::max(n, d)));
  auto add = [this](int32_t rows, int32_t cols) {
    Grid& g = mTerrainTiles.emplace_back();
    // Negative counts must become 0 before the cast to size_t below, where they would turn into
    // huge sizes.
    g.rows = std::max(rows, 0);
    g.cols = std::max(cols, 0);
    g.slots.resize(static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols));
  };
  mDefaultGridCount = d;
  for (int32_t i = 0; i < d; ++i) add(mData->verticalTileCount(), mData->horizontalTileCount());
  const auto& far = mData->otherLODTiles();
  for (int32_t k = 0; k < n - d && k < static_cast<int32_t>(far.size()); ++k) add(far[k].rows, far[k].cols);
}

// Clamps lod in the caller's variable too. Callers hand the same value on to the pool, so an
// object is requested and released under the LOD of the grid that really holds it.
BlendTerrainLayerView::Slot* BlendTerrainLayerView::SlotAt(int32_t x, int32_t y, int32_t& lod) {
  if (mTerrainTiles.empty()) return nullptr;
  lod = std::clamp(lod, 0, gridCount() - 1);
  return mTerrainTiles[static_cast<size_t>(lod)].At(x, y);
}

// The pool is given the template id and LOD the object was requested with, so the slot may be
// cleared only after the call.
void BlendTerrainLayerView::Release(Slot& slot, int32_t lod) {
  mObjectPool.Release(slot.modelTemplateID, lod, slot.obj.Get());
  slot = Slot{};
}

void BlendTerrainLayerView::ShowObject(IMapObjectData* data, int32_t x, int32_t y, int32_t lod) {
  Slot* slot = data ? SlotAt(x, y, lod) : nullptr;
  if (!slot) return;
  const int32_t templateID = data->GetModelTemplateID();
  // A second show of the cell replaces what it shows; the same asset is only placed again.
  if (slot->obj && slot->modelTemplateID != templateID) Release(*slot, lod);
  // Checked after the release above, so a tile whose template has become 0 also loses the object
  // it was showing.
  if (templateID == 0) return;
  if (!slot->obj) {
    engine::SceneObject* obj = mObjectPool.Require(templateID, lod);
    // The slot stays empty on failure, so a later show of the cell tries again.
    if (!obj) return;
    // Under the layer's node, whose origin is the map's.
    engine::Transform* t = obj->GetTransform();
    if (engine::SceneObject* root = mRoot.Get(); root && t->Parent() != root->GetTransform()) {
      t->SetParent(root->GetTransform(), false);
    }
    slot->obj = obj;
    slot->modelTemplateID = templateID;
  }
  engine::Transform* t = slot->obj->GetTransform();
  // Written even when the object was already there, so a tile that moved or turned is followed
  // without a new request to the pool.
  t->SetLocalPosition(data->GetPosition());
  t->SetLocalRotation(data->GetRotation());
}

// The cell and LOD alone decide what is hidden; the tile data is not read, and hiding an empty
// cell does nothing.
void BlendTerrainLayerView::HideObject(IMapObjectData*, int32_t x, int32_t y, int32_t lod) {
  if (Slot* slot = SlotAt(x, y, lod); slot && slot->obj) Release(*slot, lod);
}

void BlendTerrainLayerView::OnObjectActiveStateChange(IMapObjectData* tileData, int32_t x, int32_t y, int32_t lod) {
  if (!tileData) return;
  if (tileData->IsObjActive()) {
    ShowObject(tileData, x, y, lod);
  } else {
    HideObject(tileData, x, y, lod);
  }
}

engine::SceneObject* BlendTerrainLayerView::OnCreateSceneObject(int32_t modelTemplateID, int32_t lod) {
  Map* map = Map::currentMap;
  if (!map || !map->view()) return nullptr;
  auto* t = KXW::Map::ModelTemplate::Find(modelTemplateID);
  return map->view()->LoadSceneObject(t ? t->GetLODAssetPath(lod) : std::string());
}

// Searches the default LODs from 0 upwards and returns the first whose slot holds an object, or
// -1. Far grids are left out because their cells are blocks, not tiles. Slots are stored row by
// row: with 10 columns, cell (3, 2) is slot 23.
int32_t BlendTerrainLayerView::ShownLOD(int32_t x, int32_t y) const {
  for (int32_t lod = 0; lod < mDefaultGridCount; ++lod) {
    const Grid& g = mTerrainTiles[static_cast<size_t>(lod)];
    if (x >= 0 && y >= 0 && x < g.cols && y < g.rows && g.slots[static_cast<size_t>(y) * g.cols + x].obj) return lod;
  }
  return -1;
}

void BlendTerrainLayerView::ResizeDefaultGrids(int32_t newSize) {
  for (int32_t lod = 0; lod < mDefaultGridCount; ++lod) {
    Grid& g = mTerrainTiles[static_cast<size_t>(lod)];
    for (Slot& s : g.slots) {
      // Must come before the assign below, which wipes the template ids the pool needs to take the
      // objects back.
      if (s.obj) Release(s, lod);
    }
    g.rows = g.cols = std::max(newSize, 0);
    g.slots.assign(static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols), Slot{});
  }
}

// Unlike SlotAt, this does not clamp: a LOD or cell outside the grids gives null.
engine::SceneObject* BlendTerrainLayerView::GetSceneObject(int32_t x, int32_t y, int32_t lod) const {
  if (lod < 0 || lod >= gridCount()) return nullptr;
  const Grid& g = mTerrainTiles[static_cast<size_t>(lod)];
  if (x < 0 || y < 0 || x >= g.cols || y >= g.rows) return nullptr;
  return g.slots[static_cast<size_t>(y) * g.cols + x].obj.Get();
}

size_t BlendTerrainLayerView::shownCount() const {
  size_t n = 0;
  for (const Grid& g : mTerrainTiles) {
    for (const Slot& s : g.slots) n += s.obj ? 1 : 0;
  }
  return n;
}

void BlendTerrainLayerView::OnDestroy() {
  for (int32_t lod = 0; lod < gridCount(); ++lod) {
    // Shown objects go back to the pool before it is torn down, so no slot still refers to one
    // afterwards.
    for (Slot& s : mTerrainTiles[static_cast<size_t>(lod)].slots) {
      if (s.obj) Release(s, lod);
    }
  }
  mObjectPool.OnDestroy();
  MapLayerView::OnDestroy();
}

// ---- layer ----

void BlendTerrainLayer::RegisterLayerMaker() {
  Map::SetLayerMaker(MapLayerType::kBlendTerrainLayer, [] { return std::make_shared<BlendTerrainLayer>(); });
}

namespace {
// Initialising this constant is what runs the registration, at static initialisation; the comma
// expression merely supplies a value for it.
[[maybe_unused]] const bool gBlendTerrainLayerMaker = (BlendTerrainLayer::RegisterLayerMaker(), true);

// The finite test is needed for infinity, which would pass the comparison; NaN fails either way.
bool ValidTileSize(float v) { return std::isfinite(v) && v > 0; }

std::optional<std::vector<uint8_t>> ReadLODFile(const std::string& path) {
  // A map without the file has no far LODs; that is not worth a log line.
  if (!ResourceMgr::Exists(path)) return std::nullopt;
  return KXW::Map::Utils::GetBytes(path);
}
}  // namespace

// A record of another type leaves the layer without data or view, which the editing methods check
// for. A record with bad dimensions still yields a layer, but with 0 x 0 tiles of size 1, so the
// map gets an empty layer rather than none. The layer is added to the map last, once data, view
// and callback are in place.
void BlendTerrainLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::BlendTerrainLayerData*>(layerData);
  if (!record) return;
  const bool valid = ValidTileSize(record->tileWidth) && ValidTileSize(record->tileHeight) && record->rows >= 0 &&
                     record->cols >= 0;
  if (!valid) {
    D::Error("blend terrain layer {0} refused: tile size {1} x {2} and {3} x {4} tiles; it stays empty", record->name,
             record->tileWidth, record->tileHeight, record->cols, record->rows);
  }
  const MapLayerDataHeader header(record->id(), record->name, valid ? record->rows : 0, valid ? record->cols : 0,
                                  valid ? record->tileWidth : 1, valid ? record->tileHeight : 1, GridType::Rectangle,
                                  record->offset);
  std::shared_ptr<KXW::Map::MapLayerLODConfig> lods = KXW::Map::ToRuntimeLODConfig(record->config);
  const int32_t lodCount = lods ? static_cast<int32_t>(lods->lodConfigs.size()) : 0;
  std::vector<TerrainLODGrid> farGrids;
  std::vector<TerrainRenderTextureLODSetting> settings;
  // Without a LOD table no LOD could be a far one.
  if (Map* map = Map::currentMap; map && lodCount > 0 && valid) {
    const std::string path = map->dataFolder() + kTerrainLODFile;
    if (const std::optional<std::vector<uint8_t>> bytes = LoadLODFileBytes(path)) {
      LoadLODData(*bytes, path, lodCount, farGrids, settings);
    }
  }
  mLayerData = std::make_shared<RenderTextureBlendTerrainLayerData>(header, lods, std::move(farGrids),
                                                                    std::move(settings));
  mLayerData->isLoading = true;
  if (valid) {
    const size_t cols = static_cast<size_t>(record->cols);
    const size_t count = record->tiles.size();
    for (size_t y = 0; y < static_cast<size_t>(record->rows); ++y) {
      for (size_t x = 0; x < cols; ++x) {
        // Tiles are stored row by row, and a short list leaves the remaining cells empty. With 3
        // columns, 2 rows and 4 records, row 0 is filled and row 1 gets only its first cell.
        const size_t i = y * cols + x;
        if (i >= count) break;
        if (const auto* t = record->tiles[i].get()) {
          mLayerData->PushTile(static_cast<int32_t>(x), static_cast<int32_t>(y), t->index, t->type, false, false);
        }
      }
    }
  }
  mLayerView = std::make_unique<BlendTerrainLayerView>(mLayerData.get(), false);
  mLayerView->SetActive(record->active);
  BlendTerrainLayerView* view = mLayerView.get();
  // The lambda keeps a plain pointer to the view, so the callback has to be removed before the
  // view is destroyed, as OnDestroy does.
  mLayerData->SetTerrainObjectActiveCallback(
      [view](IMapObjectData* o, int32_t x, int32_t y, int32_t lod) { view->OnObjectActiveStateChange(o, x, y, lod); });
  mLayerData->isLoading = false;
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
}

void BlendTerrainLayer::LoadLODData(const std::string& path, int32_t lodCount, std::vector<TerrainLODGrid>& lodTiles,
                                    std::vector<TerrainRenderTextureLODSetting>& lodSettings) {
  // Both outputs are emptied first, so a file that does not exist leaves no earlier LODs behind.
  lodTiles.clear();
  lodSettings.clear();
  if (const std::optional<std::vector<uint8_t>> bytes = ReadLODFile(path)) {
    LoadLODData(*bytes, path, lodCount, lodTiles, lodSettings);
  }
}

std::optional<std::vector<uint8_t>> BlendTerrainLayer::LoadLODFileBytes(const std::string& path) const {
  return ReadLODFile(path);
}

// Turns the file's grids and settings into far LODs, with entry k of both outputs describing the
// same LOD. Without a current map, or when the reader refuses the bytes, both outputs stay empty.
void BlendTerrainLayer::LoadLODData(std::span<const uint8_t> bytes, const std::string& path, int32_t lodCount,
                                    std::vector<TerrainLODGrid>& lodTiles,
                                    std::vector<TerrainRenderTextureLODSetting>& lodSettings) {
  lodTiles.clear();
  lodSettings.clear();
  Map* map = Map::currentMap;
  if (!map) return;
  KXW::Map::TerrainLODFileResult read = KXW::Map::ReadTerrainLODFile(bytes, lodCount);
  if (!read.file) {
    D::Error("terrain LOD file {0} refused ({1}); the ground has no far LODs", path, read.error);
    return;
  }
  if (read.trailingBytes > 0) {
    D::Warning("terrain LOD file {0}: {1} bytes after the last setting are ignored", path,
               static_cast<int64_t>(read.trailingBytes));
  }
  const KXW::Map::TerrainLODFile& file = *read.file;
  // Far LOD k shows grid k; grids past the settings have no LOD to show them.
  for (size_t k = 0; k < file.settings.size(); ++k) {
    // Relies on the reader returning at least one grid for each setting.
    const KXW::Map::TerrainLODFile::Grid& g = file.grids[k];
    TerrainLODGrid& grid = lodTiles.emplace_back();
    grid.rows = g.rows;
    grid.cols = g.cols;
    grid.blocks.reserve(g.blocks.size());
    for (const KXW::Map::TerrainLODFile::Block& b : g.blocks) {
      const int32_t id = map->nextCustomObjectID();
      const std::string& asset = file.assetPaths[static_cast<size_t>(b.assetIndex)];
      KXW::Map::ModelTemplate* t = map->GetOrCreateModelTemplate(id, asset, false, false, true);
      // The template may be one that already existed for this asset, so its own id is used rather
      // than the new object id. Without a template the id is 0, which ShowObject treats as nothing
      // to show.
      grid.blocks.push_back(std::make_shared<KXW::Map::ModelData>(
          id, KXW::Map::ObjectFlag::None, b.position, engine::Quaternion::Euler(0, 180, 0), engine::Vector3(1, 1, 1),
          t ? t->id() : 0));
    }
  }
  for (const KXW::Map::TerrainLODFile::Setting& s : file.settings) {
    lodSettings.emplace_back(s.cameraHeight, s.blockSize).SetRealBlockSize(s.realBlockSize);
  }
  // Every block asset is in memory before the first switch to a far LOD: the templates hold theirs.
  for (const std::string& asset : file.assetPaths) {
    // Loads just the listed assets that have no template, such as those used only by grids past
    // the settings.
    if (!asset.empty() && !map->FindModelTemplate(asset)) AB::Assets::LoadAssetT<engine::SceneObject>(asset, nullptr, false);
  }
}

void BlendTerrainLayer::OnDestroy() {
  // The callback goes first, since it points at the view. The view goes next, while the data it
  // points at still exists, and the data is released last.
  if (mLayerData) mLayerData->SetTerrainObjectActiveCallback(nullptr);
  if (mLayerView) mLayerView->OnDestroy();
  mLayerView.reset();
  if (mLayerData) {
    if (Map* map = Map::currentMap) map->DestroyObject(mLayerData.get());
  }
  mLayerData.reset();
}

void BlendTerrainLayer::Unload() {
  if (Map* map = Map::currentMap) map->RemoveMapLayerByID(id());
}

// True when the cell shows a tile at present: the current LOD must be a default one, as far LODs
// show blocks, and the cell must lie in the last viewport. Callers must have checked that the
// layer data exists.
bool BlendTerrainLayer::ShowsAt(int32_t x, int32_t y) const {
  return mLayerData->IsDefaultLOD(mLayerData->currentLOD()) &&
         mLayerData->GetViewRect(mLayerData->lastViewport()).Contains(x, y);
}

void BlendTerrainLayer::HideShown(BlendTerrainTileData* tile, int32_t x, int32_t y) {
  if (!tile || !mLayerView) return;
  // Asks the view which LOD really holds the object instead of assuming the current one, so the
  // object is released from the right grid.
  const int32_t lod = mLayerView->ShownLOD(x, y);
  if (lod >= 0) mLayerView->HideObject(tile, x, y, lod);
}

void BlendTerrainLayer::ShowNew(BlendTerrainTileData* tile, int32_t x, int32_t y) {
  if (!tile) return;
  const bool shown = ShowsAt(x, y);
  // The active flag is written for cells out of view as well, so that it agrees with what the view
  // shows.
  mLayerData->SetObjectActiveImpl(tile, shown);
  if (shown && mLayerView) mLayerView->ShowObject(tile, x, y, mLayerData->currentLOD());
}

void BlendTerrainLayer::PushTile(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType, bool changeRandomTile) {
  if (!mLayerData) return;
  // Hidden before the push, while the slot still matches the old tile; ShowNew then shows whatever
  // the push returned.
  HideShown(mLayerData->GetTile(x, y), x, y);
  ShowNew(mLayerData->PushTile(x, y, tileIndex, tileType, false, changeRandomTile), x, y);
}

void BlendTerrainLayer::SetTile(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType) {
  if (!mLayerData) return;
  BlendTerrainTileData* tile = mLayerData->GetTile(x, y);
  // Index 0 means clearing the cell. The object is hidden before ClearTile, because the tile
  // pointer should not be used after it.
  if (tileIndex == 0) {
    if (!tile) return;
    HideShown(tile, x, y);
    mLayerData->ClearTile(x, y);
    return;
  }
  HideShown(tile, x, y);
  ShowNew(mLayerData->PushTile(x, y, tileIndex, tileType, true, true), x, y);
}

void BlendTerrainLayer::PopTile(int32_t x, int32_t y, int32_t tileIndex) {
  if (!mLayerData) return;
  BlendTerrainTileData* tile = mLayerData->GetTile(x, y);
  if (!tile) return;
  HideShown(tile, x, y);
  // The tile pointer is used again only when the result is above 0; otherwise the cell stays
  // hidden.
  if (mLayerData->PopTile(x, y, tileIndex) > 0) ShowNew(tile, x, y);
}

bool BlendTerrainLayer::GetPushTileResult(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType,
                                          bool changeRandomTile, const std::vector<int32_t>& excludedTileIndices,
                                          int32_t& combindTileIndex) const {
  // Set up front so that the caller gets the requested index back even when there is no layer
  // data.
  combindTileIndex = tileIndex;
  return mLayerData &&
         mLayerData->GetPushTileResult(x, y, tileIndex, tileType, changeRandomTile, excludedTileIndices, combindTileIndex);
}

// Makes the tile area newSize x newSize. A negative size or one equal to the present column count
// changes nothing.
void BlendTerrainLayer::Resize(int32_t newSize) {
  if (!mLayerData || newSize < 0 || newSize == mLayerData->horizontalTileCount()) return;
  // Objects shown are released first; the tiles then show again from their new cells.
  if (mLayerView) mLayerView->ResizeDefaultGrids(newSize);
  std::vector<IMapObjectData*> all;
  mLayerData->GetAllObjects(all);
  // Marked inactive while the old cells still exist, to match the view's emptied grids; ShowNew
  // below sets the flag afresh for the tiles that remain.
  for (IMapObjectData* o : all) mLayerData->SetObjectActiveImpl(o, false);
  mLayerData->Resize(newSize);
  ForEachCell(Rect2D(0, 0, newSize - 1, newSize - 1), [&](int32_t x, int32_t y) {
    BlendTerrainTileData* tile = mLayerData->GetTile(x, y);
    if (!tile) return;
    // Has to precede ShowNew, which copies the tile's position onto its scene object.
    mLayerData->SetObjectPosition(tile->GetEntityID(), mLayerData->FromCoordinateToWorldPosition(x, y));
    ShowNew(tile, x, y);
  });
}
