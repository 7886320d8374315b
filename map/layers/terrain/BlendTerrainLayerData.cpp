/*
 * Applies the blend rules to single terrain tiles and keeps the layer's tiles in a grid of plain
 * pointers to records that the base class holds. A push or pop first changes a tile's type and
 * index, then looks up the model template for the pair through the current map's asset groups. New
 * and removed tiles go through the base's object map; the add and remove hooks here fill and empty
 * the grid slots, so push and pop write no slot themselves. Without a current map, template
 * lookups give 0 and full tiles are not redrawn.
 */
#include "map/layers/terrain/BlendTerrainLayerData.h"

#include "engine/math/Random.h"
#include "engine/runtime/Errors.h"
#include "map/core/Map.h"
#include "map/core/Utils.h"
#include "map/layers/terrain/TerrainAssetGroup.h"

namespace KXW::Map {

namespace {
// The type's usable full-tile indices; none when the type has no asset group.
std::optional<std::vector<int32_t>> ValidFullTileIndices(int32_t type) {
  ::Map* map = ::Map::currentMap;
  // Like a type without an asset group, this means there is no list to draw from, and the callers
  // then keep the index they have.
  if (!map || !map->data()) return std::nullopt;
  return map->data()->terrainAssetManager().GetAssetValidFullTileIndices(type);
}

// A uniform pick; the index stays when there is nothing to pick from.
int32_t Draw(const std::vector<int32_t>& from, int32_t keep) {
  if (from.empty()) return keep;
  return from[static_cast<size_t>(engine::Random::Shared().Range(0, static_cast<int32_t>(from.size())))];
}
}  // namespace

BlendTerrainTileData::BlendTerrainTileData(int32_t id, const engine::Vector3& position, int32_t modelTemplateID,
                                           int32_t index, int32_t type)
    : ModelData(id, ObjectFlag::None, position, engine::Quaternion::Identity(), engine::Vector3(1, 1, 1),
                modelTemplateID),
      mType(type),
      mIndex(index) {}

// Masks add up by OR: 4 pushed with 3 gives 7, and 7 with 8 gives 15. A tile at 15 or above takes
// no more bits, because 20 | 1 would be 21 and name a different variant. With changeRandomTile the
// draw also runs on the push that has just completed the mask.
void BlendTerrainTileData::PushTile(int32_t tileIndex, int32_t tileType, bool changeRandomTile) {
  if (tileType != mType) {
    // The new type takes the exact index given; a full one is not redrawn here, even with
    // changeRandomTile.
    SetTile(tileIndex, tileType);
    return;
  }
  if (mIndex < kFullTileIndex) mIndex |= tileIndex;
  if (mIndex >= kFullTileIndex && changeRandomTile) {
    if (auto valid = ValidFullTileIndices(mType)) mIndex = Draw(*valid, mIndex);
  }
}

void BlendTerrainTileData::PopTile(int32_t tileIndex) {
  // Variants are not masks, so they drop to 15 before bits are cleared: 20 pop 1 gives 15 & ~1 =
  // 14, while 20 & ~1 would still be 20.
  if (mIndex > kFullTileIndex) mIndex = kFullTileIndex;
  mIndex &= ~tileIndex;
}

// Repeats the rules of PushTile without changing the tile, so a change to one needs the same
// change in the other. A draw here is independent of a later one; to place the very index given
// back, the caller has to set it as an absolute value.
int32_t BlendTerrainTileData::GetPushTileResult(int32_t tileIndex, int32_t tileType, bool changeRandomTile,
                                                const std::vector<int32_t>& excludedTileIndices) const {
  if (tileType != mType) return tileIndex;
  const int32_t r = mIndex < kFullTileIndex ? (mIndex | tileIndex) : mIndex;
  if (r < kFullTileIndex || !changeRandomTile) return r;
  auto valid = ValidFullTileIndices(mType);
  if (!valid) return r;
  const std::vector<int32_t> left = Utils::Substract(*valid, excludedTileIndices);
  return Draw(left.empty() ? *valid : left, r);
}

// ---- the grid ----

BlendTerrainLayerData::BlendTerrainLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config)
    : GridBasedObjectLayerData(header, std::move(config), nullptr),
      mTiles(static_cast<size_t>(std::max(header.rows, 0)) * static_cast<size_t>(std::max(header.cols, 0)), nullptr) {}

