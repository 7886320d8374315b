/*
 * Stores submitted territory rectangles and colours and supplies the steps that turn them into
 * owned cells. Submitting only records data and raises flags; Update later starts the pass that
 * acts on them. Within a pass, MarkEveryGrid must have filled m_AllGrids in Base mode for every
 * alliance before its solid and dotted modes read ownership from it. The older registry, keyed by
 * rectangle id alone, feeds DoRedraw and takes no part in the pass.
 */
#include "map/overlays/MapLayerTerritory.h"

#include <algorithm>
#include <cmath>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapMgr.h"
#include "map/overlays/TerritoryEditorLine.h"
#include "map/overlays/TerritoryMgr.h"

namespace KXW::Map {

MapLayerTerritory::MapLayerTerritory(std::string name, engine::SceneObject* layerRoot)
    : MapLayer(std::move(name), layerRoot, "联盟堡垒势力范围", true) {
  // The newest layer supplies the colours, since the static pass has no layer of its own to ask.
  sColorLayer = this;
}

MapLayerTerritory::~MapLayerTerritory() {
  // A newer layer may have taken over already; its pointer must survive this destructor.
  if (sColorLayer == this) sColorLayer = nullptr;
}

const char* MapLayerTerritory::LineTypeName(LineType t) {
  switch (t) {
    case LineType::Base:
      return "Base";
    case LineType::SolidLine:
      return "SolidLine";
    case LineType::DottedLine:
      return "DottedLine";
  }
  return "";
}

// DrawLine compares these keys between passes to find lines to remove, so each line needs its own.
// Loop 0 of alliance 12 gives "SolidLine_12_0".
std::string MapLayerTerritory::LineKey(LineType t, int64_t allianceId, int32_t number) {
  std::string key = LineTypeName(t);
  key += '_';
  key += std::to_string(allianceId);
  key += '_';
  key += std::to_string(number);
  return key;
}

// ---- layer operations ----

bool MapLayerTerritory::Load(config::MapLayerData*) {
  if (engine::SceneObject* node = mLayerNode.Get()) {
    // The root has to be set before TerritoryLineRoot is called, which builds beneath it.
    TerritoryMgr::SetTerritoryLineRoot(node->GetTransform());
    TerritoryMgr::TerritoryLineRoot();  // makes "AllLine" under the node when it is not there yet
    TerritoryEditorLine::GetInstance().SetEditorParent(node);
  }
  return true;
}

// The zoom value itself is not used: CheckOrRedraw asks LodMgr whether the lines need a new width,
// and then requests a redraw without recalculation.
void MapLayerTerritory::SetZoom(float) { CheckOrRedraw(); }

void MapLayerTerritory::Update() {
  NeedDrawUpdate();
  if (mDirty) {
    mDirty = false;
    DoRedraw();
  }
}

// ---- what the facade forwards ----

void MapLayerTerritory::RequestPass(bool dataChanged) {
  // Only flags are set, so many changes before the next Update share one pass. A later call with
  // false leaves an earlier data change pending.
  m_NeedCalculate = true;
  if (dataChanged) sDataChanged = true;
}

void MapLayerTerritory::SubmitGroup(int64_t groupId, engine::Color colour) {
  m_GroupColorDict.Set(groupId, colour);
  RequestPass(true);
  mDirty = true;
}

void MapLayerTerritory::SubmitRect(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int64_t createTime, int64_t effectTime) {
  // Refused input changes nothing, so it costs no pass.
  if (SaveTerritorySourceData(id, index, x, y, width, height, createTime, effectTime)) RequestPass(true);
}

void MapLayerTerritory::RemoveRect(int64_t id, int32_t index) {
  std::shared_ptr<IndexMap>* inner = allTerritoryList.Find(id);
  // An alliance's inner map stays in the list even when its last rectangle goes. A running pass
  // shares that map and sees the removal too.
  if (!inner || !(*inner)->Remove(index)) return;
  RequestPass(true);
}

void MapLayerTerritory::SetRectangleWidthHeight(int32_t width, int32_t height) {
  if (width < 1 || height < 1) {
    // A step below 1 never ends the cell loops.
    D::Warning("MapLayerTerritory.SetRectangleWidthHeight: cell size {0} x {1} refused, it stays {2} x {3}", width,
               height, m_GridWidth, m_GridHeight);
    return;
  }
  m_GridWidth = width;
  m_GridHeight = height;
}

void MapLayerTerritory::SetVisible(bool visible) {
  // While hidden, no new pass starts, but a request stays pending and is taken up once the layer
  // is visible again.
  m_Visible = visible;
  TerritoryMgr::SetVisible(visible);
}

void MapLayerTerritory::SettingUp(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t state) {
  engine::Color colour = engine::Color::Green();
  if (state == 1) {
    colour = engine::Color::Red();
  } else if (state == 2) {
    const engine::Color* stored = m_GroupColorDict.Find(id);
    colour = stored ? *stored : engine::Color::Clear();
  }
  // The value is built only to get the converted size for the preview; it is never stored, so the
  // -1 times reach no pass.
  const Territory t = SetTerritoryValue(id, index, x, y, width, height, -1, -1);
  TerritoryEditorLine::GetInstance().DrawEditorLine(t.rect.x, t.rect.y, t.rect.width, t.rect.height, colour, 4.0f,
                                                    3.0f);
}

void MapLayerTerritory::CompletedSetup() { TerritoryEditorLine::GetInstance().DeleteDrawEditorLine(); }

bool MapLayerTerritory::IsInTerritory(int64_t id, const engine::Vector2& position) {
  // Must come before the integer conversion, which has no meaningful result for NaN or infinity.
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return false;
  // The snap is 10 whatever the cell size: callers rely on it. A far point saturates and meets no cell.
  const Point key(engine::Mathf::FloorToInt(std::floor(position.x / 10) * 10),
                  engine::Mathf::FloorToInt(std::floor(position.y / 10) * 10));
  // Position (37.5, 12) looks up cell (30, 10). A full pass empties m_AllGrids and refills it one
  // alliance per frame, so answers can change while it runs.
  const Grid* cell = m_AllGrids.Find(key);
  return cell && cell->m_BelongToWhichAlliance == id;
}

void MapLayerTerritory::ClearAll(bool deleteSourceData) {
  TerritoryMgr::ClearAllLine(true, true);
  TerritoryEditorLine::GetInstance().DeleteDrawEditorLine();
  ClearAllData(deleteSourceData);
}

void MapLayerTerritory::RedrawAllLine(bool forceDraw) {
  if (forceDraw) {
    // Lets the next Update start a pass although one is running. The new pass number makes the
    // older routines stop at their next step; without force, the request waits for the running
    // pass to end.
    m_isCalculating = false;
    m_RedrawOldLineFromLodChange = false;
  }
  RequestPass(true);
}

// ---- the older rectangle registry ----

void MapLayerTerritory::SubmitRect(int64_t groupId, int64_t rectId, int32_t x, int32_t y, int32_t width,
                                   int32_t height, int64_t createTime) {
  if (width < 1 || height < 1) {
    D::Warning("Illegal territory rect parameter, groupID = {0}, rectID = {1}, widht = {2}, height = {3}", groupId,
               rectId, width, height);
    return;
  }
  // The same rectId replaces the earlier entry, even one from another group.
  m_AllTerritoryList.Set(rectId, TerritoryRect{groupId,
                                               engine::Rect(MapMgr::I2F(x), MapMgr::I2F(y), MapMgr::I2F(width),
                                                            MapMgr::I2F(height)),
                                               createTime});
  mDirty = true;
}

void MapLayerTerritory::DoRedraw() {
  std::vector<std::pair<int64_t, int64_t>> ids;  // (createTime, id)
  for (const auto& [id, r] : m_AllTerritoryList) ids.emplace_back(r.createTime, id);
  // Equal times keep the registry's iteration order: ids 1, 2, 3 met in that order with times 5,
  // 3, 5 are logged as "2,1,3".
  std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [time, id] : ids) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  }
  D::Warning(text);
}

