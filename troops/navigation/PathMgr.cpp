/*
 * Finds walking routes over a triangle mesh. FindPath has the stored fields checked once per
 * change, locates both points, runs A* over a graph whose nodes are triangle edges plus a start
 * and an end node, and hands the chain of crossed edges to CreatPathPoint, which keeps the turning
 * points. The heap array serves twice: as the priority queue while searching, then as the finished
 * route. Scores, marks and predecessors outlive a search, and the next InitParam undoes the
 * entries it touched. Lookups by index are unchecked, so SearchReady has to pass before a search
 * reads the mesh.
 */
#include "troops/navigation/PathMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/runtime/Log.h"

using KXW::Navigation::Rect;

namespace {

// The starting g of each node, so that the first finite cost to reach it counts as an improvement.
constexpr float kFar = std::numeric_limits<float>::max();

// The counters wrap instead of overflowing.
void AddTo(int32_t& counter, size_t n) {
  // The sum is made in uint32_t because signed overflow is undefined: 2147483647 plus 1 comes out
  // as -2147483648.
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(n));
}

}  // namespace

// The point is inside when it lies on the same side of all three edges. Which side that is depends
// on the winding, hence the two alternatives.
bool PathMgr::PointIn(const Triangle& t, const Vector3& p) const {
  const Vector3& a = Vert(t.aIndex);
  const Vector3& b = Vert(t.bIndex);
  const Vector3& c = Vert(t.cIndex);
  const float ab = MathUtils::CrossY(a, b, p), bc = MathUtils::CrossY(b, c, p), ca = MathUtils::CrossY(c, a, p);
  return (MathUtils::GreatOrEqual(ab) && MathUtils::GreatOrEqual(bc) && MathUtils::GreatOrEqual(ca)) ||
         (MathUtils::LessOrEqual(ab) && MathUtils::LessOrEqual(bc) && MathUtils::LessOrEqual(ca));
}

// The result is 0 to 3. Just the corners are tested, so a rectangle lying wholly within the
// triangle gives 0 although the two overlap.
int PathMgr::IntersectPointCount(const Triangle& t, const Rect& r) const {
  return static_cast<int>(Rect::PointInRect(r, Vert(t.aIndex))) + static_cast<int>(Rect::PointInRect(r, Vert(t.bIndex))) +
         static_cast<int>(Rect::PointInRect(r, Vert(t.cIndex)));
}

bool PathMgr::CommonVec(const Triangle& t, int index) {
  return t.aIndex == index || t.bIndex == index || t.cIndex == index;
}

// Compares vertex indices, not positions, so two vertices at the same place do not match.
// Triangles {0, 1, 2} and {1, 3, 2} share 1 and 2 and give 2, which means a common edge.
int PathMgr::CommonVecCnt(const Triangle& t, const Triangle& other) {
  return static_cast<int>(CommonVec(other, t.aIndex)) + static_cast<int>(CommonVec(other, t.bIndex)) +
         static_cast<int>(CommonVec(other, t.cIndex));
}

