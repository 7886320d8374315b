/*
 * Lays uniform grids over crowded quad-tree nodes and looks points up in them. Build gives each
 * triangle a widened box through ReachOf, joins the boxes into the grid's extent and lists the
 * triangle in each cell its box touches; Candidates maps a point to a cell with the same CellOf.
 * All grids share two flat arrays, with cellStart_ marking where each cell's run in entries_
 * begins. Results hold only while BuiltFor is true, so Build must run again once the mesh has
 * changed.
 */
#include "troops/navigation/TriangleLocator.h"

#include <algorithm>
#include <cmath>

#include "troops/navigation/PathMgr.h"

using KXW::Navigation::Vector3;

namespace {

// Nodes with fewer triangles are scanned whole.
constexpr size_t kGridFrom = 12;
// Bounds one node's grid to 64 * 64, or 4096 cells.
constexpr int kMaxCellsPerAxis = 64;

// The box is meaningful only while everywhere is false; otherwise Build ignores it and lists the
// triangle in every cell.
struct Reach {
  double xMin, xMax, zMin, zMax;
  bool everywhere;  // a sliver: its tolerant region has no small box
};

// The box around where PointIn can say yes for t: the triangle widened by the
// test's tolerance and float rounding. The widening at a corner grows as the
// corner gets sharper; past the longest edge the triangle counts as a sliver.
Reach ReachOf(const PathMgr& pm, const PathMgr::Triangle& t) {
  const Vector3& a = pm.Vert(t.aIndex);
  const Vector3& b = pm.Vert(t.bIndex);
  const Vector3& c = pm.Vert(t.cIndex);
  auto len = [](const Vector3& p, const Vector3& q) {
    return std::hypot(static_cast<double>(p.x) - q.x, static_cast<double>(p.z) - q.z);
  };
  const double ab = len(a, b), bc = len(b, c), ca = len(c, a);
  const double eMax = std::max({ab, bc, ca}), eMin = std::min({ab, bc, ca});
  const double area2 = std::fabs((static_cast<double>(b.z) - a.z) * (static_cast<double>(c.x) - a.x) -
                                 (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.z) - a.z));
  Reach r{std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}),
          std::max({a.z, b.z, c.z}), false};
  // The cross products' tolerance plus their rounding for a point within twice the longest edge.
  const double tol = 1e-5 + 4e-6 * eMax * eMax + 1e-6;
  // Written as negated comparisons so that NaN lengths or areas also end up here.
  if (!(eMin > 0) || !(area2 > 8 * tol)) {
    r.everywhere = true;
    return r;
  }
  // area2 is twice the area, so dividing by the longest edge gives the smallest height. A 3-4-5
  // triangle has area2 12 and hMin 2.4, and its grow comes to about 0.00015.
  const double hMin = area2 / eMax;
  const double grow = 2 * (tol / eMin) * eMax / hMin;
  if (!(grow <= eMax) || !std::isfinite(grow)) {
    r.everywhere = true;
    return r;
  }
  // The last term follows the size of the coordinates, because floats get coarser away from the
  // origin.
  const double m = 1.5 * grow + 1e-4 + 1e-6 * std::max({std::fabs(r.xMin), std::fabs(r.xMax), std::fabs(r.zMin),
                                                         std::fabs(r.zMax)});
  r.xMin -= m;
  r.xMax += m;
  r.zMin -= m;
  r.zMax += m;
  return r;
}

// The result is always a valid cell, with points outside the grid falling into a border cell. With
// v0 0, inv 0.5 and n 4, a v of 5 gives 2, -1 gives 0 and 100 gives 3. The upper limit is tested
// before the cast, since converting a float too large for int is undefined.
int CellOf(float v, float v0, float inv, int n) {
  const float f = std::floor((v - v0) * inv);
  if (!(f >= 0)) return 0;  // NaN too
  if (f >= static_cast<float>(n - 1)) return n - 1;
  return static_cast<int>(f);
}

}  // namespace

bool TriangleLocator::BuiltFor(const PathMgr& pm) const {
  // The generation catches tree changes that leave address and size alike. The test for a positive
  // count keeps a fresh locator from matching an empty tree.
  return nodes_ == pm.quadTree.nodes.data() && nodeCount_ == pm.quadTree.nodes.size() && nodeCount_ > 0 &&
         vertices_ == pm.vertices.data() && vertexCount_ == pm.vertices.size() &&
         triangles_ == pm.triangles.data() && triangleCount_ == pm.triangles.size() &&
         treeGeneration_ == pm.quadTree.Generation();
}