// ---- shared operations ----

MapLayerTerritory::Territory MapLayerTerritory::SetTerritoryValue(int64_t id, int32_t index, int32_t x, int32_t y,
                                                                  int32_t width, int32_t height, int64_t createTime,
                                                                  int64_t effectTime) {
  // Only width and height are converted; x and y are kept as given.
  return Territory{id, index, IntRect{x, y, MapMgr::I2I(width), MapMgr::I2I(height)}, createTime, effectTime};
}

bool MapLayerTerritory::SaveTerritorySourceData(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width,
                                                int32_t height, int64_t createTime, int64_t effectTime) {
  // Checked before the lookup below, which would otherwise leave an empty entry behind. Ids start
  // at 1 because 0 marks an unowned cell. The times are not checked here; ClassifyData drops a
  // negative effectTime.
  if (index < 1 || id < 1 || width < 1 || height < 1) return false;
  std::shared_ptr<IndexMap>& inner = allTerritoryList[id];
  if (!inner) inner = std::make_shared<IndexMap>();
  inner->Set(index, SetTerritoryValue(id, index, x, y, width, height, createTime, effectTime));
  return true;
}

// Reads the live source list, not the pass's copy. The 0 for a missing rectangle lets MarkBaseGrid
// hand its cells to another.
int64_t MapLayerTerritory::FindRectEffectTimeByAllianceIDAndIndex(int64_t id, int32_t index) {
  const std::shared_ptr<IndexMap>* inner = allTerritoryList.Find(id);
  if (!inner) return 0;
  const Territory* t = (*inner)->Find(index);
  return t ? t->effectTime : 0;
}

