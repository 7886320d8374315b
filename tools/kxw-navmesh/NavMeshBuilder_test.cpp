/*
 * Runs small hand-written soups and OBJ texts through the parser and the builder and compares
 * triangles, messages, edge counts and paths. The edge graph is judged by its node count, which is
 * the number of edges plus two, and by how many edges two triangles share. Path searches then show
 * whether neighbouring triangles are really connected.
 */
#include "tools/kxw-navmesh/NavMeshBuilder.h"

#include <gtest/gtest.h>

#include "troops/navigation/NavMeshFile.h"

namespace kxwnavmesh {
namespace {

// Returns an empty text when nothing is thrown, so input accepted by mistake shows up as a
// mismatch with the expected message.
std::string Why(std::string_view obj) {
  try {
    ParseObj(obj);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

// The last two nodes of the graph are not mesh edges, so the loop stops before them.
size_t InnerEdges(const PathMgr& pm) {
  size_t n = 0;
  for (int k = 0; k + 2 < pm.adjacencyMatrix.nodeCnt; ++k) n += pm.adjacencyMatrix.head[static_cast<size_t>(k)].commonEdge;
  return n;
}

TEST(NavMeshBuilderTest, ObjFacesAreFannedInEveryIndexForm) {
  // The fifth vertex comes after the first face, so in the last line -4 -1 -3 count back from five
  // and give 1, 4, 2.
  const Soup s = ParseObj(
      "# a quad and a triangle\r\n"
      "o ground\n"
      "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1   # trailing comment\n"
      "vt 0 0\nvn 0 1 0\n"
      "f 1/1/1 2/1/1 3//1 4\n"
      "v 2 0 0\n"
      "f -4 -1 -3\n");
  ASSERT_EQ(s.vertices.size(), 5u);
  EXPECT_FLOAT_EQ(s.vertices[2].z, 1);
  const std::vector<std::array<int32_t, 3>> want = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2}};
  EXPECT_EQ(s.triangles, want);
}

TEST(NavMeshBuilderTest, MalformedObjLinesNameTheirLine) {
  EXPECT_EQ(Why("v 0 0\n"), "line 1: a vertex has three coordinates");
  EXPECT_EQ(Why("v 0 0 0\nv 1 x 0\n"), "line 2: a vertex coordinate is not a finite number");
  EXPECT_EQ(Why("v 0 0 0\nv 1 0 nan\n"), "line 2: a vertex coordinate is not a finite number");
  EXPECT_EQ(Why("v 0 0 0\nv 1 0 0\nf 1 2\n"), "line 3: a face has at least three corners");
  EXPECT_EQ(Why("v 0 0 0\nv 1 0 0\n\nf 1 2 3\n"), "line 4: corner 3 names no vertex defined before it");
  // OBJ indices start at 1, so 0 names nothing.
  EXPECT_EQ(Why("v 0 0 0\nf 1 0 1\n"), "line 2: corner 0 names no vertex defined before it");
  EXPECT_EQ(Why("v 0 0 0\nf 1 1 -2\n"), "line 2: corner -2 names no vertex defined before it");
  // Build checks indices itself, for soups that did not come from ParseObj.
  EXPECT_THROW(Build(Soup{{{0, 0, 0}}, {{0, 0, 1}}}), BuildError);
}

TEST(NavMeshBuilderTest, WeldingJoinsNearVerticesAndSharedEdgesGetOneNumber) {
  // Two unit squares side by side whose touching corners lie 0.0005 apart.
  const Soup s{{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1.0005f, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1.0005f, 0, 1}},
               {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}};
  // The gap of 0.0005 is under the default tolerance of 0.001, so vertices 4 and 7 take the
  // positions of 1 and 2.
  Result r = Build(s);
  EXPECT_EQ(r.weldedVertices, 2u);
  EXPECT_EQ(r.mesh->vertices.size(), 6u);
  // Four triangles have 12 sides; three edges are used twice, which leaves 9.
  EXPECT_EQ(r.mesh->adjacencyMatrix.nodeCnt, 9 + 2);  // 9 edges, the shared ones once
  // The diagonal of each square and the side where the squares meet.
  EXPECT_EQ(InnerEdges(*r.mesh), 3u);
  EXPECT_EQ(r.mesh->FindPath({0.1f, 0, 0.5f}, {1.9f, 0, 0.5f}).size(), 2u);
  EXPECT_EQ(r.mesh->CheckStructure(), "");