void BlendTerrainLayerData::OnDestroy() {
  // Every tile of the grid is one of the base's records, which it retires through the registry.
  mTiles.clear();
  MapObjectLayerData::OnDestroy();
}

IMapObjectData* BlendTerrainLayerData::FindObjectAtPosition(const engine::Vector3&) {
  throw engine::NotSupportedError("BlendTerrainLayerData.FindObjectAtPosition is not implemented");
}

BlendTerrainTileData* BlendTerrainLayerData::GetTile(int32_t x, int32_t y) const {
  if (!InGrid(x, y)) return nullptr;
  // Row by row: in a grid four tiles wide, cell (1, 2) is entry 1 + 2 * 4 = 9.
  return mTiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(horizontalTileCount())];
}

BlendTerrainTileData* BlendTerrainLayerData::PushTile(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType,
                                                      bool setAbsoluteValue, bool changeRandomTile) {
  if (!InGrid(x, y) || tileIndex <= 0) return nullptr;
  BlendTerrainTileData* tile = GetTile(x, y);
  std::shared_ptr<BlendTerrainTileData> made;
  if (!tile) {
    ::Map* map = ::Map::currentMap;
    // The template is 0 at first because its lookup takes the tile's ID; it is set below, once the
    // blend has settled the index.
    made = std::make_shared<BlendTerrainTileData>(map ? map->nextCustomObjectID() : 0,
                                                  FromCoordinateToWorldPosition(x, y), 0, tileIndex, tileType);
    tile = made.get();
  }
  if (setAbsoluteValue) {
    tile->SetTile(tileIndex, tileType);
  } else {
    // A tile just made already has this index, and ORing it in again changes nothing; a full one
    // can still be drawn anew.
    tile->PushTile(tileIndex, tileType, changeRandomTile);
  }
  tile->SetModelTemplateID(GetModelTemplateID(tile->GetEntityID(), tile->type(), tile->index()));
  // Added last, since the add hook can activate the tile at once and its index and template must
  // be final by then.
  if (made) AddObjectData(made);
  return tile;
}

bool BlendTerrainLayerData::GetPushTileResult(int32_t x, int32_t y, int32_t tileIndex, int32_t tileType,
                                              bool changeRandomTile, const std::vector<int32_t>& excludedTileIndices,
                                              int32_t& combinedTileIndex) const {
  combinedTileIndex = tileIndex;
  if (!InGrid(x, y) || tileIndex <= 0) return false;
  if (const BlendTerrainTileData* tile = GetTile(x, y)) {
    combinedTileIndex = tile->GetPushTileResult(tileIndex, tileType, changeRandomTile, excludedTileIndices);
  }
  return true;
}

int32_t BlendTerrainLayerData::PopTile(int32_t x, int32_t y, int32_t tileIndex) {
  BlendTerrainTileData* tile = GetTile(x, y);
  if (!tile) return 0;
  tile->PopTile(tileIndex);
  if (tile->index() != 0) {
    const int32_t templateID = GetModelTemplateID(tile->GetEntityID(), tile->type(), tile->index());
    // A remaining index without an asset takes the whole tile away: in a group with nothing at 6,
    // 7 pop 1 removes the tile.
    if (templateID != 0) {
      tile->SetModelTemplateID(templateID);
      return tile->index();
    }
  }
  RemoveObjectData(tile->GetEntityID());
  return 0;
}

