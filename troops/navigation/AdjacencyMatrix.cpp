/*
 * Builds and maintains the graph that a path search walks. Create makes one node per mesh edge and
 * links the inner edges inside each triangle; InitSearch then removes the previous search's links,
 * hooks the start and end nodes to their triangles and restores the crossing points. Create has to
 * run before InitSearch, and searches share one graph, so they cannot overlap.
 */
#include "troops/navigation/AdjacencyMatrix.h"

#include "troops/navigation/PathMgr.h"

using KXW::Navigation::Node;

void AdjacencyMatrix::Create(const PathMgr& /*pm*/, const std::vector<Triangle>& triangles, int edgeCnt,
                             const std::vector<Vector3>& vertices) {
  // Nodes 0 to edgeCnt - 1 share their edge's number and the last two are start and end: with 10
  // edges, nodeCnt is 12, StartNode is 10 and EndNode is 11.
  nodeCnt = edgeCnt + 2;
  head.assign(static_cast<size_t>(nodeCnt), NodeList{});
  posClean_ = false;
  // Uses per edge number, counted once: IsCommonEdge's answer for every edge.
  std::vector<int32_t> uses(static_cast<size_t>(edgeCnt), 0);
  for (const Triangle& t : triangles)
    for (int32_t e : {t.aEdgeIndex, t.bEdgeIndex, t.cEdgeIndex})
      if (e >= 0 && e < edgeCnt) ++uses[static_cast<size_t>(e)];
  // All flags must be set before the first side call, because side tests the flag of the next edge
  // as well as its own.
  for (int k = 0; k < nodeCnt; ++k) head[static_cast<size_t>(k)].commonEdge = k >= edgeCnt || uses[static_cast<size_t>(k)] > 1;
  auto side = [&](int edge, int from, int to, int next) {
    NodeList& n = head[static_cast<size_t>(edge)];
    n.aIndex = from;
    n.bIndex = to;
    MathUtils::CalMidCoord(vertices[static_cast<size_t>(from)], vertices[static_cast<size_t>(to)], n.center);
    // Each triangle passes its three pairs of sides once, so a pair is linked here in both
    // directions without repeats. A border edge gets no links.
    if (n.commonEdge && head[static_cast<size_t>(next)].commonEdge) {
      AddEdge(edge, next, 0.0f);
      AddEdge(next, edge, 0.0f);
    }
  };
  for (const Triangle& t : triangles) {
    side(t.aEdgeIndex, t.aIndex, t.bIndex, t.bEdgeIndex);
    side(t.bEdgeIndex, t.bIndex, t.cIndex, t.cEdgeIndex);
    side(t.cEdgeIndex, t.cIndex, t.aIndex, t.aEdgeIndex);
  }
}

bool AdjacencyMatrix::IsCommonEdge(int edgeIndex, const std::vector<Triangle>& triangles) {
  int uses = 0;
  for (const Triangle& t : triangles)
    if (t.aEdgeIndex == edgeIndex || t.bEdgeIndex == edgeIndex || t.cEdgeIndex == edgeIndex)
      if (++uses > 1) return true;
  return false;
}

void AdjacencyMatrix::AddEdge(int i, int j, float cost) { head[static_cast<size_t>(i)].edges.push_back(Node{cost, j}); }

void AdjacencyMatrix::RemoveEdge(int i, int j) {
  auto& edges = head[static_cast<size_t>(i)].edges;
  for (auto it = edges.begin(); it != edges.end(); ++it) {
    if (it->nodeIndex == j) {
      edges.erase(it);
      return;
    }
  }
}

void AdjacencyMatrix::ResetMatrix() {
  for (int end : {StartNode(), EndNode()}) {
    auto& edges = head[static_cast<size_t>(end)].edges;
    // RemoveEdge edits the neighbour's list, not the one being walked, so the loop stays valid as
    // long as start and end are never linked to each other.
    for (const Node& link : edges) RemoveEdge(link.nodeIndex, end);
    edges.clear();
  }
}

void AdjacencyMatrix::LinkEnd(int end, const Triangle& t) {
  for (int32_t e : {t.aEdgeIndex, t.bEdgeIndex, t.cEdgeIndex}) {
    if (!head[static_cast<size_t>(e)].commonEdge) continue;
    AddEdge(end, e, 0.0f);
    AddEdge(e, end, 0.0f);
  }
}

void AdjacencyMatrix::InitSearch(const Vector3& startPos, const Triangle& s, const Vector3& endPos,
                                 const Triangle& e) {
  ResetMatrix();
  LinkEnd(StartNode(), s);
  LinkEnd(EndNode(), e);
  // A new or resized graph needs the full copy; later searches undo only the nodes that MovePos
  // noted.
  if (!posClean_ || moved_.size() != head.size()) {
    for (NodeList& n : head) n.pos = n.center;
    moved_.assign(head.size(), 0);
    movedList_.clear();
    posClean_ = true;
  } else {
    for (int32_t k : movedList_) {
      NodeList& n = head[static_cast<size_t>(k)];
      n.pos = n.center;
      moved_[static_cast<size_t>(k)] = 0;
    }
    movedList_.clear();
  }
  NodeList& sn = head[static_cast<size_t>(StartNode())];
  sn.center = sn.pos = startPos;
  NodeList& en = head[static_cast<size_t>(EndNode())];
  en.center = en.pos = endPos;
}

bool AdjacencyMatrix::IsAdjacency(const PathMgr& /*pm*/, const Triangle& a, const Triangle& b) {
  return PathMgr::CommonVecCnt(a, b) == 2;
}