  Options tight;
  // Now the tolerance is smaller than the gap: the squares stay apart, only the diagonals are
  // shared and no path leads across.
  tight.weldTolerance = 0.0001f;
  r = Build(s, tight);
  EXPECT_EQ(r.mesh->vertices.size(), 8u);
  EXPECT_EQ(InnerEdges(*r.mesh), 2u);
  EXPECT_TRUE(r.mesh->FindPath({0.1f, 0, 0.5f}, {1.9f, 0, 0.5f}).empty());
  // The extent is the x-z box of the used vertices, the tree's root.
  const auto& b = r.mesh->quadTree.nodes[0].bounds;
  EXPECT_FLOAT_EQ(b.xMax(), 2);
  // yMax is the largest z, since the tree lies in the x-z plane.
  EXPECT_FLOAT_EQ(b.yMax(), 1);
}

TEST(NavMeshBuilderTest, DegenerateAndRepeatedTrianglesAreDroppedWithAWarning) {
  // Triangles 1 and 5 stand upright in the plane z = 0, 3 lies along the x axis, and 2 and 4 have
  // the corners of triangle 0 in another order.
  const Soup s{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 5, 0}, {2, 0, 0}, {1, 3, 0}},
               {{0, 1, 2}, {0, 3, 1}, {2, 1, 0}, {0, 4, 1}, {1, 2, 0}, {0, 1, 5}}};
  Result r = Build(s);
  ASSERT_EQ(r.mesh->triangles.size(), 1u);
  ASSERT_EQ(r.warnings.size(), 5u);
  EXPECT_EQ(r.warnings[0], "triangle 1 is degenerate on the ground, dropped");  // vertical
  EXPECT_EQ(r.warnings[1], "triangle 2 repeats an earlier one, dropped");      // the other winding
  EXPECT_EQ(r.warnings[2], "triangle 3 is degenerate on the ground, dropped");  // collinear
  EXPECT_EQ(r.warnings[3], "triangle 4 repeats an earlier one, dropped");
  EXPECT_EQ(r.warnings[4], "triangle 5 is degenerate on the ground, dropped");
  // Three edges plus two: the dropped triangles added none.
  EXPECT_EQ(r.mesh->adjacencyMatrix.nodeCnt, 5);
}

TEST(NavMeshBuilderTest, AnInputThatKeepsNoTriangleIsRefused) {
  // The length is given because the text holds zero bytes, which would end a plain C string. The
  // literal is split after \x7f because E would be read as another hex digit.
  const std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0\n\xff\xfe\x00\x10 \x01\n\x89PNG\r\n", 24);
  struct Case {
    const char* name;
    std::string obj;
    const char* message;
  };
  const Case cases[] = {
      {"an empty file", "", "no triangle: the input has no face (\"f\" line)"},
      {"a binary file", binary, "no triangle: the input has no face (\"f\" line)"},
      {"vertices alone", "v 0 0 0\nv 1 0 0\nv 1 0 1\n", "no triangle: the input has no face (\"f\" line)"},
      {"only faces that are dropped", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", "no triangle: every face was dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      BuildFromObj(c.obj);
      // Reached only when the build did not throw.
      ADD_FAILURE() << "built";
    } catch (const BuildError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(NavMeshBuilderTest, EdgesPastAMillionVerticesStayApart) {
  EXPECT_NE(EdgeKey(0, 1000002), EdgeKey(1, 2));
  EXPECT_EQ(EdgeKey(7, 3), EdgeKey(3, 7));
  // Edges 0-1000002 and 1-2 would share GenEdgeIndex's key.
  Soup s;
  s.vertices.reserve(1000005);
  // A grid 1000 wide: vertex 1000002 lies at x = 2, z = 1000, and no two points are equal.
  for (int i = 0; i < 1000005; ++i) s.vertices.emplace_back(static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000));
  s.triangles = {{0, 1000002, 3}, {1, 2, 1001}};
  Options exact;
  // Zero tolerance looks into one bucket per vertex instead of 27 cells, which matters with a
  // million vertices.
  exact.weldTolerance = 0;
  Result r = Build(s, exact);
  EXPECT_EQ(r.mesh->triangles.size(), 2u);
  // The two triangles share no corner, so their six sides are six edges.
  EXPECT_EQ(r.mesh->adjacencyMatrix.nodeCnt, 6 + 2);
  EXPECT_EQ(InnerEdges(*r.mesh), 0u);
}

TEST(NavMeshBuilderTest, VerticesPastTheWeldGridStillWeld) {
  // 1e30 over the tolerance is no 64-bit cell number; such points share the outermost cells.
  const Soup s{{{0, 0, 0}, {1e30f, 0, 0}, {0, 0, 1}, {1e30f, 0, 0}, {-1e30f, 0, 1}}, {{0, 1, 2}, {2, 3, 4}}};
  Result r = Build(s);
  // Vertex 3 equals vertex 1; the one at -1e30 falls into the outermost cell on the other side.
  EXPECT_EQ(r.weldedVertices, 1u);
  ASSERT_EQ(r.mesh->vertices.size(), 4u);
  EXPECT_EQ(r.mesh->triangles.size(), 2u);
  EXPECT_EQ(r.mesh->CheckStructure(true), "");
}

TEST(NavMeshBuilderTest, BuiltAssetsSurviveTheFile) {
  Result r = BuildFromObj("v 0 0 0\nv 4 0 0\nv 4 0 4\nv 0 0 4\nf 1 2 3 4\n");
  auto back = KXW::Navigation::NavMeshFile::Read(KXW::Navigation::NavMeshFile::Write(*r.mesh));
  EXPECT_EQ(back->triangles.size(), 2u);
  // Start and goal lie on different sides of the shared diagonal, so a path exists only if the
  // edge graph is intact after reading.
  EXPECT_EQ(back->FindPath({0.5f, 0, 3}, {3.5f, 0, 0.5f}).size(), 2u);
}

}  // namespace
}  // namespace kxwnavmesh
