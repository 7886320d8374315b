#pragma once
// A region quad tree over the ground plane with a fixed depth: an object goes
// to the deepest node whose quadrant holds its bounds whole. Queries add the
// caller's step to each hit's visibilityValue, so two queries into one list
// tell from the sum which rectangle an object met. The tree refers to its
// objects; it owns none. Each node keeps its objects' bounds beside them
// (records do not change bounds while they sit in the tree).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/Rect.h"
#include "map/core/BoxGrid.h"
#include "map/core/Utils.h"

namespace KXW::Map {

// A condition on (object bounds, query bounds).
using QuadTreeObjectConditionCheck = bool (*)(const engine::Rect& modelWorldBounds, const engine::Rect& viewBounds);
using QuadTreeRectObjectConditionCheck = QuadTreeObjectConditionCheck;

class CheckQuadTreeObjectVisibility {
 public:
  explicit CheckQuadTreeObjectVisibility(QuadTreeObjectConditionCheck func) : mCheckFunc(func) {}
  bool Check(const engine::Rect& modelWorldBounds, const engine::Rect& viewBounds) const {
    return mCheckFunc(modelWorldBounds, viewBounds);
  }
  QuadTreeObjectConditionCheck Function() const { return mCheckFunc; }

 private:
  QuadTreeObjectConditionCheck mCheckFunc;
};
using CheckQuadTreeRectObjectVisibility = CheckQuadTreeObjectVisibility;

// Closed comparisons: an edge of the object within the query's extent on one axis, the other axis overlapping.
struct QuadTreeIntersectionTest {
  static bool LeftCondition(const engine::Rect& m, const engine::Rect& b) {
    return b.XMin() <= m.XMax() && m.XMax() <= b.XMax() && m.YMin() <= b.YMax() && m.YMax() >= b.YMin();
  }
  static bool RightCondition(const engine::Rect& m, const engine::Rect& b) {
    return b.XMin() <= m.XMin() && m.XMin() <= b.XMax() && m.YMin() <= b.YMax() && m.YMax() >= b.YMin();
  }
  static bool TopCondition(const engine::Rect& m, const engine::Rect& b) {
    return b.YMin() <= m.YMax() && m.YMax() <= b.YMax() && m.XMin() <= b.XMax() && m.XMax() >= b.XMin();
  }
  static bool BottomCondition(const engine::Rect& m, const engine::Rect& b) {
    return b.YMin() <= m.YMin() && m.YMin() <= b.YMax() && m.XMin() <= b.XMax() && m.XMax() >= b.XMin();
  }
  // Touching edges count.
  static bool IntersectCondition(const engine::Rect& m, const engine::Rect& b) {
    return !(m.XMin() > b.XMax() || m.XMax() < b.XMin() || m.YMin() > b.YMax() || m.YMax() < b.YMin());
  }
};

// The same conditions, counting rectangles as touching unless 1e-4 apart.
struct QuadTreeRectIntersectionTest {
  static constexpr float kEps = 1e-4f;
  static bool LeftCondition(const engine::Rect& m, const engine::Rect& b) {
    return Utils::GE(m.XMax(), b.XMin(), kEps) && Utils::LE(m.XMax(), b.XMax(), kEps) && Overlaps(m, b, false);
  }
  static bool RightCondition(const engine::Rect& m, const engine::Rect& b) {
    return Utils::GE(m.XMin(), b.XMin(), kEps) && Utils::LE(m.XMin(), b.XMax(), kEps) && Overlaps(m, b, false);
  }
  static bool TopCondition(const engine::Rect& m, const engine::Rect& b) {
    return Utils::GE(m.YMax(), b.YMin(), kEps) && Utils::LE(m.YMax(), b.YMax(), kEps) && Overlaps(m, b, true);
  }
  static bool BottomCondition(const engine::Rect& m, const engine::Rect& b) {
    return Utils::GE(m.YMin(), b.YMin(), kEps) && Utils::LE(m.YMin(), b.YMax(), kEps) && Overlaps(m, b, true);
  }
  static bool IntersectCondition(const engine::Rect& m, const engine::Rect& b) {
    return Overlaps(m, b, true) && Overlaps(m, b, false);
  }

 private:
  // Not 1e-4 apart along x (alongX) or along y.
  static bool Overlaps(const engine::Rect& m, const engine::Rect& b, bool alongX) {
    return alongX ? !Utils::GT(m.XMin(), b.XMax(), kEps) && !Utils::GT(b.XMin(), m.XMax(), kEps)
                  : !Utils::GT(m.YMin(), b.YMax(), kEps) && !Utils::GT(b.YMin(), m.YMax(), kEps);
  }
};

template <class T>
class QuadTreeNode {
 public:
  QuadTreeNode(const engine::Rect& bounds, int32_t depth) : mBounds(bounds), mDepth(depth) {}

