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
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/Rect.h"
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
  // The edges of a box, as the view's intersect query compares them.
  struct Extent {
    float xMin, yMin, xMax, yMax;
  };
  std::vector<T*> objects;
  std::vector<engine::Rect> objectBounds;  // beside objects, same order
  std::vector<Extent> objectExtents;       // the same bounds as edges, for the view's query
  // For the view's query: (lower edge, index into objects) by lower edge, and the tallest object
  // ever held, so a query reads only the entries whose lower edge can reach its rectangle. Objects
  // whose edges are not finite are kept apart and always tested.
  std::vector<std::pair<float, uint32_t>> byLowerEdge;
  std::vector<uint32_t> unordered;
  float tallest = 0;

  void Insert(T* model, const engine::Rect& b) {
    const auto index = static_cast<uint32_t>(objects.size());
    objects.push_back(model);
    objectBounds.push_back(b);
    const Extent e{b.XMin(), b.YMin(), b.XMax(), b.YMax()};
    objectExtents.push_back(e);
    if (!std::isfinite(e.xMin) || !std::isfinite(e.yMin) || !std::isfinite(e.xMax) || !std::isfinite(e.yMax)) {
      unordered.push_back(index);
      return;
    }
    tallest = std::max(tallest, e.yMax - e.yMin);
    const auto at = std::upper_bound(byLowerEdge.begin(), byLowerEdge.end(), e.yMin,
                                     [](float y, const std::pair<float, uint32_t>& entry) { return y < entry.first; });
    byLowerEdge.insert(at, {e.yMin, index});
  }
  // The last object takes the removed one's place, as in the lists.
  void EraseAt(size_t i) {
    const auto removed = static_cast<uint32_t>(i), last = static_cast<uint32_t>(objects.size() - 1);
    const auto forget = [&](auto& list, auto indexOf) {
      for (size_t k = 0; k < list.size(); ++k)
        if (indexOf(list[k]) == removed) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      for (auto& entry : list)
        if (indexOf(entry) == last) indexOf(entry) = removed;
    };
    forget(byLowerEdge, [](auto& entry) -> uint32_t& { return entry.second; });
    forget(unordered, [](auto& index) -> uint32_t& { return index; });
    objects[i] = objects.back();
    objectBounds[i] = objectBounds.back();
    objectExtents[i] = objectExtents.back();
    objects.pop_back();
    objectBounds.pop_back();
    objectExtents.pop_back();
  }

 private:
  engine::Rect mBounds;
  int32_t mDepth;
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
    if (worldBounds.XMin() > mMapMaxX || worldBounds.XMax() < mMapMinX || worldBounds.YMin() > mMapMaxZ ||
        worldBounds.YMax() < mMapMinZ) {
      // Only objects sticking out of the map can meet it; they sit at the root.
      TestObjects(*mRoot, worldBounds, func, intersections, step);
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
  static void TestObjects(const Node& node, const engine::Rect& q, const CheckQuadTreeObjectVisibility& func,
                          std::vector<T*>& out, int32_t step) {
    const size_t n = node.objects.size();
    // The view's own query: only the entries whose lower edge can reach the rectangle are tested,
    // inline; the hits are marked and then given in the list's order, as the plain walk gives them.
    if (func.Function() == &QuadTreeIntersectionTest::IntersectCondition && n > 0) {
      const float qx0 = q.XMin(), qx1 = q.XMax(), qy0 = q.YMin(), qy1 = q.YMax();
      if (!std::isfinite(qy0) || !std::isfinite(qy1)) return TestAll(node, q, func, out, step);
      const typename Node::Extent* e = node.objectExtents.data();
      thread_local std::vector<uint64_t> marks;
      marks.assign((n + 63) / 64, 0);
      const auto test = [&](uint32_t i) {
        if (e[i].xMin > qx1 || e[i].xMax < qx0 || e[i].yMin > qy1 || e[i].yMax < qy0) return;
        marks[i / 64] |= uint64_t{1} << (i % 64);
      };
      // Slack for rounding: every entry read is tested exactly.
      const float from = qy0 - node.tallest - (std::fabs(qy0) + node.tallest) * 1e-5f - 1e-3f;
      auto it = std::lower_bound(node.byLowerEdge.begin(), node.byLowerEdge.end(), from,
                                 [](const std::pair<float, uint32_t>& entry, float y) { return entry.first < y; });
      for (; it != node.byLowerEdge.end() && it->first <= qy1; ++it) test(it->second);
      for (uint32_t i : node.unordered) test(i);
      for (size_t w = 0; w < marks.size(); ++w) {
        for (uint64_t bits = marks[w]; bits; bits &= bits - 1) {
          T* o = node.objects[w * 64 + static_cast<size_t>(std::countr_zero(bits))];
          out.push_back(o);
          o->visibilityValue += step;
        }
      }
      return;
    }
    TestAll(node, q, func, out, step);
  }
  static void TestAll(const Node& node, const engine::Rect& q, const CheckQuadTreeObjectVisibility& func,
                      std::vector<T*>& out, int32_t step) {
    const size_t n = node.objects.size();
    for (size_t i = 0; i < n; ++i) {
      if (func.Check(node.objectBounds[i], q)) {
        T* o = node.objects[i];
        out.push_back(o);
        o->visibilityValue += step;
      }
    }
  }
  static void Walk(const Node& node, const engine::Rect& q, const CheckQuadTreeObjectVisibility& func,
                   std::vector<T*>& out, int32_t step) {
    if (!node.IsIntersected(q)) return;
    for (const auto& child : node.children) {
      if (child) Walk(*child, q, func, out, step);
    }
    TestObjects(node, q, func, out, step);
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
};

}  // namespace KXW::Map
