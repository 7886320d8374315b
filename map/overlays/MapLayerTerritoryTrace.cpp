// Border tracing: the walk round each border loop of one alliance's cells,
// its check, the edge-chaining fallback, and the shortening of the loops.
#include <array>

#include "engine/runtime/Log.h"
#include "map/overlays/MapLayerTerritory.h"

namespace KXW::Map {

namespace {

using Point = MapLayerTerritory::Point;
using Grid = MapLayerTerritory::Grid;
using GridMap = MapLayerTerritory::GridMap;
using Line = MapLayerTerritory::Line;
using LineMap = MapLayerTerritory::LineMap;

// Edges: 1 top, 2 left, 3 bottom, 4 right. Directions of a border edge with
// its cell on the left: 0 +x, 1 +y, 2 -x, 3 -y (each next one a left turn).
constexpr int kDirOfEdge[5] = {-1, 2, 3, 0, 1};

// The start corner of a border edge, the point the walk emits for it.
Point EdgeStart(const Point& c, int edge, int32_t w, int32_t h) {
  switch (edge) {
    case 1:
      return {c.x + w, c.y + h};
    case 2:
      return {c.x, c.y + h};
    case 3:
      return {c.x, c.y};
    default:
      return {c.x + w, c.y};
  }
}

Point Step(const Point& p, int dir, int32_t w, int32_t h) {
  switch (dir) {
    case 0:
      return {p.x + w, p.y};
    case 1:
      return {p.x, p.y + h};
    case 2:
      return {p.x - w, p.y};
    default:
      return {p.x, p.y - h};
  }
}

// The unit direction of a step, or -1 when it is not one cell side along one axis.
int DirOfStep(const Point& a, const Point& b, int32_t w, int32_t h) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  if (dy == 0 && dx == w) return 0;
  if (dx == 0 && dy == h) return 1;
  if (dy == 0 && dx == -w) return 2;
  if (dx == 0 && dy == -h) return 3;
  return -1;
}

bool Has(const std::vector<int32_t>& v, int32_t e) {
  for (int32_t x : v)
    if (x == e) return true;
  return false;
}

// Every border edge as a bit of its start corner: bit d is the edge leaving in direction d.
engine::Dictionary<Point, uint8_t> BorderEdges(const GridMap& cells, int32_t w, int32_t h, int* count) {
  engine::Dictionary<Point, uint8_t> out;
  out.Reserve(cells.Count());
  int n = 0;
  for (const auto& [key, cell] : cells) {
    for (int32_t e : cell.m_Edges) {
      out[EdgeStart(key, e, w, h)] |= static_cast<uint8_t>(1u << kDirOfEdge[e]);
      ++n;
    }
  }
  if (count) *count = n;
  return out;
}

// One walk over the work set, as a loop: the walk would otherwise recurse once per border cell.
class Walk {
 public:
  Walk(engine::Dictionary<Point, Grid*>& work, int32_t w, int32_t h) : work_(work), w_(w), h_(h) {}

