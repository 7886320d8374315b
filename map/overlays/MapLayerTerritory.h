#pragma once
// Alliance territories on the world map. Scripts hand in rectangles and one
// colour per alliance; the layer turns the rectangles into square cells,
// decides which alliance owns each cell, traces each alliance's cells into
// closed border polylines and has them drawn as line objects, spreading the
// work over frames in one recalculation pass at a time. Every territory datum
// except the colours is process-wide: it outlives the map and its layer.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "engine/collections/HashSet.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/runtime/Routine.h"
// The layer holds its map data by owner: the base needs the whole map types.
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/camera/facade/MapLayer.h"

namespace KXW::Map {

class MapLayerTerritory : public MapLayer {
 public:
  // The kinds of border line; the value is also the dash step a line of the kind is drawn with.
  enum class LineType : int32_t { Base = -1, SolidLine = 0, DottedLine = 5 };
  enum class FindState : int32_t { NotFind = 0, Finish = 1 };

  struct IntRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    // In 64 bits: a server position near the int32 limit plus its size overflows.
    int64_t xMax() const { return static_cast<int64_t>(x) + width; }
    int64_t yMax() const { return static_cast<int64_t>(y) + height; }
  };
  struct Territory {
    int64_t id = 0;
    int32_t index = 0;
    IntRect rect;
    int64_t createTime = 0;
    int64_t effectTime = 0;
  };
  // Edge numbers 1 to 4 as bits, read in ascending order: a cell's lists need no heap.
  struct EdgeSet {
    uint8_t bits = 0;
    bool Has(int e) const { return bits & (1u << e); }
    void Add(int e) { bits = static_cast<uint8_t>(bits | (1u << e)); }
    int Count() const;
    bool Empty() const { return bits == 0; }
    // The i-th edge in ascending order.
    int At(int i) const;
    int Last() const { return At(Count() - 1); }
  };
  struct Grid {
    int64_t m_BelongToWhichAlliance = 0;
    int32_t m_BelongToWhichIndex = 0;
    EdgeSet m_Edges;
    EdgeSet m_AlreadyDrawEdges;
    // The tracer's own marks: bit 0 in the work set; bit e, edge e seen by the check.
    uint8_t mTrace = 0;
  };
  struct TerritoryRect {
    int64_t groupID = 0;
    engine::Rect rect;
    int64_t createTime = 0;
  };

  using Point = engine::Vector2Int;
  using GridMap = engine::Dictionary<Point, Grid>;
  using IndexMap = engine::Dictionary<int32_t, Territory>;
  // Inner maps are shared: the pass's copy of the outer map sees rectangles stored later.
  using AllianceMap = engine::Dictionary<int64_t, std::shared_ptr<IndexMap>>;
  using Line = std::vector<Point>;
  using LineMap = engine::Dictionary<int32_t, Line>;
  using AllianceLines = engine::Dictionary<int64_t, LineMap>;
  using TypedRects = engine::Dictionary<int64_t, IndexMap>;

  static constexpr int32_t m_MinValue = 0;
  static constexpr int32_t m_MaxValue = 1800;

  // ---- shared state (defaults when first used; ResetForTests restores them) ----
  static inline bool m_Visible = true;
  static inline int32_t m_GridWidth = 10;
  static inline int32_t m_GridHeight = 10;
  static inline bool m_NeedCalculate = false;
  static inline bool m_isCalculating = false;
  static inline bool m_RedrawOldLineFromLodChange = false;
  static inline AllianceMap allTerritoryList;
  static inline AllianceMap allTerritoryListToDraw;
  static inline GridMap m_AllGrids;
  static inline TypedRects m_AllNeedCalculateData[2];  // SolidLine, DottedLine
  static inline AllianceLines m_AllLine[2];
  static inline engine::HashSet<std::string> m_TempDrawnLine;
  static inline engine::HashSet<std::string> m_SuccessDrawnLine;

  static TypedRects& NeedCalculateData(LineType t) { return m_AllNeedCalculateData[t == LineType::DottedLine]; }
  static AllianceLines& AllLine(LineType t) { return m_AllLine[t == LineType::DottedLine]; }
  static const char* LineTypeName(LineType t);
  static std::string LineKey(LineType t, int64_t allianceId, int32_t number);

  MapLayerTerritory(std::string name, engine::SceneObject* layerRoot);
  ~MapLayerTerritory() override;
  const char* className() const override { return "MapLayerTerritory"; }

  // ---- layer operations ----
  bool Load(config::MapLayerData* config) override;
  void Unload() override {}
  void SetLookAtPosition(const engine::Vector3&) override {}
  void SetZoom(float zoom) override;
  int32_t GetCurrentLOD() override { return 0; }
  void Update() override;

