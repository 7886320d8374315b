/*
 * Turns territory data into border line objects. UpdateTerritory parses entries, groups their
 * tiles by alliance, marks each group's squares on a grid, traces the sides between occupied and
 * empty squares into closed loops, and makes one tactical line per loop. Strategic lines skip the
 * tracing: their points arrive ready made and the objects hang under a root created on demand. The
 * grid is static, so a tracer must be filled and read before the next one is constructed. The tile
 * side is also shared, and is taken from CheckDis once.
 */
#include "map/overlays/TerritoryMgr.h"

#include <algorithm>

#include "boot/resources/ResourceMgr.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"
#include "engine/prefab/Prefab.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"
#include "map/overlays/LodTerritoryLine.h"

using engine::Color;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using LineType = KXW::Map::MapLayerTerritory::LineType;

namespace {

// Twice CheckDis; a side below 1 is refused.
int32_t ChooseTileSide() {
  // Widened first so that doubling a large CheckDis cannot overflow; the default 9 gives 18.
  const int64_t wanted = 2 * static_cast<int64_t>(TerritoryMgr::CheckDis);
  if (wanted < 1) {
    engine::Log::Warning(engine::text::Format("TerritoryTileBorder: tile side {0} refused, 18 kept", wanted));
    return 18;
  }
  return static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
}

// Fixed at first use.
int32_t& TileSide() {
  // Because the value is kept, SetGridSize changes the side only if it runs before anything has
  // asked for it.
  static int32_t side = ChooseTileSide();
  return side;
}

}  // namespace

// ---- TerritoryTileBorder ----

int32_t TerritoryTileBorder::TileWidth() { return TileSide(); }

void TerritoryTileBorder::ResetForTests() {
  TileSide() = ChooseTileSide();
  mMap.clear();
  mWidth = mHeight = mXMin = mYMin = 0;
}

// Turns a grid corner into a map position using the current grid origin, so vertices must be made
// after the tracer's constructor has set it. With origin (36, 0) and side 18, row 1, column 2
// becomes (72, 18).
TerritoryTileBorder::Vertex::Vertex(int32_t r, int32_t c) : row(r), col(c) {
  const float side = static_cast<float>(TileSide());
  pos = {static_cast<float>(mXMin) + static_cast<float>(c) * side,
         static_cast<float>(mYMin) + static_cast<float>(r) * side};
}

TerritoryTileBorder::Edge::Edge(const Vertex& s, const Vertex& e) : start(s), end(e) {
  if (s.col == e.col && e.row > s.row) dir = 0;
  else if (s.col == e.col && e.row < s.row) dir = 2;
  else if (s.row == e.row && e.col > s.col) dir = 1;
  else if (s.row == e.row && e.col < s.col) dir = 3;
}

TerritoryTileBorder::TerritoryTileBorder(int32_t width, int32_t height, int32_t xMin, int32_t yMin) {
  const int32_t side = TileSide();
  // Whole squares only: a width of 50 with side 18 gives 2 columns. A negative size gives an empty
  // grid.
  int64_t w = std::max(0, width / side), h = std::max(0, height / side);
  if (w * h > kMaxSquares) {
    engine::Log::Error(engine::text::Format("TerritoryTileBorder: a grid of {0} by {1} squares is too large", w, h));
    // With no squares, each tile added later is logged as outside and the trace yields no loops.
    w = h = 0;
  }
  mWidth = static_cast<int32_t>(w);
  mHeight = static_cast<int32_t>(h);
  mXMin = xMin;
  mYMin = yMin;
  mMap.assign(static_cast<size_t>(w * h), 0);
}

void TerritoryTileBorder::AddTerritoryTile(const TerritoryTile& tile) {
  mLineColor = tile.Color;
  const int64_t side = TileSide();
  // Differences are taken in 64 bits, since two int32 positions can lie further apart than an
  // int32 holds.
  const int64_t dy = static_cast<int64_t>(tile.StartPosY) - mYMin;
  const int64_t dx = static_cast<int64_t>(tile.StartPosX) - mXMin;
  const int64_t row = dy / side, col = dx / side;
  // The sign is tested on dy and dx because division truncates toward zero: -5 / 18 is 0 and would
  // pass as a valid row.
  if (dy < 0 || dx < 0 || row >= mHeight || col >= mWidth) {
    engine::Log::Error(engine::text::Format("TerritoryTileBorder: tile of alliance {0} at ({1}, {2}) lies outside the grid", tile.AllianceId,
             tile.StartPosX, tile.StartPosY));
    return;
  }
  mMap[static_cast<size_t>(row * mWidth + col)] = 1;
}

