// Navigation meshes for scripts: the geometry values, the mesh asset and its
// graph and tree, and NavigationMgr.

#include <vector>

#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"
#include "troops/navigation/NavigationMgr.h"
#include "troops/navigation/PathMgr.h"

namespace {

using engine::lua::Class;
namespace nav = KXW::Navigation;

// A route as a sequence of {x, y, z} tables.
std::vector<std::vector<float>> PathPoints(const std::vector<engine::Vector3>& path) {
  // The result keeps the route's order, and an empty route gives an empty list.
  std::vector<std::vector<float>> out;
  out.reserve(path.size());
  for (const auto& p : path) out.push_back({p.x, p.y, p.z});
  return out;
}

void ExportNavigation() {
  // The startup hook at the end of the file makes the same call, so registering the kind has to
  // stay harmless when repeated.
  PathMgr::RegisterAssetKind();
  Class<nav::Vector2>("KXW.Navigation.Vector2")
      .Constructor<float, float>()
      .Field("x", &nav::Vector2::x)
      .Field("y", &nav::Vector2::y)
      .Constant("kEpsilon", nav::Vector2::kEpsilon);
  // The factory builds a new vector from an existing one, so changing the copy leaves the source
  // as it was.
  Class<nav::Vector3>("KXW.Navigation.Vector3")
      .Constructor<>()
      .Constructor<float, float, float>()
      .Factory([](const nav::Vector3& v) { return std::make_shared<nav::Vector3>(v); })
      .Field("x", &nav::Vector3::x)
      .Field("y", &nav::Vector3::y)
      .Field("z", &nav::Vector3::z)
      .Constant("kEpsilon", nav::Vector3::kEpsilon)
      .Static("SqrMagnitude", &nav::Vector3::SqrMagnitude)
      .Method("ToVector3", &nav::Vector3::ToVector3);
  // Values go through getter and setter pairs, unlike the plain fields of the vectors, so a write
  // from a script runs Rect's own code.
  Class<nav::Rect>("KXW.Navigation.Rect")
      .Constructor<float, float, float, float>()
      .Property("x", &nav::Rect::x, &nav::Rect::SetX)
      .Property("y", &nav::Rect::y, &nav::Rect::SetY)
      .Property("width", &nav::Rect::width, &nav::Rect::SetWidth)
      .Property("height", &nav::Rect::height, &nav::Rect::SetHeight)
      .Property("xMin", &nav::Rect::xMin, &nav::Rect::SetXMin)
      .Property("yMin", &nav::Rect::yMin, &nav::Rect::SetYMin)
      .Property("xMax", &nav::Rect::xMax, &nav::Rect::SetXMax)
      .Property("yMax", &nav::Rect::yMax, &nav::Rect::SetYMax)
      .Static("PointInRect", &nav::Rect::PointInRect);
  // Edge names follow the corners as AdjacencyMatrix::Create reads them: aEdgeIndex joins a and b,
  // bEdgeIndex joins b and c, and cEdgeIndex joins c and a. A script that fills in a triangle has
  // to keep this pairing.
  Class<nav::Triangle>("KXW.Navigation.Triangle")
      .Constructor<>()
      .Field("index", &nav::Triangle::index)
      .Field("aIndex", &nav::Triangle::aIndex)
      .Field("bIndex", &nav::Triangle::bIndex)
      .Field("cIndex", &nav::Triangle::cIndex)
      .Field("aEdgeIndex", &nav::Triangle::aEdgeIndex)
      .Field("bEdgeIndex", &nav::Triangle::bEdgeIndex)
      .Field("cEdgeIndex", &nav::Triangle::cEdgeIndex);
  Class<nav::Node>("KXW.Navigation.Node")
      .Constructor<>()
      .Field("cost", &nav::Node::cost)
      .Field("nodeIndex", &nav::Node::nodeIndex);
  // commonEdge is consulted when links are made, so changing it later neither adds nor removes
  // links already in edges.
  Class<NodeList>("NodeList")
      .Constructor<>()
      .Field("aIndex", &NodeList::aIndex)
      .Field("bIndex", &NodeList::bIndex)
      .Field("center", &NodeList::center)
      .Field("pos", &NodeList::pos)
      .Field("commonEdge", &NodeList::commonEdge)
      .Field("edges", &NodeList::edges);
  // nodeCnt and head are exposed separately but must agree, because the start and end nodes are
  // found by counting back from nodeCnt: 12 nodes put them at 10 and 11.
  Class<AdjacencyMatrix>("AdjacencyMatrix")
      .Constructor<>()
      .Field("nodeCnt", &AdjacencyMatrix::nodeCnt)
      .Field("head", &AdjacencyMatrix::head)
      .Static("IsCommonEdge", &AdjacencyMatrix::IsCommonEdge);
  // The tree is a flat list: subIdx refers to other nodes by position and objects holds triangle
  // numbers. A file loads only if a node has 0 or 4 children and each stands after its parent.
  Class<QuadTreeNode>("QuadTreeNode")
      .Constructor<>()
      .Field("idx", &QuadTreeNode::idx)
      .Field("subIdx", &QuadTreeNode::subIdx)
      .Field("level", &QuadTreeNode::level)
      .Field("bounds", &QuadTreeNode::bounds)
      .Field("objects", &QuadTreeNode::objects);
  Class<QuadTree>("QuadTree").Constructor<>().Field("nodes", &QuadTree::nodes);
  Class<QuadTreeConfig>("QuadTreeConfig")
      .Constant("MAX_OBJECTS", QuadTreeConfig::MAX_OBJECTS)
      .Constant("MAX_LEVELS", QuadTreeConfig::MAX_LEVELS);

  // The four data properties return copies, because their getters return by value. Changing what
  // was read does not touch the mesh; a script has to assign the value back, which goes through
  // PathMgr's setter.
  Class<PathMgr>("PathMgr")
      .Base<engine::Object>()
      .Method("Tria", [](const PathMgr& pm, int idx) { return pm.Tria(idx); })
      .Method("Vert", [](const PathMgr& pm, int idx) { return pm.Vert(idx); })
      .Method("PointIn", &PathMgr::PointIn)
      .Method("IntersectPointCount", &PathMgr::IntersectPointCount)
      .Method("CommonVecCnt", [](const PathMgr&, const nav::Triangle& a, const nav::Triangle& b) {
        // The function is static in C++; the unused first parameter lets scripts call it as a
        // method on a mesh.
        return PathMgr::CommonVecCnt(a, b);
      })
      .Method("CommonVec", [](const PathMgr&, const nav::Triangle& t, int index) { return PathMgr::CommonVec(t, index); })
      .Method("GetLeftRightPoint",
              [](const PathMgr& pm, const nav::Vector3& self, const nav::Vector3& other, int a, int b,
                 nav::Vector3* left, nav::Vector3* right) {
                // Results are built in locals first, so the inputs stay intact during the call
                // even if left or right points at self or other. Either output may be null and is
                // then skipped.
                nav::Vector3 l, r;
                pm.GetLeftRightPoint(self, other, a, b, l, r);
                if (left) *left = l;
                if (right) *right = r;
              })
      .Method("FindPath", [](PathMgr& pm, engine::Vector3 s, engine::Vector3 e) { return PathPoints(pm.FindPath(s, e)); })
      .Property("vertices", [](const PathMgr& pm) { return pm.vertices; },
                [](PathMgr& pm, std::vector<nav::Vector3> v) { pm.SetVertices(std::move(v)); })
      .Property("triangles", [](const PathMgr& pm) { return pm.triangles; },
                [](PathMgr& pm, std::vector<nav::Triangle> t) { pm.SetTriangles(std::move(t)); })
      .Property("adjacencyMatrix", [](const PathMgr& pm) { return pm.adjacencyMatrix; },
                [](PathMgr& pm, AdjacencyMatrix m) { pm.SetAdjacencyMatrix(std::move(m)); })
      .Property("quadTree", [](const PathMgr& pm) { return pm.quadTree; },
                [](PathMgr& pm, QuadTree q) { pm.SetQuadTree(std::move(q)); })
      .StaticField("FindCount", &PathMgr::FindCount)
      .StaticField("CheckCount", &PathMgr::CheckCount);

  Class<NavigationMgr>("NavigationMgr")
      .Static("GetPathMgr", &NavigationMgr::GetPathMgr)
      .Static("NavigationMeshEnable", &NavigationMgr::NavigationMeshEnable)
      .Static("TestPathMgr", &NavigationMgr::TestPathMgr)
      .Static("CreatePathMgr",
              [](const std::string& savePath, const std::vector<std::vector<float>>& vertices,
                 const std::vector<int32_t>& indices, bool debug) {
                // Each input table yields exactly one vertex, in order, so the numbers in indices
                // still point at the right ones. Missing coordinates become 0 and extras are
                // ignored: {3, 4} turns into (3, 4, 0).
                std::vector<engine::Vector3> v;
                v.reserve(vertices.size());
                for (const auto& p : vertices)
                  v.emplace_back(p.size() > 0 ? p[0] : 0.0f, p.size() > 1 ? p[1] : 0.0f, p.size() > 2 ? p[2] : 0.0f);
                return NavigationMgr::CreatePathMgr(savePath, v, indices, debug);
              })
      .StaticProperty("DrawDebugMeshObj", [] { return NavigationMgr::DrawDebugMeshObj.Get(); });
}
// This object lives at namespace scope, so the export function is handed over during static
// initialization, without a call from elsewhere in this file.
const engine::lua::Exports kNavigationExports(&ExportNavigation);

// Assets may load before the first script environment exists.
const engine::StartupHook kNavMeshKind(engine::StartupPhase::BeforeFirstScene, "Navigation mesh assets",
                                       [] { PathMgr::RegisterAssetKind(); });

}  // namespace