  // ---- what the facade forwards ----
  void SubmitGroup(int64_t groupId, engine::Color colour);
  void SubmitRect(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, int64_t createTime,
                  int64_t effectTime);
  void RemoveRect(int64_t id, int32_t index);
  static void SetRectangleWidthHeight(int32_t width, int32_t height);
  static void SetVisible(bool visible);
  void SettingUp(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, int32_t state);
  void CompletedSetup();
  static bool IsInTerritory(int64_t id, const engine::Vector2& position);
  static void ClearAll(bool deleteSourceData);
  // A script's request: data may have changed, so the pass it starts is a full one.
  static void RedrawAllLine(bool forceDraw);

  // ---- the older rectangle registry ----
  void SubmitRect(int64_t groupId, int64_t rectId, int32_t x, int32_t y, int32_t width, int32_t height,
                  int64_t createTime);
  void RemoveRect(int64_t rectId) { m_AllTerritoryList.Remove(rectId); }
  void DoRedraw();
  const engine::Dictionary<int64_t, TerritoryRect>& territoryRects() const { return m_AllTerritoryList; }
  const engine::Dictionary<int64_t, engine::Color>& groupColors() const { return m_GroupColorDict; }

  // ---- shared operations ----
  static bool SaveTerritorySourceData(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height,
                                      int64_t createTime, int64_t effectTime);
  static Territory SetTerritoryValue(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height,
                                     int64_t createTime, int64_t effectTime);
  static void MarkEveryGrid(const Territory& territory, GridMap& target, LineType lineType);
  static void MarkBaseGrid(const Territory& territory, const Point& key, GridMap& target);
  static int64_t FindRectEffectTimeByAllianceIDAndIndex(int64_t id, int32_t index);
  static void ClassifyData(const Territory& territory);
  static void Clear();
  static void ClearAllData(bool deleteSourceData);

  // ---- tracing ----
  // The alliance's lines of this type into AllLine(type)[id], within the call.
  static void CaluculateOneLine(int64_t id, const IndexMap& rects, LineType lineType);
  // The raw loops of a cell map (border edges set on its cells), before shortening.
  static LineMap TraceCells(GridMap& cells);
  // Shortens each line in place.
  static void OptimizeLines(LineMap& lines);
  static Line OptimizeLine(const Line& raw);
  static void OptimizeLine(const Line& raw, Line& result);
  // Whether the loops close in unit steps and use every border edge of the cells (after TraceCells) exactly once.
  static bool LoopsAreSound(GridMap& cells, const LineMap& raw);
  // The loops by chaining border edges, turning left-most at each corner.
  static LineMap ChainBorderEdges(GridMap& cells);

  // ---- the pass ----
  static void NeedDrawUpdate();
  static void CheckOrRedraw();
  static engine::Routine Caluculate(bool redrawOnly, uint64_t pass);
  static engine::Routine ConvertRectDataToGrid(uint64_t pass);
  static engine::Routine CaluculateOneTypeLines(LineType lineType, uint64_t pass);
  static engine::Routine DrawLine(uint64_t pass);
  static engine::Routine DoDrawLine(LineType lineType, uint64_t pass);
  static constexpr const char* kPassName = "CalculateCoroutine";

  // What a finished pass did; the runner's trace prints it.
  struct PassReport {
    bool redrawOnly = false;
    int32_t alliances = 0;
    int32_t lines = 0;
    int32_t frames = 0;
  };
  using PassObserver = void (*)(const PassReport&);
  static inline PassObserver OnPassEnded = nullptr;
  // Logs each pass as it ends, then each line object under "AllLine" with its point count.
  static void TracePasses();

  // The colours of the layer that drew last; the pass reads them.
  static engine::Color ColorOf(int64_t id);

  static void ResetForTests();

 private:
  // A dense lookup of the cells for the tracer (the cell map's own slots are large and scattered).
  class CellIndex;
  static LineMap TraceCells(GridMap& cells, CellIndex& index);
  static bool LoopsAreSound(GridMap& cells, CellIndex& index, const LineMap& raw);
  static LineMap ChainBorderEdges(GridMap& cells, CellIndex& index);
  static void RequestPass(bool dataChanged);

  engine::Dictionary<int64_t, TerritoryRect> m_AllTerritoryList;
  engine::Dictionary<int64_t, engine::Color> m_GroupColorDict;
  std::vector<int32_t> m_Edge{1, 2, 3, 4};

  // A data change waiting for the next pass: it makes that pass a full one.
  static inline bool sDataChanged = false;
  // Bumped by each new pass; the routines of an older pass end at their next step.
  static inline uint64_t sPass = 0;
  static inline int32_t sLastWorkFrame = -1;
  static inline int32_t sPassStartFrame = 0;
  static inline MapLayerTerritory* sColorLayer = nullptr;
};

}  // namespace KXW::Map