  void Run(Point key, Line& points) {
    points_ = &points;
    int incoming = 0;
    bool start = true;
    bool haveSide = false;
    Point side;
    for (;;) {
      Grid** slot = work_.Find(key);
      if (!slot) {
        // The diagonal held nothing: try the side; past that the walk has ended.
        if (!haveSide) return;
        haveSide = false;
        key = side;
        continue;
      }
      Grid& cell = **slot;
      const int out = Visit(key, cell, incoming, start);
      if (out == 0) return;
      static constexpr int kDiag[5][2] = {{0, 0}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
      static constexpr int kSide[5][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
      side = Point(key.x + kSide[out][0] * w_, key.y + kSide[out][1] * h_);
      haveSide = true;
      key = Point(key.x + kDiag[out][0] * w_, key.y + kDiag[out][1] * h_);
      incoming = out;
      start = false;
    }
  }

 private:
  // Emits the cell's edges; the outgoing edge, or 0 when the walk ends here.
  int Visit(const Point& key, Grid& cell, int incoming, bool start) {
    const std::vector<int32_t>& edges = cell.m_Edges;
    std::array<int, 4> emit{};
    int n = 0;
    bool remove = true;
    int mask = 0;
    for (int32_t e : edges) mask |= 1 << e;
    switch (edges.size()) {
      case 4:
        for (int e = 1; e <= 4; ++e) AddOnePoint(key, e);
        work_.Remove(key);
        return 0;
      case 1:
        emit[n++] = edges[0];
        break;
      case 2:
      case 3:
        switch (mask) {
          case (1 << 1) | (1 << 2):
            emit = {1, 2};
            n = 2;
            break;
          case (1 << 3) | (1 << 4):
            emit = {3, 4};
            n = 2;
            break;
          case (1 << 1) | (1 << 4):
            emit = {4, 1};
            n = 2;
            break;
          case (1 << 1) | (1 << 2) | (1 << 4):
            emit = {4, 1, 2};
            n = 3;
            break;
          case (1 << 1) | (1 << 3) | (1 << 4):
            emit = {3, 4, 1};
            n = 3;
            break;
          case (1 << 2) | (1 << 4):
            n = SwitchCaseSetValue(cell, 2, 4, incoming, emit, remove);
            break;
          case (1 << 1) | (1 << 3):
            n = SwitchCaseSetValue(cell, 1, 3, incoming, emit, remove);
            break;
          default:  // "2_3", "1_2_3", "2_3_4"
            n = StartCellRule(key, cell, start, emit, remove);
            break;
        }
        break;
      default:
        return 0;
    }
    if (n == 0) return 0;
    for (int i = 0; i < n; ++i) AddOnePoint(key, emit[i]);
    if (remove) work_.Remove(key);
    return emit[n - 1];
  }

  int StartCellRule(const Point& key, Grid& cell, bool start, std::array<int, 4>& emit, bool& remove) {
    const std::vector<int32_t>& edges = cell.m_Edges;
    std::vector<int32_t>& drawn = cell.m_AlreadyDrawEdges;
    int n = 0;
    if (start && drawn.empty()) {
      remove = false;
      if (edges.size() == 3) {
        emit[n++] = edges[1];
        drawn.push_back(edges[1]);
      }
      emit[n++] = edges.back();
      drawn.push_back(edges.back());
    } else if (!start && drawn.empty()) {
      for (int32_t e : edges) emit[n++] = e;
    } else if (!start) {
      emit[n++] = edges.front();
      drawn.push_back(edges.front());
    } else {
      std::string msg = "-error-,never happen!!!!!!!!6(";
      msg += std::to_string(key.x);
      msg += ", ";
      msg += std::to_string(key.y);
      msg += ")|switchKey:";
      for (size_t i = 0; i < edges.size(); ++i) {
        if (i) msg += '_';
        msg += std::to_string(edges[i]);
      }
      engine::Log::Error(msg);
      // The cell leaves the work set, so the tracing of the alliance ends.
      work_.Remove(key);
    }
    return n;
  }

  // Cells with two opposite edges, visited once from each side.
  static int SwitchCaseSetValue(Grid& cell, int first, int second, int incoming, std::array<int, 4>& emit,
                                bool& remove) {
    std::vector<int32_t>& drawn = cell.m_AlreadyDrawEdges;
    int edge = incoming;
    if (first == 2) {
      if (incoming == 3) edge = 2;
      else if (incoming == 1) edge = 4;
    } else {
      if (incoming == 4) edge = 3;
      else if (incoming == 2) edge = 1;
    }
    if (drawn.size() >= 2) return 0;
    if (edge == 0) edge = Has(drawn, first) ? second : first;
    if (Has(drawn, edge)) return 0;
    drawn.push_back(edge);
    emit[0] = edge;
    remove = drawn.size() == 2;
    return 1;
  }

  void AddOnePoint(const Point& key, int edge) { points_->push_back(EdgeStart(key, edge, w_, h_)); }

  engine::Dictionary<Point, Grid*>& work_;
  int32_t w_, h_;
  Line* points_ = nullptr;
};

}  // namespace

LineMap MapLayerTerritory::TraceCells(GridMap& cells) {
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  static constexpr int kNeighbour[5][2] = {{0, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  engine::Dictionary<Point, Grid*> work;
  // Work cells in their order, and those a line prefers to start at (edges 2 and 3 among several):
  // cells only ever leave the work set, so one cursor over each finds the first one left.
  std::vector<Point> order;
  std::vector<Point> preferred;
  for (auto& [key, cell] : cells) {
    cell.m_Edges.clear();
    for (int e = 1; e <= 4; ++e) {
      const Point n(key.x + kNeighbour[e][0] * w, key.y + kNeighbour[e][1] * h);
      if (!cells.ContainsKey(n)) cell.m_Edges.push_back(e);
    }
    if (cell.m_Edges.empty()) continue;
    work.Set(key, &cell);
    order.push_back(key);
    if (cell.m_Edges.size() > 1 && Has(cell.m_Edges, 2) && Has(cell.m_Edges, 3)) preferred.push_back(key);
  }
  LineMap raw;
  Walk walk(work, w, h);
  size_t first = 0;
  size_t pref = 0;
  while (!work.Empty()) {
    // SaveLine: the start cell, one walk, one raw line.
    while (pref < preferred.size() && !work.ContainsKey(preferred[pref])) ++pref;
    while (!work.ContainsKey(order[first])) ++first;
    const Point start = pref < preferred.size() ? preferred[pref] : order[first];
    Line& points = raw[raw.Count()];
    walk.Run(start, points);
  }
  return raw;
}

bool MapLayerTerritory::LoopsAreSound(const GridMap& cells, const LineMap& raw) {
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  int count = 0;
  engine::Dictionary<Point, uint8_t> open = BorderEdges(cells, w, h, &count);
  int steps = 0;
  for (const auto& [number, line] : raw) {
    if (line.empty()) return false;
    for (size_t i = 0; i < line.size(); ++i) {
      const Point& a = line[i];
      const Point& b = line[(i + 1) % line.size()];
      const int dir = DirOfStep(a, b, w, h);
      if (dir < 0) return false;
      uint8_t* bits = open.Find(a);
      if (!bits || !(*bits & (1u << dir))) return false;
      *bits = static_cast<uint8_t>(*bits & ~(1u << dir));
      ++steps;
    }
  }
  return steps == count;
}

LineMap MapLayerTerritory::ChainBorderEdges(const GridMap& cells) {
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  const engine::Dictionary<Point, uint8_t> all = BorderEdges(cells, w, h, nullptr);
  engine::Dictionary<Point, uint8_t> used;
  used.Reserve(all.Count());
  LineMap loops;
  auto chain = [&](const Point& key, int32_t e) {
    Point p = EdgeStart(key, e, w, h);
    int dir = kDirOfEdge[e];
    if (used[p] & (1u << dir)) return;
    Line& loop = loops[loops.Count()];
    for (;;) {
      loop.push_back(p);
      used[p] |= static_cast<uint8_t>(1u << dir);
      p = Step(p, dir, w, h);
      const uint8_t* out = all.Find(p);
      if (!out) return;
      // Left-most first: left, straight, right, back.
      int next = -1;
      for (int turn : {1, 0, 3, 2}) {
        const int d = (dir + turn) % 4;
        if (*out & (1u << d)) {
          next = d;
          break;
        }
      }
      if (next < 0) return;
      const uint8_t* taken = used.Find(p);
      if (taken && (*taken & (1u << next))) return;
      dir = next;
    }
  };
  // Loops start where the walk prefers to: at the bottom edge of a cell with edges 2 and 3.
  for (const auto& [key, cell] : cells)
    if (cell.m_Edges.size() > 1 && Has(cell.m_Edges, 2) && Has(cell.m_Edges, 3)) chain(key, 3);
  for (const auto& [key, cell] : cells)
    for (int32_t e : cell.m_Edges) chain(key, e);
  return loops;
}

Line MapLayerTerritory::OptimizeLine(const Line& raw) {
  Line result;
  if (raw.empty()) return result;
  enum class Run { None, Vertical, Horizontal };
  result.push_back(raw[0]);
  int pending = -1;
  Run run = Run::None;
  // AddOptimizePoint
  auto add = [&](int i) {
    if (i > 0) result.push_back(raw[static_cast<size_t>(i)]);
  };
  for (size_t i = 1; i < raw.size(); ++i) {
    const Point& p = raw[i];
    Point last = result.back();
    if ((run == Run::Vertical && p.x == last.x) || (run == Run::Horizontal && p.y == last.y)) {
      pending = static_cast<int>(i);
      continue;
    }
    if (run != Run::None) {
      add(pending);
      last = result.back();
    }
    if (p.x == last.x) {
      run = Run::Vertical;
      pending = static_cast<int>(i);
    } else if (p.y == last.y) {
      run = Run::Horizontal;
      pending = static_cast<int>(i);
    } else {
      run = Run::None;
    }
  }
  if (pending > 0) {
    const Point& q = raw[static_cast<size_t>(pending)];
    const Point& first = result.front();
    const Point& last = result.back();
    if (!((q.x == first.x && q.x == last.x) || (q.y == first.y && q.y == last.y))) result.push_back(q);
  }
  return result;
}

LineMap MapLayerTerritory::OptimizeLines(const LineMap& raw) {
  LineMap out;
  out.Reserve(raw.Count());
  for (const auto& [number, line] : raw) out.Set(number, OptimizeLine(line));
  return out;
}

void MapLayerTerritory::CaluculateOneLine(int64_t id, const IndexMap& rects, LineType lineType) {
  GridMap cells;
  for (const Territory& t : rects.Values()) MarkEveryGrid(t, cells, lineType);
  LineMap raw = TraceCells(cells);
  // The walk goes astray where cells touch only at a corner and round some holes: chain the edges instead.
  if (!LoopsAreSound(cells, raw)) raw = ChainBorderEdges(cells);
  AllLine(lineType).Set(id, OptimizeLines(raw));
}

}  // namespace KXW::Map