  bool IsFullInside(const engine::Rect& objectBounds) const { return Utils::FullContains(mBounds, objectBounds); }
  bool IsIntersected(const engine::Rect& q) const {
    return !(q.XMin() > mBounds.XMax() || q.XMax() < mBounds.XMin() || q.YMin() > mBounds.YMax() ||
             q.YMax() < mBounds.YMin());
  }
  int32_t depth() const { return mDepth; }
  const engine::Rect& bounds() const { return mBounds; }

  std::array<std::unique_ptr<QuadTreeNode>, 4> children;
  std::vector<T*> objects;
  std::vector<engine::Rect> objectBounds;  // beside objects, same order

  void Insert(T* model, const engine::Rect& b) {
    objects.push_back(model);
    objectBounds.push_back(b);
    const float x0 = b.XMin(), y0 = b.YMin(), x1 = b.XMax(), y1 = b.YMax();
    mEdges.Add(x0, y0, x1, y1);
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) mAnyNaN = true;
    mReach.GrowBy(x0, y0, x1, y1);
    mStale = true;
  }
  // The last object takes the removed one's place, as in the lists.
  void EraseAt(size_t i) {
    objects[i] = objects.back();
    objectBounds[i] = objectBounds.back();
    objects.pop_back();
    objectBounds.pop_back();
    mEdges.EraseAt(i);
    mStale = true;
  }

  // Below this many objects a node's edges are read straight through.
  static constexpr size_t kGridFrom = 96;

  // Writes the objects whose bounds meet q as the intersect condition has it to hits, in list order, and
  // returns how many. hits and found have room for every object; q has no NaN edge; found and marks are
  // the caller's scratch, reused.
  size_t FindMeeting(float qx0, float qy0, float qx1, float qy1, T** hits, uint32_t* found,
                     std::vector<uint64_t>& marks) const {
    const size_t n = objects.size();
    T* const* all = objects.data();
    if (!mAnyNaN) {
      if (!mReach.MayMeet(qx0, qy0, qx1, qy1)) return 0;
      if (mReach.AllMeet(qx0, qy0, qx1, qy1)) {
        std::copy(all, all + n, hits);
        return n;
      }
    }
    if (n < kGridFrom)
      return BoxGrid::Pick(mEdges, 0, n, qx0, qy0, qx1, qy1, 0, [hits, all](size_t at, size_t k) { hits[at] = all[k]; });
    if (mStale) {
      mGrid.Build(n, [this](size_t i) {
        return std::array<float, 4>{mEdges.xMin[i], mEdges.yMin[i], mEdges.xMax[i], mEdges.yMax[i]};
      });
      mStale = false;
    }
    // A rectangle that would read most of the grid reads the list straight through instead. Otherwise the
    // grid gives its boxes by cell, and they are put back in list order: sorted when few, else by a bitmap.
    const size_t words = (n + 63) / 64, candidates = mGrid.Candidates(qx0, qy0, qx1, qy1);
    if (candidates * 2 > n)
      return BoxGrid::Pick(mEdges, 0, n, qx0, qy0, qx1, qy1, 0, [hits, all](size_t at, size_t k) { hits[at] = all[k]; });
    if (mGrid.FindsInOrder() || candidates * 8 < words) {
      const size_t count = mGrid.Find(qx0, qy0, qx1, qy1, found);
      if (!mGrid.FindsInOrder()) std::sort(found, found + count);
      for (size_t k = 0; k < count; ++k) hits[k] = all[found[k]];
      return count;
    }
    marks.assign(words, 0);
    // Every box read sets its bit or none, so that the bits found take no branch.
    uint64_t* set = marks.data();
    mGrid.Read(qx0, qy0, qx1, qy1, [set](uint32_t i, unsigned meets) {
      set[i / 64] |= uint64_t{meets} << (i % 64);
    });
    size_t count = 0;
    for (size_t w = 0; w < words; ++w)
      for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
        hits[count++] = all[w * 64 + static_cast<size_t>(std::countr_zero(bits))];
    return count;
  }