void MapLayerTerritory::MarkBaseGrid(const Territory& territory, const Point& key, GridMap& target) {
  Grid* cell = target.Find(key);
  if (cell && cell->m_BelongToWhichAlliance != 0) {
    const int64_t held =
        FindRectEffectTimeByAllianceIDAndIndex(cell->m_BelongToWhichAlliance, cell->m_BelongToWhichIndex);
    // The earlier effect time wins, and a tie keeps the holder. Against a holder at 100, a
    // rectangle at 100 is turned away and one at 99 takes the cell, whichever alliance is
    // processed first.
    if (held > 0 && (territory.effectTime < 1 || territory.effectTime >= held)) return;
  }
  if (!cell) cell = &target[key];
  cell->m_BelongToWhichAlliance = territory.id;
  cell->m_BelongToWhichIndex = territory.index;
}

void MapLayerTerritory::MarkEveryGrid(const Territory& territory, GridMap& target, LineType lineType) {
  // Cells start at the clamped corner and the end is exclusive. With cell size 10, x = -5 and
  // width 20 give the range 0 to 15, hence columns 0 and 10: a part-covered last cell counts
  // whole.
  const int64_t xStart = std::max<int64_t>(territory.rect.x, m_MinValue);
  const int64_t xEnd = std::min<int64_t>(territory.rect.xMax(), m_MaxValue);
  const int64_t yStart = std::max<int64_t>(territory.rect.y, m_MinValue);
  const int64_t yEnd = std::min<int64_t>(territory.rect.yMax(), m_MaxValue);
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  for (int64_t y = yStart; y < yEnd; y += h) {
    for (int64_t x = xStart; x < xEnd; x += w) {
      const Point key(static_cast<int32_t>(x), static_cast<int32_t>(y));
      switch (lineType) {
        case LineType::Base:
          MarkBaseGrid(territory, key, target);
          break;
        case LineType::SolidLine: {
          // Cells lost to another alliance are left out, so the solid border follows actual
          // ownership. TryAdd lets overlapping rectangles share a cell.
          const Grid* owned = m_AllGrids.Find(key);
          if (owned && owned->m_BelongToWhichAlliance == territory.id) target.TryAdd(key, Grid{});
          break;
        }
        case LineType::DottedLine: {
          const Grid* owned = m_AllGrids.Find(key);
          // Cells the alliance already owns are skipped, so a dotted border encloses only what the
          // rectangle would add.
          if (!owned || owned->m_BelongToWhichAlliance != territory.id) target.TryAdd(key, Grid{});
          break;
        }
      }
    }
  }
}

void MapLayerTerritory::ClassifyData(const Territory& territory) {
  if (territory.effectTime < 0) return;
  // An effectTime of 0 means dotted, 1 or more solid.
  const LineType t = territory.effectTime >= 1 ? LineType::SolidLine : LineType::DottedLine;
  NeedCalculateData(t)[territory.id].Set(territory.index, territory);
}

void MapLayerTerritory::Clear() {
  // Drops derived data only; a full pass rebuilds it from allTerritoryList.
  m_AllGrids.Clear();
  for (int i = 0; i < 2; ++i) {
    m_AllLine[i].Clear();
    m_AllNeedCalculateData[i].Clear();
  }
}

void MapLayerTerritory::ClearAllData(bool deleteSourceData) {
  if (deleteSourceData) allTerritoryList.Clear();
  Clear();
}

engine::Color MapLayerTerritory::ColorOf(int64_t id) {
  // Blue stands in both when no layer exists and when the alliance has no colour yet.
  const engine::Color* c = sColorLayer ? sColorLayer->m_GroupColorDict.Find(id) : nullptr;
  return c ? *c : engine::Color::Blue();
}

void MapLayerTerritory::ResetForTests() {
  ++sPass;  // a running pass ends at its next step
  m_Visible = true;
  m_GridWidth = m_GridHeight = 10;
  m_NeedCalculate = m_isCalculating = m_RedrawOldLineFromLodChange = false;
  allTerritoryList.Clear();
  allTerritoryListToDraw.Clear();
  Clear();
  m_TempDrawnLine.Clear();
  m_SuccessDrawnLine.Clear();
  sDataChanged = false;
  // Frame counts are above -1, so the next unit of work need not wait a frame.
  sLastWorkFrame = -1;
  OnPassEnded = nullptr;
}

}  // namespace KXW::Map