// Squares beyond the grid count as empty, which gives occupied squares on the rim their outer
// border.
bool TerritoryTileBorder::isIn(int32_t row, int32_t col) {
  if (row < 0 || row >= mHeight || col < 0 || col >= mWidth) return false;
  return mMap[static_cast<size_t>(row) * static_cast<size_t>(mWidth) + static_cast<size_t>(col)] == 1;
}

// Tells whether the side between two neighbouring grid corners has occupied squares on both sides,
// and so is no border. The lower of the two rows or columns names the squares: the side from (1,
// 2) to (0, 2) lies between squares (0, 1) and (0, 2). The direction of the side does not matter.
bool TerritoryTileBorder::CheckInSide(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  if (col1 == col2) {
    const int32_t r = row2 <= row1 ? row1 - 1 : row1;
    return isIn(r, col1) && isIn(r, col1 - 1);
  }
  if (row1 == row2) {
    const int32_t c = col2 <= col1 ? col1 - 1 : col1;
    return isIn(row1, c) && isIn(row1 - 1, c);
  }
  return false;
}

// Groups edges by start corner so that the tracer can look up what leaves a point. A corner where
// two squares touch only diagonally gets two edges.
void TerritoryTileBorder::AddEdge(const Edge& e) {
  auto [it, added] = mEdgeIndex.try_emplace(KeyOf(e.start), mEdgeList.size());
  if (added) {
    mEdgeList.push_back({e.start.pos, {}});
    ++mLiveBuckets;
  }
  mEdgeList[it->second].edges.push_back(e);
}

// Walks each occupied square up its left side, along the top, down the right and back along the
// bottom, so the occupied square is on the right of each edge. GetLineList relies on this
// direction to chain edges end to start.
void TerritoryTileBorder::GetEdgeList() {
  for (int32_t row = 0; row < mHeight; ++row) {
    for (int32_t col = 0; col < mWidth; ++col) {
      if (!isIn(row, col)) continue;
      if (!CheckInSide(row, col, row + 1, col)) AddEdge(Edge(Vertex(row, col), Vertex(row + 1, col)));
      if (!CheckInSide(row + 1, col, row + 1, col + 1))
        AddEdge(Edge(Vertex(row + 1, col), Vertex(row + 1, col + 1)));
      if (!CheckInSide(row + 1, col + 1, row, col + 1))
        AddEdge(Edge(Vertex(row + 1, col + 1), Vertex(row, col + 1)));
      if (!CheckInSide(row, col + 1, row, col)) AddEdge(Edge(Vertex(row, col + 1), Vertex(row, col)));
    }
  }
}

