#pragma once
// The triangle quad tree of a navigation mesh: built once by the asset tool,
// stored with the asset and only read while the game runs. A triangle rests in
// the deepest node whose area holds all three of its corners.
#include <cstdint>
#include <vector>

#include "troops/navigation/NavigationGeometry.h"

class PathMgr;

class QuadTreeConfig {
 public:
  static constexpr int MAX_OBJECTS = 64;
  static constexpr int MAX_LEVELS = 8;
};

class QuadTreeNode {
 public:
  int32_t idx = 0;
  // The four children's positions in the node list (child order: lower right,
  // lower left, upper left, upper right); empty for a leaf.
  std::vector<int32_t> subIdx;
  int32_t level = 0;
  KXW::Navigation::Rect bounds;
  // The `index` of each triangle stored here.
  std::vector<int32_t> objects;
};

class QuadTree {
 public:
  using Triangle = KXW::Navigation::Triangle;
  using Vector3 = KXW::Navigation::Vector3;

  // Position 0 is the root; children follow their parent.
  std::vector<QuadTreeNode> nodes;

  void Create(const PathMgr& pm, const KXW::Navigation::Rect& rect, const std::vector<Triangle>& triangles);
  void Insert(const PathMgr& pm, int idx, const Triangle& triangle);
  // The position (0 to 3) of the first child holding all three corners, else -1.
  int GetIndex(const PathMgr& pm, const QuadTreeNode& node, const Triangle& triangle) const;
  // The triangles stored along the path from node idx down toward v, the upper first.
  void Retrieve(const PathMgr& pm, int idx, std::vector<Triangle>& results, const Vector3& v) const;
  // The position (0 to 3) of the first child holding v; -1 for a leaf or none.
  int GetIndex(const QuadTreeNode& node, const Vector3& v) const;

  // Counts the changes made through Create and Insert, so what is derived from the nodes knows when to renew.
  uint64_t Generation() const { return generation_; }

 private:
  uint64_t generation_ = 0;
};
