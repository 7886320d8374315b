// Border tracing: the walk round each border loop of one alliance's cells,
// its check, the edge-chaining fallback, and the shortening of the loops.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>

#include "engine/runtime/Log.h"
#include "map/overlays/MapLayerTerritory.h"

namespace KXW::Map {

namespace {

using Point = MapLayerTerritory::Point;
using Grid = MapLayerTerritory::Grid;
using GridMap = MapLayerTerritory::GridMap;
using Line = MapLayerTerritory::Line;
using LineMap = MapLayerTerritory::LineMap;
using EdgeSet = MapLayerTerritory::EdgeSet;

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

constexpr uint8_t kInWork = 1;
uint8_t Bit(int edge) { return static_cast<uint8_t>(1u << edge); }

// The cell on the left of the unit edge leaving p in direction d, and which of its edges that is.
Point CellLeftOf(const Point& p, int d, int32_t w, int32_t h, int* edge) {
  static constexpr int kEdgeOfDir[4] = {3, 4, 1, 2};
  *edge = kEdgeOfDir[d];
  switch (d) {
    case 0:
      return p;
    case 1:
      return {p.x - w, p.y};
    case 2:
      return {p.x - w, p.y - h};
    default:
      return {p.x, p.y - h};
  }
}

// One walk over the work set, as a loop: the walk would otherwise recurse once per border cell.
template <class Index>
class Walk {
 public:
  Walk(Index& cells, int32_t w, int32_t h, int& remaining) : cells_(cells), w_(w), h_(h), remaining_(remaining) {}

  void Run(Point key, Line& points) {
    points_ = &points;
    int incoming = 0;
    bool start = true;
    bool haveSide = false;
    Point side;
    for (;;) {
      Grid* slot = cells_.Find(key);
      if (!slot || !(slot->mTrace & kInWork)) {
        // The diagonal held nothing: try the side; past that the walk has ended.
        if (!haveSide) return;
        haveSide = false;
        key = side;
        continue;
      }
      const int out = Visit(key, *slot, incoming, start);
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
    std::array<int, 4> emit{};
    int n = 0;
    bool remove = true;
    const int mask = cell.m_Edges.bits;
    switch (cell.m_Edges.Count()) {
      case 4:
        for (int e = 1; e <= 4; ++e) AddOnePoint(key, e);
        Remove(cell);
        return 0;
      case 1:
        emit[n++] = cell.m_Edges.At(0);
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
    if (remove) Remove(cell);
    return emit[n - 1];
  }

  int StartCellRule(const Point& key, Grid& cell, bool start, std::array<int, 4>& emit, bool& remove) {
    const EdgeSet edges = cell.m_Edges;
    EdgeSet& drawn = cell.m_AlreadyDrawEdges;
    int n = 0;
    if (start && drawn.Empty()) {
      remove = false;
      if (edges.Count() == 3) {
        emit[n++] = edges.At(1);
        drawn.Add(edges.At(1));
      }
      emit[n++] = edges.Last();
      drawn.Add(edges.Last());
    } else if (!start && drawn.Empty()) {
      for (int i = 0; i < edges.Count(); ++i) emit[n++] = edges.At(i);
    } else if (!start) {
      emit[n++] = edges.At(0);
      drawn.Add(edges.At(0));
    } else {
      std::string msg = "-error-,never happen!!!!!!!!6(";
      msg += std::to_string(key.x);
      msg += ", ";
      msg += std::to_string(key.y);
      msg += ")|switchKey:";
      for (int i = 0; i < edges.Count(); ++i) {
        if (i) msg += '_';
        msg += std::to_string(edges.At(i));
      }
      engine::Log::Error(msg);
      // The cell leaves the work set, so the tracing of the alliance ends.
      Remove(cell);
    }
    return n;
  }

  // Cells with two opposite edges, visited once from each side.
  static int SwitchCaseSetValue(Grid& cell, int first, int second, int incoming, std::array<int, 4>& emit,
                                bool& remove) {
    EdgeSet& drawn = cell.m_AlreadyDrawEdges;
    int edge = incoming;
    if (first == 2) {
      if (incoming == 3) edge = 2;
      else if (incoming == 1) edge = 4;
    } else {
      if (incoming == 4) edge = 3;
      else if (incoming == 2) edge = 1;
    }
    if (drawn.Count() >= 2) return 0;
    if (edge == 0) edge = drawn.Has(first) ? second : first;
    if (drawn.Has(edge)) return 0;
    drawn.Add(edge);
    emit[0] = edge;
    remove = drawn.Count() == 2;
    return 1;
  }

  void AddOnePoint(const Point& key, int edge) { points_->push_back(EdgeStart(key, edge, w_, h_)); }
  void Remove(Grid& cell) {
    cell.mTrace = static_cast<uint8_t>(cell.mTrace & ~kInWork);
    --remaining_;
  }

  Index& cells_;
  int32_t w_, h_;
  int& remaining_;
  Line* points_ = nullptr;
};

}  // namespace

int MapLayerTerritory::EdgeSet::Count() const {
  static constexpr uint8_t kCount[32] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
                                         1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5};
  return kCount[bits & 31];
}

int MapLayerTerritory::EdgeSet::At(int i) const {
  unsigned rest = bits;
  for (; i > 0; --i) rest &= rest - 1;
  return std::countr_zero(rest);
}

class MapLayerTerritory::CellIndex {
 public:
  CellIndex(GridMap& cells, int32_t w, int32_t h)
      : cells_(cells), w_(w), h_(h), invW_(1.0 / w), invH_(1.0 / h) {
    if (cells.Empty()) return;
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const auto& [key, cell] : cells) {
      x0 = std::min(x0, FloorDiv(key.x, w, invW_));
      x1 = std::max(x1, FloorDiv(key.x, w, invW_));
      y0 = std::min(y0, FloorDiv(key.y, h, invH_));
      y1 = std::max(y1, FloorDiv(key.y, h, invH_));
    }
    const int64_t n = (x1 - x0 + 1) * (y1 - y0 + 1);
    // Sparse or huge sets keep to the cell map.
    if (n > 4 * static_cast<int64_t>(cells.Count()) + 4096 || n > (int64_t{1} << 22)) return;
    x0_ = x0, y0_ = y0, cols_ = x1 - x0 + 1, rows_ = y1 - y0 + 1;
    slots_.assign(static_cast<size_t>(n), Slot{});
    for (auto& [key, cell] : cells) {
      Slot& s = slots_[static_cast<size_t>(At(key))];
      // Cells off the lattice of the others can share a slot: those look up the cell map.
      if (s.grid) s.shared = true;
      s.key = key;
      s.grid = &cell;
    }
  }