void BlendTerrainLayerData::ClearTile(int32_t x, int32_t y) {
  if (BlendTerrainTileData* tile = GetTile(x, y)) RemoveObjectData(tile->GetEntityID());
}

int32_t BlendTerrainLayerData::GetModelTemplateID(int32_t tileDataID, int32_t tileType, int32_t tileIndex) const {
  if (tileIndex == 0) return 0;
  ::Map* map = ::Map::currentMap;
  if (!map || !map->data()) return 0;
  const std::optional<std::string> path = map->data()->terrainAssetManager().GetAsset(tileType, tileIndex);
  if (!path || path->empty()) return 0;
  ModelTemplate* t = map->GetOrCreateModelTemplate(tileDataID, *path, false, false, true);
  return t ? t->id() : 0;
}

void BlendTerrainLayerData::Resize(int32_t newSize) {
  if (newSize < 0) return;
  const int32_t old = horizontalTileCount();
  const size_t n = static_cast<size_t>(newSize);
  std::vector<BlendTerrainTileData*> resized(n * n, nullptr);
  const bool grow = old < newSize;
  // The halving truncates: going from 4 to 7 gives 1, so the old (0, 0) moves to (1, 1); going
  // from 7 to 4 also gives 1, and the new (0, 0) takes the old (1, 1).
  const int32_t a = grow ? (newSize - old) / 2 : (old - newSize) / 2;
  const int32_t side = grow ? old : newSize;
  ForEachCell(Rect2D(0, 0, side - 1, side - 1), [&](int32_t x, int32_t y) {
    if (grow) {
      resized[static_cast<size_t>(x + a) + static_cast<size_t>(y + a) * n] = GetTile(x, y);
    } else {
      resized[static_cast<size_t>(x) + static_cast<size_t>(y) * n] = GetTile(x + a, y + a);
    }
  });
  // Only now, since GetTile above reads the old array with the old width; array and grid size must
  // change together.
  mTiles = std::move(resized);
  SetGridSize(newSize, newSize);
  ::Map* map = ::Map::currentMap;
  const float mapWidth = map ? map->mapWidth() : 0, mapHeight = map ? map->mapHeight() : 0;
  // Centres the grid in the map: seven 10 m tiles in a 1000 m map start at (1000 - 70) / 2 = 465.
  SetLayerOffset(engine::Vector3((mapWidth - tileWidth() * static_cast<float>(newSize)) * 0.5f, 0,
                                 (mapHeight - tileHeight() * static_cast<float>(newSize)) * 0.5f));
}

engine::Vector2Int BlendTerrainLayerData::CellOf(const IMapObjectData& tile) const {
  // From the cell's centre: float rounding at the origin corner could give the neighbouring cell.
  return FromWorldPositionToCoordinate(tile.GetPosition() + engine::Vector3(tileWidth() * 0.5f, 0, tileHeight() * 0.5f));
}

void BlendTerrainLayerData::OnAddObjectData(IMapObjectData* objectData) {
  const engine::Vector2Int c = CellOf(*objectData);
  if (!InGrid(c.x, c.y)) return;
  auto* tile = dynamic_cast<BlendTerrainTileData*>(objectData);
  mTiles[static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(horizontalTileCount())] = tile;
  ::Map* map = ::Map::currentMap;
  // Tiles added during loading stay inactive until a later viewport update finds them in view.
  SetObjectActiveImpl(objectData, !isLoading && map && IsInViewRange(c.x, c.y, map->viewport()));
}

void BlendTerrainLayerData::OnRemoveObjectData(IMapObjectData* objectData) {
  const engine::Vector2Int c = CellOf(*objectData);
  if (!InGrid(c.x, c.y)) return;
  BlendTerrainTileData*& slot =
      mTiles[static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(horizontalTileCount())];
  // After a shrink a tile may stand outside its old cell; only its own slot is emptied.
  if (slot == objectData) slot = nullptr;
}

}  // namespace KXW::Map