 private:
  // Bounds on the edges of every object ever held (removals leave them as they were, which keeps them
  // true): the lowest and highest of each edge.
  struct Reach {
    float lowXMin = INFINITY, highXMin = -INFINITY, lowXMax = INFINITY, highXMax = -INFINITY;
    float lowYMin = INFINITY, highYMin = -INFINITY, lowYMax = INFINITY, highYMax = -INFINITY;
    void GrowBy(float x0, float y0, float x1, float y1) {
      lowXMin = std::min(lowXMin, x0), highXMin = std::max(highXMin, x0);
      lowXMax = std::min(lowXMax, x1), highXMax = std::max(highXMax, x1);
      lowYMin = std::min(lowYMin, y0), highYMin = std::max(highYMin, y0);
      lowYMax = std::min(lowYMax, y1), highYMax = std::max(highYMax, y1);
    }
    bool MayMeet(float qx0, float qy0, float qx1, float qy1) const {
      return !(lowXMin > qx1) & !(highXMax < qx0) & !(lowYMin > qy1) & !(highYMax < qy0);
    }
    bool AllMeet(float qx0, float qy0, float qx1, float qy1) const {
      return (highXMin <= qx1) & (lowXMax >= qx0) & (highYMin <= qy1) & (lowYMax >= qy0);
    }
  };

  engine::Rect mBounds;
  int32_t mDepth;
  BoxGrid::Edges mEdges;  // the objects' edges in list order
  Reach mReach;           // meaningless once an object with a NaN edge was held
  bool mAnyNaN = false;
  // The grid over the edges, rebuilt by the first query after a change.
  mutable BoxGrid mGrid;
  mutable bool mStale = true;
};

// T has GetBounds(), GetEntityID() and an int visibilityValue.
template <class T>
class QuadTree {
 public:
  using Node = QuadTreeNode<T>;

  QuadTree(float mapMinX, float mapMinZ, float mapMaxX, float mapMaxZ, int32_t maxDepth)
      : mMapMinX(mapMinX),
        mMapMinZ(mapMinZ),
        mMapMaxX(mapMaxX),
        mMapMaxZ(mapMaxZ),
        mMaxDepth(maxDepth),
        mRoot(std::make_unique<Node>(engine::Rect(mapMinX, mapMinZ, mapMaxX - mapMinX, mapMaxZ - mapMinZ), 0)) {}

  // An id held already is taken out first, so each id is held once.
  void AddObject(T* model) {
    const int32_t id = model->GetEntityID();
    if (mObjectIDToNode.count(id)) RemoveObject(model);
    const engine::Rect b = model->GetBounds();
    Node* node = mRoot.get();
    engine::Rect region;
    while (node->depth() != mMaxDepth) {
      const int index = GetRegionIndex(node->bounds(), b, region);
      if (index < 0) break;
      auto& child = node->children[static_cast<size_t>(index)];
      if (!child) child = std::make_unique<Node>(region, node->depth() + 1);
      node = child.get();
    }
    node->Insert(model, b);
    mLargestNode = std::max(mLargestNode, node->objects.size());
    mObjectIDToNode[id] = node;
  }

  // An id the tree does not hold changes nothing.
  void RemoveObject(T* model) {
    auto it = mObjectIDToNode.find(model->GetEntityID());
    if (it == mObjectIDToNode.end()) return;
    Node* node = it->second;
    mObjectIDToNode.erase(it);
    const int32_t id = model->GetEntityID();
    for (size_t i = 0; i < node->objects.size(); ++i) {
      if (node->objects[i]->GetEntityID() != id) continue;
      node->EraseAt(i);
      break;
    }
  }

  void GetIntersection(const engine::Rect& worldBounds, const CheckQuadTreeObjectVisibility& func,
                       std::vector<T*>& intersections, int32_t step) const {
    const bool outside = worldBounds.XMin() > mMapMaxX || worldBounds.XMax() < mMapMinX ||
                         worldBounds.YMin() > mMapMaxZ || worldBounds.YMax() < mMapMinZ;
    if (Indexed(worldBounds, func)) {
      Query q{worldBounds.XMin(), worldBounds.YMin(), worldBounds.XMax(), worldBounds.YMax(), 0};
      // Room for every object the tree holds, and for the list of the largest node it ever had.
      if (mHits.size() < mObjectIDToNode.size()) mHits.resize(mObjectIDToNode.size());
      if (mFound.size() < mLargestNode) mFound.resize(mLargestNode);
      // Only objects sticking out of the map can meet a rectangle outside it; they sit at the root.
      if (outside) {
        Meeting(*mRoot, q);
      } else if (mRoot->IsIntersected(worldBounds)) {
        WalkIndexed(*mRoot, q);
      }
      const size_t base = intersections.size();
      intersections.insert(intersections.end(), mHits.data(), mHits.data() + q.count);
      // Apart from the search, so that the counters' reads do not wait on one another.
      T* const* hits = intersections.data() + base;
      for (size_t k = 0; k < q.count; ++k) hits[k]->visibilityValue += step;
      return;
    }
    if (outside) {
      TestAll(*mRoot, worldBounds, func, intersections, step);
      return;
    }
    Walk(*mRoot, worldBounds, func, intersections, step);
  }