// Chains edges into loops and uses each edge once. A loop begins at the first bucket that still
// has edges and follows end corners until it is back at its start. Steps in an unchanged direction
// move the last point instead of adding one, so a straight run of squares becomes one segment.
void TerritoryTileBorder::GetLineList() {
  size_t first = 0;
  // Takes edge i of the bucket at a vertex; the bucket goes when emptied.
  auto take = [this](size_t bucket, size_t i) {
    Bucket& b = mEdgeList[bucket];
    Edge e = b.edges[i];
    b.edges.erase(b.edges.begin() + static_cast<std::ptrdiff_t>(i));
    if (b.edges.empty()) {
      // An emptied corner leaves the index, so a later lookup finds only corners with edges left.
      // The bucket itself stays, which keeps the stored positions valid.
      mEdgeIndex.erase(KeyOf(e.start));
      --mLiveBuckets;
    }
    return e;
  };
  while (mLiveBuckets > 0) {
    while (mEdgeList[first].edges.empty()) ++first;
    const Vertex k0 = mEdgeList[first].edges.front().start;
    std::vector<Vector2> line{k0.pos};
    Edge e = take(first, 0);
    int32_t direction = e.dir;
    Vertex previous = e.start, current = e.end;
    line.push_back(current.pos);
    while (current != k0) {
      auto found = mEdgeIndex.find(KeyOf(current));
      if (found == mEdgeIndex.end()) break;  // a border always closes; guard all the same
      // Copied out before take, which may erase the index entry that found points to.
      const size_t bucket = found->second;
      const std::vector<Edge>& edges = mEdgeList[bucket].edges;
      size_t pick = 0;
      if (edges.size() > 1) {
        const Vector2 v = current.pos - previous.pos;
        const Vector2 u = edges[0].end.pos - edges[0].start.pos;
        // Where two edges leave, the left turn is taken, which carries the loop on to the
        // diagonally touching square. Example: arriving with v = (18, 0) while edge 0 goes down, u
        // = (0, -18), the product is -324, so edge 1, going up, is picked.
        pick = v.x * u.y - v.y * u.x > 0 ? 0 : 1;
      }
      e = take(bucket, pick);
      if (e.dir == direction) {
        line.back() = e.end.pos;
      } else {
        line.push_back(e.end.pos);
        direction = e.dir;
      }
      previous = e.start;
      current = e.end;
    }
    // Traced clockwise round areas, so reversed here; the repeated start point is then dropped and
    // the closing side's middle put at both ends. One square of side 18 at the origin ends as (0,
    // 9), (0, 0), (18, 0), (18, 18), (0, 18), (0, 9).
    std::reverse(line.begin(), line.end());
    line.pop_back();
    const Vector2 m = (line.front() + line.back()) * 0.5f;
    line.insert(line.begin(), m);
    line.push_back(m);
    mLineList.push_back(std::move(line));
  }
}

// Edges must be collected before lines, which consume them. The returned reference lives only as
// long as this tracer.
const std::vector<std::vector<Vector2>>& TerritoryTileBorder::GetPosList() {
  GetEdgeList();
  GetLineList();
  return mLineList;
}

// ---- TerritoryLineMgr ----

TerritoryLineMgr& TerritoryLineMgr::GetInstance() {
  static TerritoryLineMgr instance;
  return instance;
}

void TerritoryLineMgr::ResetForTests() {
  TerritoryLineMgr& m = GetInstance();
  m.mTacticalLineList.clear();
  m.mStrategicLineList.clear();
  m.lineIdx = 0;
  m.objClone = nullptr;
}

// Filters out references whose object has been destroyed, as ClearLine does without touching the
// lists.
std::vector<SceneObject*> TerritoryLineMgr::Alive(const std::vector<engine::Ref<SceneObject>>& list) {
  std::vector<SceneObject*> out;
  for (const auto& r : list)
    if (r) out.push_back(r.Get());
  return out;
}

SceneObject* TerritoryLineMgr::CreateLine(const std::string& key, std::vector<Vector2> points, Color colour,
                                          float textureStep, float width, bool strategic, LineType lineType) {
  // The template is loaded on the first line and kept; after a failed load the next call tries
  // again.
  if (!objClone) {
    std::string path = TerritoryMgr::kLineTemplatePath;
    path += engine::prefab::kTemplateExtension;
    SceneObject* pattern = ResourceMgr::LoadSceneObject(path);
    if (!pattern) return nullptr;
    pattern->SetName("TerritoryLineName");
    objClone = pattern;
  }
  SceneObject* line = SceneObject::Instantiate(objClone.Get());
  std::string name = key;
  // Only unnamed lines use up a number, so they are called "0", "1" and so on until ClearAllLine
  // restarts the count.
  if (name.empty()) name = std::to_string(lineIdx++);
  line->SetName(std::move(name));
  if (strategic) line->GetTransform()->SetParent(TerritoryMgr::TerritoryLineRoot(), false);
  line->GetTransform()->SetPosition(engine::Vector3::Zero());
  if (auto* lod = line->GetComponent<LodTerritoryLine>())
    lod->Init(std::move(points), colour, textureStep, width, 2.0f, false, lineType);
  else
    engine::Log::Error("TerritoryLineMgr: the line template has no LodTerritoryLine");
  auto& list = strategic ? mStrategicLineList : mTacticalLineList;
  // Drops entries of destroyed lines, so the list does not grow with each line that is cleared and
  // made again.
  std::erase_if(list, [](const engine::Ref<SceneObject>& r) { return !r; });
  list.emplace_back(line);
  return line;
}