std::optional<PathMgr::Triangle> PathMgr::GetIndex(const Vector3& v) {
  if (quadTree.nodes.empty()) return std::nullopt;
  // The per-node grids only for a mesh whose fields are whole: they index by them.
  if (!locator_.BuiltFor(*this)) locator_.Build(*this, CheckStructure(false).empty());
  // The candidates are the triangles stored along one path down the tree, the
  // root's first; all of them count as checked, the tests stop at the first hit.
  // A node's grid leaves out only triangles that cannot hold v, so the tests
  // counted are those up to the first hit in the node's order.
  size_t candidates = 0, tests = 0;
  int found = -1;
  int idx = 0;
  for (;;) {
    const QuadTreeNode& n = quadTree.nodes[static_cast<size_t>(idx)];
    candidates += n.objects.size();
    if (found < 0) {
      size_t count = 0;
      const int32_t* some = locator_.Candidates(idx, v, count);
      if (some) {
        tests += n.objects.size();
        // The positions have to come in ascending order, or the first hit here would not be the
        // first in the node's own order.
        for (size_t k = 0; k < count; ++k) {
          const int32_t at = some[k];
          if (PointIn(Tria(n.objects[static_cast<size_t>(at)]), v)) {
            found = n.objects[static_cast<size_t>(at)];
            // The whole node was counted above, so a hit takes back the objects behind it. With 5
            // objects and a hit at position 2, 5 - (5 - 2 - 1) leaves 3 tests.
            tests -= n.objects.size() - static_cast<size_t>(at) - 1;
            break;
          }
        }
      } else {
        // Without a candidate list the node's objects are tested one by one, and each test is
        // counted as it is made.
        for (size_t k = 0; found < 0 && k < n.objects.size(); ++k) {
          ++tests;
          if (PointIn(Tria(n.objects[k]), v)) found = n.objects[k];
        }
      }
    }
    // The descent goes on after a hit, because the candidates of the deeper nodes still have to be
    // counted. It ends where the tree names no child for v.
    const int child = quadTree.GetIndex(n, v);
    if (child < 0) break;
    idx = n.subIdx[static_cast<size_t>(child)];
  }
  AddTo(CheckCount, candidates);
  AddTo(FindCount, tests);
  if (found < 0) return std::nullopt;
  return Tria(found);
}

// Resets the per-node search state. The arrays are filled in full on first use, after a new graph
// or when the node count changed; otherwise the entries listed in touched_ are restored, so the
// cost follows the size of the last search and not of the mesh. Whatever a search changes must
// therefore go through touch in FindPath first.
void PathMgr::InitParam() {
  const size_t n = static_cast<size_t>(adjacencyMatrix.nodeCnt);
  if (!paramsClean_ || mark_.size() != n) {
    mark_.assign(n, 0);
    pre_.assign(n, -1);
    gDist_.assign(n, kFar);
    fDist_.assign(n, kFar);
    // A negative h marks a node that has not been pushed yet; a real h is a distance and never
    // below 0.
    hDist_.assign(n, -1.0f);
    isTouched_.assign(n, 0);
    touched_.clear();
    paramsClean_ = true;
  } else {
    for (int32_t k : touched_) {
      const auto i = static_cast<size_t>(k);
      mark_[i] = 0;
      pre_[i] = -1;
      gDist_[i] = fDist_[i] = kFar;
      hDist_[i] = -1.0f;
      isTouched_[i] = 0;
    }
    touched_.clear();
  }
  InitHeap(static_cast<int>(n));
}

// Empties the heap. It is 1-based, with the children of slot p at 2p and 2p + 1, and heapSize_ is
// the next free slot, so 1 means empty. Old contents may stay, since Push writes a slot before it
// is read.
void PathMgr::InitHeap(int cnt) {
  heapSize_ = 1;
  if (heap_.size() != static_cast<size_t>(cnt) + 1) {
    heap_.assign(static_cast<size_t>(cnt) + 1, 0);
    heapIdx_.assign(static_cast<size_t>(cnt) + 1, 0);
  }
}

// The node's fDist_ must be set before this call, because Swim orders by it. A node may be in the
// heap once at most: heapIdx_ holds one slot per node, and the array has room for each node once.
void PathMgr::Push(int idx) {
  heapIdx_[static_cast<size_t>(idx)] = heapSize_;
  heap_[static_cast<size_t>(heapSize_)] = idx;
  ++heapSize_;
  Swim(heapSize_ - 1);
}

// Returns the node with the lowest f, or -1 when empty. The last entry takes the root's place and
// sinks. With a single entry it replaces itself, and Sink returns at once because slot 2 is past
// the end.
int PathMgr::Pop() {
  if (heapSize_ < 2) return -1;
  const int top = heap_[1];
  const int last = heap_[static_cast<size_t>(heapSize_ - 1)];
  heap_[1] = last;
  heapIdx_[static_cast<size_t>(last)] = 1;
  --heapSize_;
  Sink(1);
  return top;
}