void TriangleLocator::Build(const PathMgr& pm, bool withGrids) {
  Clear();
  const auto& nodes = pm.quadTree.nodes;
  grids_.resize(withGrids ? nodes.size() : 0);
  // This leading 0 lets every cell, the first included, read its run as the span from its own
  // entry to the next.
  cellStart_.push_back(0);
  std::vector<Reach> reach;
  for (size_t i = 0; i < grids_.size(); ++i) {
    const auto& objects = nodes[i].objects;
    // A skipped node keeps its default Grid with nx 0, which Candidates reads as having no grid.
    if (objects.size() < kGridFrom) continue;
    reach.clear();
    size_t slivers = 0;
    double xMin = INFINITY, xMax = -INFINITY, zMin = INFINITY, zMax = -INFINITY;
    for (int32_t o : objects) {
      reach.push_back(ReachOf(pm, pm.Tria(o)));
      const Reach& r = reach.back();
      if (r.everywhere) {
        ++slivers;
        continue;
      }
      xMin = std::min(xMin, r.xMin);
      xMax = std::max(xMax, r.xMax);
      zMin = std::min(zMin, r.zMin);
      zMax = std::max(zMax, r.zMax);
    }
    // Slivers go into every cell, so a grid pays off only while they are at most a quarter: of 20
    // objects, 5 slivers still pass and 6 do not. The other tests drop empty, flat or non-finite
    // extents before they are divided by.
    if (slivers * 4 > objects.size() || !(xMax > xMin) || !(zMax > zMin) || !std::isfinite(xMax - xMin) ||
        !std::isfinite(zMax - zMin))
      continue;
    // About two triangles per cell, the cells as square as the node's spread allows.
    const double w = xMax - xMin, h = zMax - zMin;
    const double cells = static_cast<double>(objects.size()) / 2;
    // For 32 triangles spread over 8 by 2, cells is 16 and side is 1, giving an 8 by 2 grid.
    const double side = std::sqrt(w * h / cells);
    Grid g;
    g.nx = std::clamp(static_cast<int>(std::ceil(w / side)), 1, kMaxCellsPerAxis);
    g.nz = std::clamp(static_cast<int>(std::ceil(h / side)), 1, kMaxCellsPerAxis);
    g.x0 = static_cast<float>(xMin);
    g.z0 = static_cast<float>(zMin);
    // Taken from the clamped count, so the cells still span the whole width when the cap applies.
    g.invX = static_cast<float>(g.nx / w);
    g.invZ = static_cast<float>(g.nz / h);
    // The last entry so far is the end of the previous grid's final cell and also the start of
    // this grid's first.
    g.first = static_cast<uint32_t>(cellStart_.size() - 1);
    const size_t cellCount = static_cast<size_t>(g.nx) * static_cast<size_t>(g.nz);
    std::vector<std::vector<int32_t>> lists(cellCount);
    // Going through k in rising order keeps each cell's list ascending, which the first-hit rule
    // depends on.
    for (size_t k = 0; k < objects.size(); ++k) {
      const Reach& r = reach[k];
      int cx0 = 0, cx1 = g.nx - 1, cz0 = 0, cz1 = g.nz - 1;
      if (!r.everywhere) {
        // The same float steps as the lookup, so a point inside the box finds one of these cells.
        cx0 = CellOf(static_cast<float>(r.xMin), g.x0, g.invX, g.nx);
        cx1 = CellOf(static_cast<float>(r.xMax), g.x0, g.invX, g.nx);
        cz0 = CellOf(static_cast<float>(r.zMin), g.z0, g.invZ, g.nz);
        cz1 = CellOf(static_cast<float>(r.zMax), g.z0, g.invZ, g.nz);
      }
      for (int z = cz0; z <= cz1; ++z)
        for (int x = cx0; x <= cx1; ++x)
          lists[static_cast<size_t>(z) * static_cast<size_t>(g.nx) + static_cast<size_t>(x)].push_back(
              static_cast<int32_t>(k));
    }
    for (const auto& l : lists) {
      entries_.insert(entries_.end(), l.begin(), l.end());
      cellStart_.push_back(static_cast<uint32_t>(entries_.size()));
    }
    grids_[i] = g;
  }
  vertices_ = pm.vertices.data();
  vertexCount_ = pm.vertices.size();
  triangles_ = pm.triangles.data();
  triangleCount_ = pm.triangles.size();
  nodes_ = nodes.data();
  nodeCount_ = nodes.size();
  treeGeneration_ = pm.quadTree.Generation();
}

// count is written only when the result is not null, so test the pointer first. A count of 0 with
// a pointer means that no triangle reaches the cell. The pointer is good until the next Build or
// Clear.
const int32_t* TriangleLocator::Candidates(int node, const Vector3& v, size_t& count) const {
  if (grids_.empty()) return nullptr;
  const Grid& g = grids_[static_cast<size_t>(node)];
  if (g.nx == 0) return nullptr;
  const size_t cell = g.first + static_cast<size_t>(CellOf(v.z, g.z0, g.invZ, g.nz)) * static_cast<size_t>(g.nx) +
                      static_cast<size_t>(CellOf(v.x, g.x0, g.invX, g.nx));
  count = cellStart_[cell + 1] - cellStart_[cell];
  return entries_.data() + cellStart_[cell];
}
