#pragma once
// A quad tree over the decorations of one tile template, in the tile's own
// ground coordinates (x and z from its minimum corner). One tree serves every
// big tile of the template; the front grid asks it which decorations lie
// under an NPC circle. Entries that straddle a quadrant border stay in the
// node above, so each entry lives in exactly one node.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"

namespace KXW::Map {

class ModelTemplate;

struct TileObjectInfo {
  TileObjectInfo(int32_t lod, int32_t index, const engine::Rect& bounds) : lod(lod), index(index), bounds(bounds) {}
  int32_t lod;
  int32_t index;
  engine::Rect bounds;
};

class TileQuadTreeNode {
 public:
  TileQuadTreeNode(const engine::Rect& bounds, int32_t depth) : mBounds(bounds), mDepth(depth) {}

  int32_t depth() const { return mDepth; }
  const engine::Rect& bounds() const { return mBounds; }
  // Touching edges count.
  bool IsIntersected(const engine::Rect& rect) const;
  bool IsFullInside(const engine::Rect& rect) const;
  void Clear();

  std::array<std::unique_ptr<TileQuadTreeNode>, 4> children;
  std::vector<TileObjectInfo> objects;

 private:
  engine::Rect mBounds;
  int32_t mDepth;
};

class TileQuadTree {
 public:
  TileQuadTree(const ModelTemplate* tileModelTemplate, float mapMinX, float mapMinZ, float mapMaxX, float mapMaxZ,
               int32_t maxDepth);

  // Enters the decorations that NPCs may hide, of every LOD of the template.
  void Build();
  void AddObject(const TileObjectInfo& info);
  // The circle is tested by its bounding square.
  void GetIntersection(const engine::Vector3& center, float radius, std::vector<TileObjectInfo>& intersections) const;
  // Entries overlapping the rectangle with positive area; children before their parent.
  void GetIntersection(const engine::Rect& worldBounds, std::vector<TileObjectInfo>& intersections) const;
  // The first quadrant holding the bounds entirely, or -1 (region then empty).
  static int32_t GetRegionIndex(const engine::Rect& nodeBounds, const engine::Rect& objectWorldBounds,
                                engine::Rect& regionBounds);

  const TileQuadTreeNode* root() const { return mRoot.get(); }

 private:
  void AddRecursively(TileQuadTreeNode& node, const engine::Rect& bounds, const TileObjectInfo& info);
  static void Query(const TileQuadTreeNode& node, const engine::Rect& rect, std::vector<TileObjectInfo>& out);
  static void TestEntries(const TileQuadTreeNode& node, const engine::Rect& rect, std::vector<TileObjectInfo>& out);

  float mMapMinX;
  float mMapMinZ;
  float mMapMaxX;
  float mMapMaxZ;
  int32_t mMaxDepth;
  std::unique_ptr<TileQuadTreeNode> mRoot;
  const ModelTemplate* mTileModelTemplate;
};

}  // namespace KXW::Map