// Moves the entry in slot c up while its f is strictly below its parent's, so equal scores stay
// put. Each swap updates heapIdx_ as well, which FindPath needs to find a queued node again.
void PathMgr::Swim(int c) {
  while (c >= 2) {
    const int p = c / 2;
    const int nc = heap_[static_cast<size_t>(c)], np = heap_[static_cast<size_t>(p)];
    if (!(fDist_[static_cast<size_t>(nc)] < fDist_[static_cast<size_t>(np)])) return;
    heap_[static_cast<size_t>(c)] = np;
    heap_[static_cast<size_t>(p)] = nc;
    heapIdx_[static_cast<size_t>(np)] = c;
    heapIdx_[static_cast<size_t>(nc)] = p;
    c = p;
  }
}

void PathMgr::Sink(int p) {
  for (;;) {
    int a = 2 * p;
    if (a >= heapSize_) return;
    // The smaller child has to move up, or it would end below its larger sibling. On a tie the
    // left one is taken.
    if (a + 1 < heapSize_ &&
        fDist_[static_cast<size_t>(heap_[static_cast<size_t>(a + 1)])] < fDist_[static_cast<size_t>(heap_[static_cast<size_t>(a)])])
      ++a;
    const int na = heap_[static_cast<size_t>(a)], np = heap_[static_cast<size_t>(p)];
    if (!(fDist_[static_cast<size_t>(na)] < fDist_[static_cast<size_t>(np)])) return;
    heap_[static_cast<size_t>(a)] = np;
    heap_[static_cast<size_t>(p)] = na;
    heapIdx_[static_cast<size_t>(np)] = a;
    heapIdx_[static_cast<size_t>(na)] = p;
    p = a;
  }
}

std::vector<engine::Vector3> PathMgr::FindPath(const engine::Vector3& s, const engine::Vector3& e) {
  std::vector<engine::Vector3> out;
  // Must come before GetIndex and the graph calls: they index with the stored values, and the edge
  // ends and parts used below are built here.
  if (!SearchReady()) return out;
  const Vector3 startPos(s), endPos(e);
  const std::optional<Triangle> ts = GetIndex(startPos);
  if (!ts) return out;
  const std::optional<Triangle> te = GetIndex(endPos);
  if (!te) return out;
  if (ts->index == te->index) return {s, e};

  adjacencyMatrix.InitSearch(startPos, *ts, endPos, *te);
  InitParam();
  // Spares the search from flooding the whole part around the start when the end lies in another
  // one.
  if (!MayConnect(*ts, *te)) return out;
  const int S = adjacencyMatrix.StartNode(), E = adjacencyMatrix.EndNode();
  // Notes a node once for the next InitParam. It has to run before the first change to the node's
  // state.
  auto touch = [this](int k) {
    if (!isTouched_[static_cast<size_t>(k)]) {
      isTouched_[static_cast<size_t>(k)] = 1;
      touched_.push_back(k);
    }
  };
  touch(S);
  gDist_[static_cast<size_t>(S)] = 0.0f;
  fDist_[static_cast<size_t>(S)] = 0.0f;
  Push(S);
  const Vector2 s2(startPos.x, startPos.z), e2(endPos.x, endPos.z);
  bool found = false;
  while (heapSize_ >= 2) {
    const int cur = Pop();
    if (cur == E) {
      found = true;
      break;
    }
    if (mark_[static_cast<size_t>(cur)]) continue;
    mark_[static_cast<size_t>(cur)] = 1;
    const Vector3& cp = adjacencyMatrix.head[static_cast<size_t>(cur)].pos;
    const Vector2 c2(cp.x, cp.z);
    const float gCur = gDist_[static_cast<size_t>(cur)];
    for (KXW::Navigation::Node& link : adjacencyMatrix.head[static_cast<size_t>(cur)].edges) {
      const int m = link.nodeIndex;
      const auto mi = static_cast<size_t>(m);
      if (mark_[mi]) continue;
      // The end node is treated as an edge of no length, with both ends at the target.
      Vector2 q0 = e2, q1 = e2;
      if (m == S) {
        q0 = q1 = s2;
      } else if (m != E) {
        const EdgeEnds& ends = edgeEnds_[mi];
        q0 = Vector2(ends.ax, ends.az);
        q1 = Vector2(ends.bx, ends.bz);
      }
      Vector2 p;
      // Where the straight line to the target misses the edge, the edge's point nearest the target
      // stands in. From (0, 0) to (4, 0), an edge from (2, -1) to (2, 1) is crossed at (2, 0), for
      // a step of 2 and an h of 2. An edge from (2, 1) to (2, 3) gives (2, 1), and both are about
      // 2.24.
      if (!MathUtils::GetCrossCoord(c2, e2, q0, q1, p)) MathUtils::GetNearstCoord(e2, q0, q1, p);
      adjacencyMatrix.MovePos(m, p.x, p.y);
      link.cost = MathUtils::Distance(c2, p);
      const float g = gCur + link.cost;
      if (g < gDist_[mi]) {
        touch(m);
        gDist_[mi] = g;
        // Read before h is overwritten, because its sign tells whether the node is already in the
        // heap. If so, it is moved up from its present slot instead of being pushed a second time.
        const float oldH = hDist_[mi];
        hDist_[mi] = MathUtils::Distance(p, e2);
        fDist_[mi] = g + hDist_[mi];
        pre_[mi] = cur;
        if (oldH < 0.0f) {
          Push(m);
        } else {
          Swim(heapIdx_[mi]);
        }
      }
    }
  }
  if (!found) return out;

  // The route, start first, into the heap's slots from 0.
  heap_[0] = E;
  heapSize_ = 1;
  const int limit = adjacencyMatrix.nodeCnt;
  // The start node has no predecessor, which ends the walk. The limit keeps the writes within the
  // nodeCnt + 1 slots of the heap.
  for (int k = E; pre_[static_cast<size_t>(k)] != -1 && heapSize_ <= limit; k = pre_[static_cast<size_t>(k)])
    heap_[static_cast<size_t>(heapSize_++)] = pre_[static_cast<size_t>(k)];
  std::reverse(heap_.begin(), heap_.begin() + heapSize_);

  route_.clear();
  CreatPathPoint(route_, startPos, endPos);
  out.reserve(route_.size());
  for (const Vector3& v : route_) out.push_back(v.ToVector3());
  return out;
}

