#pragma once
// Every territory border is a line object: a copy of the line template with a
// LodTerritoryLine on it. TerritoryMgr owns the line roots and is the entry
// point; TerritoryLineMgr keeps the strategic lines (keyed, under the "AllLine"
// root) and the tactical ones (numbered, made from tiles, at the scene's top);
// TerritoryTileBorder traces square tiles into closed border loops.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
// The layer holds its map data by owner; its line kinds need the whole class.
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/overlays/MapLayerTerritory.h"

class TerritoryTile {
 public:
  TerritoryTile() = default;
  TerritoryTile(int32_t allianceId, engine::Color color, int32_t startX, int32_t startY, int32_t endX, int32_t endY)
      : AllianceId(allianceId), Color(color), StartPosX(startX), StartPosY(startY), EndPosX(endX), EndPosY(endY) {}

  int32_t AllianceId = 0;
  engine::Color Color = engine::Color::Black();
  int32_t StartPosX = 0;
  int32_t StartPosY = 0;
  int32_t EndPosX = 0;
  int32_t EndPosY = 0;
};

class TerritoryTileBorder {
 public:
  struct Vertex {
    int32_t row = 0;
    int32_t col = 0;
    engine::Vector2 pos;
    Vertex() = default;
    Vertex(int32_t r, int32_t c);
    bool operator==(const Vertex& o) const { return row == o.row && col == o.col; }
    bool operator!=(const Vertex& o) const { return !(*this == o); }
  };
  struct Edge {
    Vertex start;
    Vertex end;
    // 0 up, 1 right, 2 down, 3 left, -1 otherwise.
    int32_t dir = -1;
    Edge() = default;
    Edge(const Vertex& s, const Vertex& e);
    bool operator==(const Edge& o) const { return start == o.start && end == o.end && dir == o.dir; }
  };
  // Grids of more squares are refused.
  static constexpr int64_t kMaxSquares = 4194304;

  // The grid is shared by every tracer: making one replaces the last one's.
  TerritoryTileBorder(int32_t width, int32_t height, int32_t xMin, int32_t yMin);

  // Occupies the square at the tile's start corner; a start outside the grid is logged and skipped.
  void AddTerritoryTile(const TerritoryTile& tile);
  // The border loops, counter-clockwise round areas and clockwise round
  // holes, each starting and ending in the middle of its closing side.
  const std::vector<std::vector<engine::Vector2>>& GetPosList();

  engine::Color LineColor() const { return mLineColor; }
  static int32_t TileWidth();
  static int32_t Width() { return mWidth; }
  static int32_t Height() { return mHeight; }

  static void ResetForTests();

 private:
  struct Bucket {
    engine::Vector2 pos;
    std::vector<Edge> edges;
  };
  static bool isIn(int32_t row, int32_t col);
  static bool CheckInSide(int32_t row1, int32_t col1, int32_t row2, int32_t col2);
  void GetEdgeList();
  void GetLineList();
  void AddEdge(const Edge& e);
  static uint64_t KeyOf(const Vertex& v) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(v.row)) << 32) | static_cast<uint32_t>(v.col);
  }

  static inline std::vector<uint8_t> mMap;
  static inline int32_t mWidth = 0;
  static inline int32_t mHeight = 0;
  static inline int32_t mXMin = 0;
  static inline int32_t mYMin = 0;

  engine::Color mLineColor{0, 0, 1, 1};
  // Start positions in insertion order; an emptied bucket stays as a hole.
  std::vector<Bucket> mEdgeList;
  std::unordered_map<uint64_t, size_t> mEdgeIndex;
  size_t mLiveBuckets = 0;
  std::vector<std::vector<engine::Vector2>> mLineList;
};

class TerritoryLineMgr {
 public:
  static TerritoryLineMgr& GetInstance();

  // The new line object; null when the line template does not load.
  engine::SceneObject* CreateLine(const std::string& key, std::vector<engine::Vector2> points, engine::Color colour,
                                  float textureStep, float width, bool strategic,
                                  KXW::Map::MapLayerTerritory::LineType lineType);
  void ClearLine(const std::string& key);
  // Tactical: destroys the tactical objects with their list and restarts the
  // numbering; strategic: destroys "AllLine" with its lines and empties that list.
  void ClearAllLine(bool tactical, bool strategic);
  void SetVisible(bool visible);
  void EnableStrategicLine(bool enable);
  void EnableTacticalLine(bool enable);

  std::vector<engine::SceneObject*> TacticalLines() const { return Alive(mTacticalLineList); }
  std::vector<engine::SceneObject*> StrategicLines() const { return Alive(mStrategicLineList); }
  int32_t lineIdx = 0;

  static void ResetForTests();

 private:
  static std::vector<engine::SceneObject*> Alive(const std::vector<engine::Ref<engine::SceneObject>>& list);
  std::vector<engine::Ref<engine::SceneObject>> mTacticalLineList;
  std::vector<engine::Ref<engine::SceneObject>> mStrategicLineList;
  engine::Ref<engine::SceneObject> objClone;
};

class TerritoryMgr {
 public:
  static constexpr const char* kLineTemplatePath = "Assets/Res/Territory/territory_line";

  static inline int32_t GridSizeX = 18;
  static inline int32_t GridSizeY = 18;
  static inline int32_t CheckDis = 9;

  // "AllLine", the parent of the strategic lines, made (with "AllTerritoryLine") when absent.
  static engine::Transform* TerritoryLineRoot();
  static void SetTerritoryLineRoot(engine::Transform* root) { mTerritoryLineRoot = root; }

  static engine::SceneObject* CreateTerritoryLineFast(const std::string& key, std::vector<engine::Vector2> points,
                                                      float textureStep, float width, engine::Color colour,
                                                      KXW::Map::MapLayerTerritory::LineType lineType);
  static void ClearLine(const std::string& key) { TerritoryLineMgr::GetInstance().ClearLine(key); }
  static void ClearAllLine(bool tactical, bool strategic) {
    TerritoryLineMgr::GetInstance().ClearAllLine(tactical, strategic);
  }
  static void SetVisible(bool visible) { TerritoryLineMgr::GetInstance().SetVisible(visible); }
  static void SetGridSize(int32_t x, int32_t y, int32_t dis);
  static void EnableTerritoryLine(bool enable) { TerritoryLineMgr::GetInstance().EnableTacticalLine(enable); }
  static void EnableStrategicLine(bool enable);

  // Entries of "alliance_id", "color" ("r, g, b, a"), "start_x", "start_y",
  // "end_x", "end_y"; an entry that does not read is logged and skipped. One
  // outline per alliance, in order of first appearance.
  using TerritoryInfos = std::map<int32_t, std::map<std::string, std::string>>;
  static void UpdateTerritory(const TerritoryInfos& infos);
  // The border loops of the tiles on a grid over their covered range.
  static std::vector<std::vector<engine::Vector2>> TraceTiles(const std::vector<TerritoryTile>& tiles);
  // One tactical line per border loop of the tiles, in the last tile's colour.
  static void CreateTerritoryLine(const std::vector<TerritoryTile>& tiles, float textureStep, float width);

  static void ResetForTests();

 private:
  friend class TerritoryLineMgr;
  static void UpdateTerritoryInner(const TerritoryInfos& infos);
  static inline engine::Ref<engine::Transform> mTerritoryLineRoot;
  static inline engine::Ref<engine::Transform> TerritoryLineRootChild;
};
