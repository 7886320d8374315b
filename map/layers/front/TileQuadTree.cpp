/*
 * Sorts a template's decorations into nested quadrants and answers which of them overlap a
 * rectangle. Build makes the root and pushes each entry down as far as it fits; queries skip
 * subtrees whose bounds miss the rectangle and test the remaining entries one by one. Before Build
 * there is no root, so adding does nothing and queries find nothing.
 */
#include "map/layers/front/TileQuadTree.h"

#include "map/core/ModelTemplate.h"
#include "map/core/Utils.h"

namespace KXW::Map {

bool TileQuadTreeNode::IsIntersected(const engine::Rect& r) const {
  return !(r.XMin() > mBounds.XMax() || r.XMax() < mBounds.XMin() || r.YMin() > mBounds.YMax() ||
           r.YMax() < mBounds.YMin());
}

bool TileQuadTreeNode::IsFullInside(const engine::Rect& rect) const { return Utils::FullContains(mBounds, rect); }

void TileQuadTreeNode::Clear() {
  for (auto& c : children) c.reset();
  objects = {};
}

TileQuadTree::TileQuadTree(const ModelTemplate* tileModelTemplate, float mapMinX, float mapMinZ, float mapMaxX,
                           float mapMaxZ, int32_t maxDepth)
    : mMapMinX(mapMinX),
      mMapMinZ(mapMinZ),
      mMapMaxX(mapMaxX),
      mMapMaxZ(mapMaxZ),
      mMaxDepth(maxDepth),
      mTileModelTemplate(tileModelTemplate) {}

void TileQuadTree::Build() {
  // Replaces any earlier tree. Without a template the empty root remains, and AddObject can still
  // fill it.
  mRoot = std::make_unique<TileQuadTreeNode>(engine::Rect(mMapMinX, mMapMinZ, mMapMaxX - mMapMinX, mMapMaxZ - mMapMinZ), 0);
  if (!mTileModelTemplate) return;
  for (int32_t lod = 0; lod < mTileModelTemplate->lodCount(); ++lod) {
    const auto& transforms = mTileModelTemplate->GetChildAssetTransform(lod);
    for (size_t i = 0; i < transforms.size(); ++i) {
      const TileObjectType t = transforms[i].objectType;
      if (t == TileObjectType::NoneScaleDecorationObject || t == TileObjectType::ScaleDecorationObject) {
        AddObject(TileObjectInfo(lod, static_cast<int32_t>(i), transforms[i].localBoundsInAsset));
      }
    }
  }
}

void TileQuadTree::AddObject(const TileObjectInfo& info) {
  if (mRoot) AddRecursively(*mRoot, info.bounds, info);
}

void TileQuadTree::AddRecursively(TileQuadTreeNode& node, const engine::Rect& bounds, const TileObjectInfo& info) {
  // The root has depth 0, so a maximum of 0 keeps all entries there. With a maximum of 2 and a
  // root of 100 by 100 at the origin, bounds (10, 10, 5, 5) pass through (0, 0, 50, 50) and stop
  // in (0, 0, 25, 25).
  if (node.depth() < mMaxDepth) {
    engine::Rect region;
    const int32_t q = GetRegionIndex(node.bounds(), bounds, region);
    if (q >= 0) {
      auto& child = node.children[static_cast<size_t>(q)];
      if (!child) child = std::make_unique<TileQuadTreeNode>(region, node.depth() + 1);
      AddRecursively(*child, bounds, info);
      return;
    }
  }
  node.objects.push_back(info);
}

int32_t TileQuadTree::GetRegionIndex(const engine::Rect& nodeBounds, const engine::Rect& objectWorldBounds,
                                     engine::Rect& regionBounds) {
  const float w = nodeBounds.width * 0.5f;
  const float h = nodeBounds.height * 0.5f;
  const engine::Rect quadrants[4] = {
      {nodeBounds.x, nodeBounds.y, w, h},
      {nodeBounds.x + w, nodeBounds.y, w, h},
      {nodeBounds.x, nodeBounds.y + h, w, h},
      {nodeBounds.x + w, nodeBounds.y + h, w, h},
  };
  // Order matters when more than one quadrant would hold the bounds: the lowest index wins. In a
  // node of 100 by 100 at the origin, (60, 10, 5, 5) falls in quadrant 1, while (45, 10, 10, 5)
  // crosses x = 50 and gives -1.
  for (int32_t i = 0; i < 4; ++i) {
    if (Utils::FullContains(quadrants[i], objectWorldBounds)) {
      regionBounds = quadrants[i];
      return i;
    }
  }
  regionBounds = engine::Rect(0, 0, 0, 0);
  return -1;
}

void TileQuadTree::GetIntersection(const engine::Vector3& center, float radius,
                                   std::vector<TileObjectInfo>& intersections) const {
  // Center (50, 0, 50) with radius 10 becomes the square (40, 40, 20, 20), so entries near its
  // corners are reported though the circle misses them. Results are appended; the caller empties
  // the list if needed.
  GetIntersection(engine::Rect(center.x - radius, center.z - radius, 2 * radius, 2 * radius), intersections);
}

void TileQuadTree::GetIntersection(const engine::Rect& r, std::vector<TileObjectInfo>& intersections) const {
  if (!mRoot) return;
  const bool outside = r.XMin() > mMapMaxX || r.XMax() < mMapMinX || r.YMin() > mMapMaxZ || r.YMax() < mMapMinZ;
  // Only root entries can reach past the tree bounds.
  if (outside) {
    // Query would reject the root by its bounds and miss those entries, so they are tested
    // directly.
    TestEntries(*mRoot, r, intersections);
  } else {
    Query(*mRoot, r, intersections);
  }
}

void TileQuadTree::Query(const TileQuadTreeNode& node, const engine::Rect& rect, std::vector<TileObjectInfo>& out) {
  // Entries below the root lie within their node's bounds, so a miss here rules out the whole
  // subtree.
  if (!node.IsIntersected(rect)) return;
  for (const auto& c : node.children) {
    if (c) Query(*c, rect, out);
  }
  TestEntries(node, rect, out);
}

void TileQuadTree::TestEntries(const TileQuadTreeNode& node, const engine::Rect& r, std::vector<TileObjectInfo>& out) {
  for (const TileObjectInfo& e : node.objects) {
    const engine::Rect& b = e.bounds;
    // Strict comparisons, unlike IsIntersected: an entry ending at x = 10 does not overlap a
    // rectangle starting at 10.
    if (b.XMax() > r.XMin() && b.XMin() < r.XMax() && b.YMax() > r.YMin() && b.YMin() < r.YMax()) out.push_back(e);
  }
}

}  // namespace KXW::Map