// A negative rotation from the direction of travel means the point is on the left. Going from
// (0.2, 0.2) to (0.5, 0.5) in (x, z), the end (0, 1) becomes the left point and (1, 0) the right
// one, in whichever order the edge names them.
void PathMgr::GetLeftRightPoint(const Vector3& selfCenter, const Vector3& otherCenter, int aIndex, int bIndex,
                                Vector3& leftPoint, Vector3& rightPoint) const {
  const Vector3 d = otherCenter - selfCenter;
  const int r = MathUtils::RotationSign(d, Vert(aIndex) - selfCenter);
  if (r < 0) {
    leftPoint = Vert(aIndex);
    rightPoint = Vert(bIndex);
  } else {
    leftPoint = Vert(bIndex);
    rightPoint = Vert(aIndex);
  }
}

// Searches backwards for the last portal that has the corner as an end, so that the funnel skips
// the portals already crossed at that corner. Slot 0 is the start node and has no portal. Without
// a match it returns curIdx, and the pass carries on from there.
int PathMgr::PreComIndex(const Vector3& inflexion, int curIdx, const std::vector<Vector3>& leftPointRecord,
                         const std::vector<Vector3>& rightPointRecord) {
  for (int k = curIdx; k >= 1; --k)
    if (MathUtils::Equal(inflexion, leftPointRecord[static_cast<size_t>(k)]) ||
        MathUtils::Equal(inflexion, rightPointRecord[static_cast<size_t>(k)]))
      return k;
  return curIdx;
}