  // Depth first: a node's own objects, then its children 0 to 3.
  void GetAllObjects(std::vector<T*>& objects) const { Collect(*mRoot, objects); }
  Node* GetRootNode() const { return mRoot.get(); }
  // The node holding the id, or null.
  Node* FindNode(int32_t id) const {
    auto it = mObjectIDToNode.find(id);
    return it == mObjectIDToNode.end() ? nullptr : it->second;
  }
  size_t objectCount() const { return mObjectIDToNode.size(); }

  // The first quadrant (0..3) holding the bounds whole, its rectangle in regionBounds; -1 and zeros for none.
  static int GetRegionIndex(const engine::Rect& nodeBounds, const engine::Rect& objectWorldBounds,
                            engine::Rect& regionBounds) {
    const float hw = nodeBounds.width * 0.5f, hh = nodeBounds.height * 0.5f;
    const float x0 = nodeBounds.x, y0 = nodeBounds.y;
    const engine::Rect quadrants[4] = {engine::Rect(x0, y0, hw, hh), engine::Rect(x0 + hw, y0, hw, hh),
                                       engine::Rect(x0, y0 + hh, hw, hh), engine::Rect(x0 + hw, y0 + hh, hw, hh)};
    for (int i = 0; i < 4; ++i) {
      if (Utils::FullContains(quadrants[i], objectWorldBounds)) {
        regionBounds = quadrants[i];
        return i;
      }
    }
    regionBounds = engine::Rect(0, 0, 0, 0);
    return -1;
  }

 private:
  // The view's own query goes through each node's index; any other condition reads the lists as they stand.
  static bool Indexed(const engine::Rect& q, const CheckQuadTreeObjectVisibility& func) {
    return func.Function() == &QuadTreeIntersectionTest::IntersectCondition && !std::isnan(q.XMin()) &&
           !std::isnan(q.XMax()) && !std::isnan(q.YMin()) && !std::isnan(q.YMax());
  }
  struct Query {
    float x0, y0, x1, y1;
    size_t count;  // hits so far, in mHits
  };
  void Meeting(const Node& node, Query& q) const {
    if (node.objects.empty()) return;
    q.count += node.FindMeeting(q.x0, q.y0, q.x1, q.y1, mHits.data() + q.count, mFound.data(), mMarks);
  }
  // The walk of the view's query: a node's children 0 to 3 that meet q, then its own objects.
  void WalkIndexed(const Node& node, Query& q) const {
    for (const auto& child : node.children) {
      if (!child) continue;
      const engine::Rect& b = child->bounds();
      if (!(q.x0 > b.XMax() || q.x1 < b.XMin() || q.y0 > b.YMax() || q.y1 < b.YMin())) WalkIndexed(*child, q);
    }
    Meeting(node, q);
  }
  static void Hit(T* o, std::vector<T*>& out, int32_t step) {
    out.push_back(o);
    o->visibilityValue += step;
  }
  static void TestAll(const Node& node, const engine::Rect& q, const CheckQuadTreeObjectVisibility& func,
                      std::vector<T*>& out, int32_t step) {
    const size_t n = node.objects.size();
    for (size_t i = 0; i < n; ++i)
      if (func.Check(node.objectBounds[i], q)) Hit(node.objects[i], out, step);
  }
  void Walk(const Node& node, const engine::Rect& q, const CheckQuadTreeObjectVisibility& func,
            std::vector<T*>& out, int32_t step) const {
    if (!node.IsIntersected(q)) return;
    for (const auto& child : node.children) {
      if (child) Walk(*child, q, func, out, step);
    }
    TestAll(node, q, func, out, step);
  }
  static void Collect(const Node& node, std::vector<T*>& out) {
    out.insert(out.end(), node.objects.begin(), node.objects.end());
    for (const auto& child : node.children) {
      if (child) Collect(*child, out);
    }
  }

  float mMapMinX, mMapMinZ, mMapMaxX, mMapMaxZ;
  int32_t mMaxDepth;
  std::unique_ptr<Node> mRoot;
  std::unordered_map<int32_t, Node*> mObjectIDToNode;
  size_t mLargestNode = 0;  // the most objects a node has held
  // Query scratch, kept so that queries allocate only while the lists grow.
  mutable std::vector<T*> mHits;
  mutable std::vector<uint32_t> mFound;
  mutable std::vector<uint64_t> mMarks;
};

}  // namespace KXW::Map
