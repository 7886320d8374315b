/*
 * Sorts triangles into nested rectangles and walks down them again to collect those near a point.
 * Create resets the list to a single root and hands each triangle to Insert, which descends,
 * stores the triangle's index and splits a crowded node. The two GetIndex overloads pick the child
 * for each downward step, in Insert and in Retrieve. Nodes refer to each other by position in one
 * vector, so positions stay good when it grows while references into it do not.
 */
#include "troops/navigation/QuadTree.h"

#include "troops/navigation/PathMgr.h"

using KXW::Navigation::Rect;

void QuadTree::Create(const PathMgr& pm, const Rect& rect, const std::vector<Triangle>& triangles) {
  ++generation_;
  nodes.clear();
  QuadTreeNode root;
  root.bounds = rect;
  nodes.push_back(std::move(root));
  for (const Triangle& t : triangles) Insert(pm, 0, t);
}

void QuadTree::Insert(const PathMgr& pm, int idx, const Triangle& triangle) {
  // The nested calls made during a split count too, so the value shows that something changed, not
  // how many triangles were added.
  ++generation_;
  for (;;) {
    const QuadTreeNode& n = nodes[static_cast<size_t>(idx)];
    if (n.subIdx.empty()) break;
    const int child = GetIndex(pm, n, triangle);
    if (child < 0) break;
    idx = n.subIdx[static_cast<size_t>(child)];
  }
  nodes[static_cast<size_t>(idx)].objects.push_back(triangle.index);
  {
    const QuadTreeNode& n = nodes[static_cast<size_t>(idx)];
    // With 64 and 8 as limits, the 65th triangle resting in the root causes a split, while a node
    // at level 8 keeps growing.
    if (n.objects.size() <= static_cast<size_t>(QuadTreeConfig::MAX_OBJECTS) || n.level >= QuadTreeConfig::MAX_LEVELS)
      return;
  }
  if (nodes[static_cast<size_t>(idx)].subIdx.empty()) {
    // Copied, because the push_back below can move the nodes. A 100 by 100 area at (0, 0) gives
    // children starting at (50, 0), (0, 0), (0, 50) and (50, 50).
    const Rect b = nodes[static_cast<size_t>(idx)].bounds;
    const int level = nodes[static_cast<size_t>(idx)].level + 1;
    const float w = b.width() / 2, h = b.height() / 2;
    const Rect children[4] = {Rect(b.x() + w, b.y(), w, h), Rect(b.x(), b.y(), w, h), Rect(b.x(), b.y() + h, w, h),
                              Rect(b.x() + w, b.y() + h, w, h)};
    for (const Rect& r : children) {
      QuadTreeNode c;
      c.idx = static_cast<int32_t>(nodes.size());
      c.level = level;
      c.bounds = r;
      nodes[static_cast<size_t>(idx)].subIdx.push_back(c.idx);
      nodes.push_back(std::move(c));
    }
  }
  // Only triangles that fit a child wholly move down; the walk stays put after a removal.
  size_t k = 0;
  while (k < nodes[static_cast<size_t>(idx)].objects.size()) {
    QuadTreeNode& n = nodes[static_cast<size_t>(idx)];
    const Triangle& t = pm.Tria(n.objects[k]);
    const int child = GetIndex(pm, n, t);
    if (child < 0) {
      ++k;
      continue;
    }
    n.objects.erase(n.objects.begin() + static_cast<std::ptrdiff_t>(k));
    // This may grow the node list, so n must not be used after the call.
    Insert(pm, n.subIdx[static_cast<size_t>(child)], t);
  }
}

int QuadTree::GetIndex(const PathMgr& pm, const QuadTreeNode& node, const Triangle& triangle) const {
  for (size_t i = 0; i < node.subIdx.size(); ++i) {
    const Rect& b = nodes[static_cast<size_t>(node.subIdx[i])].bounds;
    if (Rect::PointInRect(b, pm.Vert(triangle.aIndex)) && Rect::PointInRect(b, pm.Vert(triangle.bIndex)) &&
        Rect::PointInRect(b, pm.Vert(triangle.cIndex)))
      return static_cast<int>(i);
  }
  return -1;
}

void QuadTree::Retrieve(const PathMgr& pm, int idx, std::vector<Triangle>& results, const Vector3& v) const {
  for (;;) {
    const QuadTreeNode& n = nodes[static_cast<size_t>(idx)];
    for (int32_t t : n.objects) results.push_back(pm.Tria(t));
    const int child = GetIndex(n, v);
    if (child < 0) return;
    idx = n.subIdx[static_cast<size_t>(child)];
  }
}

int QuadTree::GetIndex(const QuadTreeNode& node, const Vector3& v) const {
  for (size_t i = 0; i < node.subIdx.size(); ++i)
    if (Rect::PointInRect(nodes[static_cast<size_t>(node.subIdx[i])].bounds, v)) return static_cast<int>(i);
  return -1;
}