// Expects the route in heap_, start first, with heapSize_ as its length. L and R bound the
// directions open from the apex, and each portal narrows them. A portal wholly beyond one side
// makes that side's end a corner and the next apex. With apex (0, 0), L (1, 1) and R (1, 0) in (x,
// z), an end at (1, 3) lies left of both, so (1, 1) is added.
void PathMgr::CreatPathPoint(std::vector<Vector3>& result, const Vector3& startPos, const Vector3& endPos) {
  const int r = heapSize_;
  result.push_back(startPos);
  leftPointRecord_.resize(static_cast<size_t>(r) + 1);
  rightPointRecord_.resize(static_cast<size_t>(r) + 1);
  const auto& head = adjacencyMatrix.head;
  bool open = false;
  int lastRecorded = -1;
  Vector3 apex, L, R, left, right;
  // Each corner resumes the pass past the portal it resumed from last, so a
  // whole mesh's route takes fewer visits than this; the bound holds for any input.
  const int64_t budget = static_cast<int64_t>(r) * r;
  int64_t visits = 0;
  for (int i = 1; i < r; ++i) {
    if (++visits > budget) break;
    // The end node closes the route as a portal with both ends at the target, so the last funnel
    // is tested like the others.
    if (i == r - 1) {
      left = right = endPos;
    } else if (i > lastRecorded) {
      const NodeList& node = head[static_cast<size_t>(heap_[static_cast<size_t>(i)])];
      GetLeftRightPoint(head[static_cast<size_t>(heap_[static_cast<size_t>(i - 1)])].center, node.center, node.aIndex,
                        node.bIndex, left, right);
    } else {
      left = leftPointRecord_[static_cast<size_t>(i)];
      right = rightPointRecord_[static_cast<size_t>(i)];
    }
    // Portals are recorded on the first visit, so passes that resume further back read them again,
    // and PreComIndex can search up to i.
    if (i > lastRecorded) {
      leftPointRecord_[static_cast<size_t>(i)] = left;
      rightPointRecord_[static_cast<size_t>(i)] = right;
      lastRecorded = i;
    }
    if (!open) apex = result.back();
    // A portal that has the apex as an end is crossed at the apex itself: it
    // neither opens nor narrows the funnel (opening on it would pin one side
    // to the apex, and every later portal would be passed over).
    if (MathUtils::Equal(apex, left) || MathUtils::Equal(apex, right)) continue;
    if (!open) {
      L = left;
      R = right;
      open = true;
      continue;
    }
    if (MathUtils::Equal(apex, L) || MathUtils::Equal(apex, R)) continue;
    const int b = MathUtils::RotationSign(L - apex, right - apex);
    const int c = MathUtils::RotationSign(R - apex, right - apex);
    Vector3 corner;
    // The portal's right end is left of both sides, so the route has to turn left around L.
    if (b == -1 && c == -1) {
      corner = L;
    } else {
      const int dl = MathUtils::RotationSign(L - apex, left - apex);
      const int dr = MathUtils::RotationSign(R - apex, left - apex);
      if (dl == 1 && dr == 1) {
        corner = R;
      } else {
        // A side moves when the new end lies between the two sides or on one of them. An end
        // outside leaves its side as it was, so the funnel never widens.
        if (dl >= 0 && dr <= 0) L = left;
        if (b >= 0 && c <= 0) R = right;
        continue;
      }
    }
    result.push_back(corner);
    // The loop's own increment then moves on to the portal after the returned one, where the
    // funnel opens anew from the corner.
    i = PreComIndex(corner, i, leftPointRecord_, rightPointRecord_);
    open = false;
  }
  result.push_back(endPos);
}