// Searches only the strategic root, so tactical lines are not found by name. With a repeated key
// just the first match is destroyed.
void TerritoryLineMgr::ClearLine(const std::string& key) {
  Transform* root = TerritoryMgr::TerritoryLineRoot();
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    SceneObject* child = root->GetChild(i)->GetSceneObject();
    if (child->Name() == key) {
      engine::Object::DestroyImmediate(child);
      return;
    }
  }
}

void TerritoryLineMgr::ClearAllLine(bool tactical, bool strategic) {
  if (tactical) {
    for (SceneObject* o : Alive(mTacticalLineList)) engine::Object::DestroyImmediate(o);
    mTacticalLineList.clear();
    lineIdx = 0;
  }
  if (strategic) {
    mStrategicLineList.clear();
    // Reads the reference directly, because TerritoryLineRoot() would create a root merely to have
    // it destroyed. The next call to that function makes a new one.
    if (Transform* child = TerritoryMgr::TerritoryLineRootChild.Get())
      engine::Object::DestroyImmediate(child->GetSceneObject());
  }
}

// Affects strategic lines only, as tactical ones are not under this root.
void TerritoryLineMgr::SetVisible(bool visible) { TerritoryMgr::TerritoryLineRoot()->GetSceneObject()->SetActive(visible); }

// Switches the updating of each line's component, not the object's visibility;
// TerritoryMgr::EnableStrategicLine does both.
void TerritoryLineMgr::EnableStrategicLine(bool enable) {
  for (SceneObject* o : Alive(mStrategicLineList))
    if (auto* lod = o->GetComponent<LodTerritoryLine>()) lod->EnableUpdate(enable);
}

void TerritoryLineMgr::EnableTacticalLine(bool enable) {
  for (SceneObject* o : Alive(mTacticalLineList)) o->SetActive(enable);
}

// ---- TerritoryMgr ----

void TerritoryMgr::ResetForTests() {
  GridSizeX = GridSizeY = 18;
  // Must precede the tile border's reset below, which works out the side from it again.
  CheckDis = 9;
  mTerritoryLineRoot = nullptr;
  TerritoryLineRootChild = nullptr;
  TerritoryLineMgr::ResetForTests();
  TerritoryTileBorder::ResetForTests();
}

// Each level is checked separately. A root set through SetTerritoryLineRoot is used only when
// "AllLine" is next created; an existing "AllLine" is not moved.
Transform* TerritoryMgr::TerritoryLineRoot() {
  if (!mTerritoryLineRoot) mTerritoryLineRoot = SceneObject::Create("AllTerritoryLine")->GetTransform();
  if (!TerritoryLineRootChild) {
    SceneObject* child = SceneObject::Create("AllLine");
    child->GetTransform()->SetParent(mTerritoryLineRoot.Get(), false);
    TerritoryLineRootChild = child->GetTransform();
  }
  return TerritoryLineRootChild.Get();
}

SceneObject* TerritoryMgr::CreateTerritoryLineFast(const std::string& key, std::vector<Vector2> points,
                                                   float textureStep, float width, Color colour, LineType lineType) {
  return TerritoryLineMgr::GetInstance().CreateLine(key, std::move(points), colour, textureStep, width, true, lineType);
}

void TerritoryMgr::SetGridSize(int32_t x, int32_t y, int32_t dis) {
  GridSizeX = x;
  GridSizeY = y;
  CheckDis = dis;
}

void TerritoryMgr::EnableStrategicLine(bool enable) {
  TerritoryLineRoot()->GetSceneObject()->SetActive(enable);
  TerritoryLineMgr::GetInstance().EnableStrategicLine(enable);
}

void TerritoryMgr::UpdateTerritory(const TerritoryInfos& infos) { UpdateTerritoryInner(infos); }

