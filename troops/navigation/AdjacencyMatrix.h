#pragma once
// The edge graph of a navigation mesh: one node per mesh edge, plus a start
// and an end node that each search links to the inner edges of its two
// triangles. Two inner edges of one triangle are linked both ways.
#include <cstdint>
#include <vector>

#include "troops/navigation/NavigationGeometry.h"

class PathMgr;

class NodeList {
 public:
  // The edge's ends in the vertex list; -1 for the start and end nodes.
  int32_t aIndex = -1, bIndex = -1;
  // The edge's midpoint; for the start and end nodes the current search's point.
  KXW::Navigation::Vector3 center;
  // Where the current search crosses the edge.
  KXW::Navigation::Vector3 pos;
  // Used by more than one triangle; always true for the start and end nodes.
  bool commonEdge = false;
  std::vector<KXW::Navigation::Node> edges;
};

class AdjacencyMatrix {
 public:
  using Triangle = KXW::Navigation::Triangle;
  using Vector3 = KXW::Navigation::Vector3;

  int32_t nodeCnt = 0;
  std::vector<NodeList> head;

  int StartNode() const { return nodeCnt - 2; }
  int EndNode() const { return nodeCnt - 1; }

  void Create(const PathMgr& pm, const std::vector<Triangle>& triangles, int edgeCnt,
              const std::vector<Vector3>& vertices);
  static bool IsCommonEdge(int edgeIndex, const std::vector<Triangle>& triangles);
  void AddEdge(int i, int j, float cost);
  void RemoveEdge(int i, int j);
  void InitSearch(const Vector3& startPos, const Triangle& s, const Vector3& endPos, const Triangle& e);
  void ResetMatrix();
  static bool IsAdjacency(const PathMgr& pm, const Triangle& a, const Triangle& b);

 private:
  friend class PathMgr;
  void LinkEnd(int end, const Triangle& t);
  // Writes a search's crossing point into node m's pos, noting the node.
  void MovePos(int m, float x, float z) {
    NodeList& n = head[static_cast<size_t>(m)];
    n.pos.x = x;
    n.pos.z = z;
    if (!moved_[static_cast<size_t>(m)]) {
      moved_[static_cast<size_t>(m)] = 1;
      movedList_.push_back(m);
    }
  }
  // After one full pass of InitSearch's step 3, `pos` equals `center` on
  // every node outside movedList_, so later searches restore those only.
  // Whoever replaces the graph clears posClean_.
  bool posClean_ = false;
  std::vector<uint8_t> moved_;
  std::vector<int32_t> movedList_;
};