namespace {

bool Finite(const KXW::Navigation::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string At(const char* section, size_t record, const std::string& what) {
  std::string s = section;
  s += " record ";
  s += std::to_string(record);
  s += ": ";
  s += what;
  return s;
}

// The sign is tested first, since a negative value cast to unsigned would become huge.
bool InRange(int64_t v, size_t n) { return v >= 0 && static_cast<uint64_t>(v) < n; }

}  // namespace

// Returns the first fault found. The order matters: the node count is settled before the edge
// count is derived from it, and the edge count before the triangles' edges are checked against it.
// With asStored false, links that an earlier search left on the start and end nodes are accepted.
std::string PathMgr::CheckStructure(bool asStored) const {
  const size_t nv = vertices.size(), nt = triangles.size();
  for (size_t i = 0; i < nv; ++i)
    if (!Finite(vertices[i])) return At("vertices", i, "a coordinate is not finite");
  const int32_t nodeCnt = adjacencyMatrix.nodeCnt;
  // At least the start and end nodes must exist, otherwise the subtraction below would wrap
  // around.
  if (nodeCnt < 2 || static_cast<size_t>(nodeCnt) != adjacencyMatrix.head.size())
    return At("graph", 0, "the node count " + std::to_string(nodeCnt) + " is not the " +
                              std::to_string(adjacencyMatrix.head.size()) + " nodes, or below 2");
  const size_t edges = static_cast<size_t>(nodeCnt) - 2;
  int64_t highestEdge = -1;
  for (size_t i = 0; i < nt; ++i) {
    const Triangle& t = triangles[i];
    if (t.index != static_cast<int64_t>(i)) return At("triangles", i, "index " + std::to_string(t.index) + " is not its position");
    for (int32_t v : {t.aIndex, t.bIndex, t.cIndex})
      if (!InRange(v, nv)) return At("triangles", i, "vertex " + std::to_string(v) + " out of range");
    for (int32_t e : {t.aEdgeIndex, t.bEdgeIndex, t.cEdgeIndex}) {
      if (!InRange(e, edges)) return At("triangles", i, "edge " + std::to_string(e) + " out of range");
      highestEdge = std::max<int64_t>(highestEdge, e);
    }
  }
  // Edges are numbered from 0, so the highest one fixes the node count. Two triangles sharing a
  // side have edges 0 to 4, which makes 7 nodes. Without triangles the highest stays -1 and 2
  // nodes are expected.
  if (static_cast<size_t>(highestEdge + 1) != edges)
    return At("graph", 0, "the node count is not the " + std::to_string(highestEdge + 1) + " edges + 2");
  for (size_t i = 0; i < static_cast<size_t>(nodeCnt); ++i) {
    const NodeList& n = adjacencyMatrix.head[i];
    const bool end = i >= edges;
    if (!end && (!InRange(n.aIndex, nv) || !InRange(n.bIndex, nv)))
      return At("graph", i, "an end vertex is out of range");
    if (end && asStored && (n.aIndex != -1 || n.bIndex != -1)) return At("graph", i, "the start and end nodes have no vertices");
    if (end && asStored && !n.edges.empty()) return At("graph", i, "the start and end nodes store no links");
    if (!Finite(n.center) || !Finite(n.pos)) return At("graph", i, "a position is not finite");
    for (const KXW::Navigation::Node& link : n.edges) {
      if (!InRange(link.nodeIndex, static_cast<size_t>(nodeCnt)))
        return At("graph", i, "link target " + std::to_string(link.nodeIndex) + " out of range");
      if (!std::isfinite(link.cost)) return At("graph", i, "a link cost is not finite");
    }
  }
  const auto& qn = quadTree.nodes;
  if (qn.empty()) return At("quadtree", 0, "there is no root");
  for (size_t i = 0; i < qn.size(); ++i) {
    const QuadTreeNode& n = qn[i];
    if (n.idx != static_cast<int64_t>(i)) return At("quadtree", i, "idx " + std::to_string(n.idx) + " is not its position");
    if (!n.subIdx.empty() && n.subIdx.size() != 4) return At("quadtree", i, "a node has 0 or 4 children");
    // Children placed after their parent rule out cycles, so the descent in GetIndex must end.
    for (int32_t c : n.subIdx)
      if (c <= static_cast<int64_t>(i) || !InRange(c, qn.size()))
        return At("quadtree", i, "child " + std::to_string(c) + " is not after its parent");
    const Rect& b = n.bounds;
    if (!std::isfinite(b.m_XMin) || !std::isfinite(b.m_YMin) || !std::isfinite(b.m_Width) || !std::isfinite(b.m_Height))
      return At("quadtree", i, "the bounds are not finite");
    for (int32_t o : n.objects)
      if (!InRange(o, nt)) return At("quadtree", i, "triangle " + std::to_string(o) + " out of range");
  }
  return {};
}

// The stored fields have to be replaced through the setters: a direct write leaves checked_ as it
// was, and FindPath would go on with the edge ends and parts of the old data.
void PathMgr::SetVertices(std::vector<Vector3> v) {
  vertices = std::move(v);
  locator_.Clear();
  checked_ = Checked::No;
}

void PathMgr::SetTriangles(std::vector<Triangle> t) {
  triangles = std::move(t);
  locator_.Clear();
  checked_ = Checked::No;
}

void PathMgr::SetAdjacencyMatrix(AdjacencyMatrix m) {
  adjacencyMatrix = std::move(m);
  adjacencyMatrix.posClean_ = false;
  // Makes the next InitParam refill its arrays even if the new graph has the same node count.
  paramsClean_ = false;
  checked_ = Checked::No;
}

void PathMgr::SetQuadTree(QuadTree q) {
  quadTree = std::move(q);
  locator_.Clear();
  checked_ = Checked::No;
}

// Runs after CheckStructure has passed, which guarantees the two extra nodes subtracted here and
// valid vertex indices.
void PathMgr::BuildSearchIndex() {
  const auto& head = adjacencyMatrix.head;
  const size_t edges = head.size() - 2;
  edgeEnds_.resize(edges);
  for (size_t k = 0; k < edges; ++k) {
    const Vector3 &a = Vert(head[k].aIndex), &b = Vert(head[k].bIndex);
    edgeEnds_[k] = {a.x, a.z, b.x, b.z};
  }
  // Union-find over the links between inner nodes, either way round.
  part_.resize(edges);
  for (size_t k = 0; k < edges; ++k) part_[k] = static_cast<int32_t>(k);
  const auto root = [this](int32_t k) {
    while (part_[static_cast<size_t>(k)] != k) {
      // Points k at its grandparent on the way up, which shortens the chain for later lookups.
      part_[static_cast<size_t>(k)] = part_[static_cast<size_t>(part_[static_cast<size_t>(k)])];
      k = part_[static_cast<size_t>(k)];
    }
    return k;
  };
  for (size_t k = 0; k < edges; ++k)
    for (const KXW::Navigation::Node& link : head[k].edges) {
      // Links to the start or end node come from a search and must not join parts.
      if (static_cast<size_t>(link.nodeIndex) >= edges) continue;
      const int32_t a = root(static_cast<int32_t>(k)), b = root(link.nodeIndex);
      // The smaller root wins, so a part is named by its lowest node. Links 0-3 and 3-5 put all
      // three nodes in part 0.
      if (a != b) part_[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
  // Flattens the chains, so that MayConnect can compare two entries directly.
  for (size_t k = 0; k < edges; ++k) part_[k] = root(static_cast<int32_t>(k));
}

bool PathMgr::MayConnect(const Triangle& s, const Triangle& e) const {
  // The start links to the shared edges of its triangle, the end is reached from those of its own.
  const auto& head = adjacencyMatrix.head;
  for (int32_t a : {s.aEdgeIndex, s.bEdgeIndex, s.cEdgeIndex}) {
    if (!head[static_cast<size_t>(a)].commonEdge) continue;
    for (int32_t b : {e.aEdgeIndex, e.bEdgeIndex, e.cEdgeIndex})
      if (head[static_cast<size_t>(b)].commonEdge && part_[static_cast<size_t>(a)] == part_[static_cast<size_t>(b)])
        return true;
  }
  return false;
}

// The verdict is kept, good or bad, until a setter resets it. A broken mesh is therefore logged
// once per change and not on each search.
bool PathMgr::SearchReady() {
  if (checked_ == Checked::No) {
    const std::string fault = CheckStructure(false);
    checked_ = fault.empty() ? Checked::Good : Checked::Bad;
    if (fault.empty()) BuildSearchIndex();
    if (!fault.empty()) {
      std::string m = "PathMgr ";
      m += Name();
      m += ": the mesh is not whole, no search runs: ";
      m += fault;
      engine::Log::Error(m);
    }
  }
  return checked_ == Checked::Good;
}