  Grid* Find(const Point& p) {
    if (slots_.empty()) return cells_.Find(p);
    return FindAt(p, FloorDiv(p.x, w_, invW_), FloorDiv(p.y, h_, invH_));
  }
  // The same with p's lattice column and row (floor of p over the cell size) known.
  Grid* FindAt(const Point& p, int64_t column, int64_t row) {
    if (slots_.empty()) return cells_.Find(p);
    const int64_t cx = column - x0_, cy = row - y0_;
    if (cx < 0 || cy < 0 || cx >= cols_ || cy >= rows_) return nullptr;
    const int64_t i = cy * cols_ + cx;
    Slot& s = slots_[static_cast<size_t>(i)];
    if (s.shared) return cells_.Find(p);
    return s.grid && s.key == p ? s.grid : nullptr;
  }
  bool ContainsKey(const Point& p) { return Find(p) != nullptr; }
  int64_t Column(int32_t x) const { return FloorDiv(x, w_, invW_); }
  int64_t Row(int32_t y) const { return FloorDiv(y, h_, invH_); }

  // The border cell whose edge leaves p in direction d, or null.
  Grid* BorderEdge(const Point& p, int d, int* edge) {
    Grid* g = Find(CellLeftOf(p, d, w_, h_, edge));
    return g && g->m_Edges.Has(*edge) ? g : nullptr;
  }