namespace {

// The tile of one entry; false (logged with the entry and field) when a field does not read.
bool ParseTile(int32_t entry, const std::map<std::string, std::string>& info, TerritoryTile& tile) {
  auto field = [&](const char* name) -> const std::string* {
    auto it = info.find(name);
    if (it != info.end()) return &it->second;
    engine::Log::Error(engine::text::Format("UpdateTerritory: entry {0} has no \"{1}\"", entry, name));
    return nullptr;
  };
  auto number = [&](const char* name, int32_t& out) {
    const std::string* text = field(name);
    if (!text) return false;
    if (engine::text::TryParseInt32(engine::text::Trim(*text), out)) return true;
    engine::Log::Error(engine::text::Format("UpdateTerritory: entry {0}: \"{1}\" is not a number: {2}", entry, name, *text));
    return false;
  };
  // Stops at the first bad field, so an entry logs one error at most. The tile may then be partly
  // filled, and the caller has to discard it.
  if (!number("alliance_id", tile.AllianceId) || !number("start_x", tile.StartPosX) ||
      !number("start_y", tile.StartPosY) || !number("end_x", tile.EndPosX) || !number("end_y", tile.EndPosY))
    return false;
  const std::string* colour = field("color");
  if (!colour) return false;
  const auto parts = engine::text::Split(*colour, ',');
  float c[4];
  bool ok = parts.size() >= 4;
  // The ok test comes first, so parts is never read past its end. Values after the fourth are
  // ignored.
  for (size_t i = 0; ok && i < 4; ++i) ok = engine::text::TryParseFloat(engine::text::Trim(parts[i]), c[i]);
  if (!ok) {
    engine::Log::Error(engine::text::Format("UpdateTerritory: entry {0}: \"color\" is not four numbers: {1}", entry, *colour));
    return false;
  }
  tile.Color = Color(c[0], c[1], c[2], c[3]);
  return true;
}

}  // namespace

void TerritoryMgr::UpdateTerritoryInner(const TerritoryInfos& infos) {
  // Old tactical lines go first, so an update replaces the outlines, and empty input leaves none.
  // Strategic lines stay.
  TerritoryLineMgr::GetInstance().ClearAllLine(true, false);
  // Keeps the alliances in order of first appearance, which the unordered map does not.
  std::vector<int32_t> order;
  std::unordered_map<int32_t, std::vector<TerritoryTile>> groups;
  for (const auto& [entry, info] : infos) {
    TerritoryTile tile;
    if (!ParseTile(entry, info, tile)) continue;
    auto [it, added] = groups.try_emplace(tile.AllianceId);
    if (added) order.push_back(tile.AllianceId);
    it->second.push_back(tile);
  }
  for (int32_t alliance : order) CreateTerritoryLine(groups[alliance], 0.0f, 1.0f);
}

// The grid spans from the smallest start to the largest end. Tiles (0, 0) to (18, 18) and (18, 0)
// to (36, 18) give 2 by 1 squares of side 18; their common side is dropped and one 36 by 18 loop
// remains.
std::vector<std::vector<Vector2>> TerritoryMgr::TraceTiles(const std::vector<TerritoryTile>& tiles) {
  if (tiles.empty()) return {};
  int32_t xMin = tiles[0].StartPosX, yMin = tiles[0].StartPosY, xEnd = tiles[0].EndPosX, yEnd = tiles[0].EndPosY;
  for (const TerritoryTile& t : tiles) {
    xMin = std::min(xMin, t.StartPosX);
    yMin = std::min(yMin, t.StartPosY);
    xEnd = std::max(xEnd, t.EndPosX);
    yEnd = std::max(yEnd, t.EndPosY);
  }
  // Computed in 64 bits and clamped, so a huge range reaches the constructor's size check instead
  // of wrapping round.
  const int64_t width = static_cast<int64_t>(xEnd) - xMin, height = static_cast<int64_t>(yEnd) - yMin;
  TerritoryTileBorder border(static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX)),
                             static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX)), xMin, yMin);
  for (const TerritoryTile& t : tiles) border.AddTerritoryTile(t);
  // Returned by value, so the loops are copied out before border is destroyed.
  return border.GetPosList();
}

// The empty key makes CreateLine number the lines.
void TerritoryMgr::CreateTerritoryLine(const std::vector<TerritoryTile>& tiles, float textureStep, float width) {
  if (tiles.empty()) return;
  // The tracer's colour is the last tile's.
  for (auto& line : TraceTiles(tiles))
    TerritoryLineMgr::GetInstance().CreateLine("", std::move(line), tiles.back().Color, textureStep, width, false,
                                               LineType::SolidLine);
}