 private:
  struct Slot {
    Point key;
    Grid* grid = nullptr;
    bool shared = false;
  };
  // floor(a / b) without a division in the lookups: the reciprocal's guess, corrected by a step.
  static int64_t FloorDiv(int64_t a, int64_t b, double inv) {
    const double f = static_cast<double>(a) * inv;
    int64_t q = static_cast<int64_t>(f);
    if (static_cast<double>(q) > f) --q;
    if (q * b > a) --q;
    else if ((q + 1) * b <= a) ++q;
    return q;
  }
  int64_t At(const Point& p) const { return (FloorDiv(p.y, h_, invH_) - y0_) * cols_ + FloorDiv(p.x, w_, invW_) - x0_; }

  GridMap& cells_;
  int32_t w_, h_;
  double invW_, invH_;
  int64_t x0_ = 0, y0_ = 0, cols_ = 0, rows_ = 0;
  std::vector<Slot> slots_;
};

LineMap MapLayerTerritory::TraceCells(GridMap& cells) {
  CellIndex index(cells, m_GridWidth, m_GridHeight);
  return TraceCells(cells, index);
}

bool MapLayerTerritory::LoopsAreSound(GridMap& cells, const LineMap& raw) {
  CellIndex index(cells, m_GridWidth, m_GridHeight);
  return LoopsAreSound(cells, index, raw);
}

LineMap MapLayerTerritory::ChainBorderEdges(GridMap& cells) {
  CellIndex index(cells, m_GridWidth, m_GridHeight);
  return ChainBorderEdges(cells, index);
}

LineMap MapLayerTerritory::TraceCells(GridMap& cells, CellIndex& index) {
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  static constexpr int kNeighbour[5][2] = {{0, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  // The work set is a mark on the border cells. Their order, and the cells a
  // line prefers to start at (edges 2 and 3 among several): cells only ever
  // leave the set, so one cursor over each finds the first one left.
  std::vector<Grid*> order;
  std::vector<Grid*> preferred;
  std::vector<Point> keys;
  int remaining = 0;
  for (auto& [key, cell] : cells) {
    cell.m_Edges = {};
    cell.m_AlreadyDrawEdges = {};
    cell.mTrace = 0;
    const int64_t column = index.Column(key.x), row = index.Row(key.y);
    for (int e = 1; e <= 4; ++e) {
      const Point n(key.x + kNeighbour[e][0] * w, key.y + kNeighbour[e][1] * h);
      if (!index.FindAt(n, column + kNeighbour[e][0], row + kNeighbour[e][1])) cell.m_Edges.Add(e);
    }
    if (cell.m_Edges.Empty()) continue;
    cell.mTrace = kInWork;
    ++remaining;
    order.push_back(&cell);
    keys.push_back(key);
    if (cell.m_Edges.Has(2) && cell.m_Edges.Has(3)) preferred.push_back(&cell);
  }
  std::vector<Point> preferredKeys;
  preferredKeys.reserve(preferred.size());
  for (size_t i = 0, j = 0; i < order.size() && j < preferred.size(); ++i)
    if (order[i] == preferred[j]) preferredKeys.push_back(keys[i]), ++j;
  LineMap raw;
  Walk<CellIndex> walk(index, w, h, remaining);
  size_t first = 0;
  size_t pref = 0;
  while (remaining > 0) {
    // SaveLine: the start cell, one walk, one raw line.
    while (pref < preferred.size() && !(preferred[pref]->mTrace & kInWork)) ++pref;
    while (!(order[first]->mTrace & kInWork)) ++first;
    const Point start = pref < preferred.size() ? preferredKeys[pref] : keys[first];
    Line& points = raw[raw.Count()];
    points.reserve(8);
    walk.Run(start, points);
  }
  return raw;
}

bool MapLayerTerritory::LoopsAreSound(GridMap& cells, CellIndex& index, const LineMap& raw) {
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  int count = 0;
  for (auto& [key, cell] : cells) {
    cell.mTrace = static_cast<uint8_t>(cell.mTrace & kInWork);
    count += cell.m_Edges.Count();
  }
  // Unit steps move a corner one column or row, so the lattice position follows without dividing.
  static constexpr int kStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  static constexpr int kLeftCell[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
  int steps = 0;
  for (const auto& [number, line] : raw) {
    if (line.empty()) return false;
    int64_t column = index.Column(line[0].x), row = index.Row(line[0].y);
    for (size_t i = 0; i < line.size(); ++i) {
      const int dir = DirOfStep(line[i], line[(i + 1) % line.size()], w, h);
      if (dir < 0) return false;
      int edge = 0;
      const Point c = CellLeftOf(line[i], dir, w, h, &edge);
      Grid* cell = index.FindAt(c, column + kLeftCell[dir][0], row + kLeftCell[dir][1]);
      if (!cell || !cell->m_Edges.Has(edge) || (cell->mTrace & Bit(edge))) return false;
      cell->mTrace |= Bit(edge);
      column += kStep[dir][0];
      row += kStep[dir][1];
      ++steps;
    }
  }
  return steps == count;
}

LineMap MapLayerTerritory::ChainBorderEdges(GridMap& cells, CellIndex& index) {
  const int32_t w = m_GridWidth;
  const int32_t h = m_GridHeight;
  for (auto& [key, cell] : cells) cell.mTrace = 0;
  LineMap loops;
  auto chain = [&](const Point& key, int32_t e) {
    Grid* cell = index.Find(key);
    if (cell->mTrace & Bit(e)) return;
    Point p = EdgeStart(key, e, w, h);
    int dir = kDirOfEdge[e];
    Line& loop = loops[loops.Count()];
    for (;;) {
      loop.push_back(p);
      cell->mTrace |= Bit(e);
      p = Step(p, dir, w, h);
      // Left-most first: left, straight, right, back.
      Grid* next = nullptr;
      for (int turn : {1, 0, 3, 2}) {
        const int d = (dir + turn) % 4;
        if ((next = index.BorderEdge(p, d, &e))) {
          dir = d;
          break;
        }
      }
      if (!next || (next->mTrace & Bit(e))) return;
      cell = next;
    }
  };
  // Loops start where the walk prefers to: at the bottom edge of a cell with edges 2 and 3.
  for (const auto& [key, cell] : cells)
    if (cell.m_Edges.Has(2) && cell.m_Edges.Has(3)) chain(key, 3);
  for (const auto& [key, cell] : cells)
    for (int i = 0; i < cell.m_Edges.Count(); ++i) chain(key, cell.m_Edges.At(i));
  return loops;
}

Line MapLayerTerritory::OptimizeLine(const Line& raw) {
  Line result;
  OptimizeLine(raw, result);
  return result;
}

void MapLayerTerritory::OptimizeLine(const Line& raw, Line& result) {
  result.clear();
  if (raw.empty()) return;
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
}

void MapLayerTerritory::OptimizeLines(LineMap& lines) {
  Line shortened;
  for (auto& [number, line] : lines) {
    OptimizeLine(line, shortened);
    line.assign(shortened.begin(), shortened.end());  // within the raw line's room
  }
}

void MapLayerTerritory::CaluculateOneLine(int64_t id, const IndexMap& rects, LineType lineType) {
  GridMap cells;
  int64_t room = 0;
  for (const Territory& t : rects.Values()) {
    const int64_t cw = (std::min<int64_t>(t.rect.xMax(), m_MaxValue) - std::max<int64_t>(t.rect.x, m_MinValue)) / m_GridWidth;
    const int64_t ch = (std::min<int64_t>(t.rect.yMax(), m_MaxValue) - std::max<int64_t>(t.rect.y, m_MinValue)) / m_GridHeight;
    if (cw > 0 && ch > 0) room += cw * ch;
  }
  // Rectangles overlap: never more room than the grid has cells.
  const int64_t grid = (int64_t{m_MaxValue} / m_GridWidth + 1) * (int64_t{m_MaxValue} / m_GridHeight + 1);
  cells.Reserve(static_cast<int>(std::min(room, grid)));
  for (const Territory& t : rects.Values()) MarkEveryGrid(t, cells, lineType);
  CellIndex index(cells, m_GridWidth, m_GridHeight);
  LineMap raw = TraceCells(cells, index);
  // The walk goes astray where cells touch only at a corner and round some holes: chain the edges instead.
  if (!LoopsAreSound(cells, index, raw)) raw = ChainBorderEdges(cells, index);
  OptimizeLines(raw);
  AllLine(lineType).Set(id, std::move(raw));
}

}  // namespace KXW::Map
