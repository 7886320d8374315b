/*
 * Checks that a mesh survives being written and read, that the asset system can decode it, and
 * that damaged files are refused with a message naming the place. The tests start from one small
 * L-shaped mesh: the first compares bytes and routes, the second goes through the registered kind,
 * and the third runs a table of broken files through Refusal, which turns the thrown error into
 * text.
 */
#include "troops/navigation/NavMeshFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/assets/DataAsset.h"
#include "troops/navigation/NavigationTesting.h"

namespace {

using KXW::Navigation::NavMeshFile;
using KXW::Navigation::NavMeshFormatError;

// The height passed here shows up again as the y of vertex 4, so the round trip can tell that
// heights are kept.
std::shared_ptr<PathMgr> RaisedL() { return navtest::LShape(0.5f); }

// Gives the error text, or an empty string when the file loads. An exception of another type is
// not caught and fails the test.
std::string Refusal(const std::vector<uint8_t>& bytes) {
  try {
    NavMeshFile::Read(bytes);
  } catch (const NavMeshFormatError& e) {
    return e.what();
  }
  return "";
}

TEST(NavMeshFileTest, RoundTripKeepsEverythingAndSearchesAlike) {
  auto pm = RaisedL();
  const std::vector<uint8_t> bytes = NavMeshFile::Write(*pm);
  ASSERT_EQ(std::memcmp(bytes.data(), "KXNM", 4), 0);
  auto back = NavMeshFile::Read(bytes);
  // This comparison has to come before the searches below, which change the graph that Write
  // stores.
  EXPECT_EQ(NavMeshFile::Write(*back), bytes);
  ASSERT_EQ(back->vertices.size(), 8u);
  EXPECT_FLOAT_EQ(back->Vert(4).y, 0.5f);
  EXPECT_EQ(back->adjacencyMatrix.nodeCnt, pm->adjacencyMatrix.nodeCnt);
  EXPECT_EQ(back->quadTree.nodes.size(), pm->quadTree.nodes.size());
  const auto a = pm->FindPath({0.2f, 0, 0.5f}, {1.5f, 0, 1.8f});
  const auto b = back->FindPath({0.2f, 0, 0.5f}, {1.5f, 0, 1.8f});
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].ExactlyEquals(b[i]));
  // After a search the start and end links are in the graph; a file never holds them.
  EXPECT_NE(Refusal(NavMeshFile::Write(*back)), "");
}

TEST(NavMeshFileTest, TheAssetKindDecodesFiles) {
  PathMgr::RegisterAssetKind();
  auto o = engine::DataAssetKinds::Decode(PathMgr::kKindName, "world", NavMeshFile::Write(*RaisedL()));
  auto* pm = dynamic_cast<PathMgr*>(o.get());
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->Name(), "world");
  // Three bytes run out while the four-byte magic is being read, and the reader's own exception
  // type must come through Decode.
  EXPECT_THROW(engine::DataAssetKinds::Decode(PathMgr::kKindName, "bad", std::vector<uint8_t>{1, 2, 3}), NavMeshFormatError);
}

TEST(NavMeshFileTest, DamagedFilesAreRefusedNamingWhere) {
  const std::vector<uint8_t> good = NavMeshFile::Write(*RaisedL());
  // Edits finished bytes, for damage to the header, a count or the length.
  auto bytesWith = [&](const std::function<void(std::vector<uint8_t>&)>& edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    return b;
  };
  // Edits the mesh before it is written, so the counts and sizes still agree and the fault lies in
  // the values alone.
  auto meshWith = [&](const std::function<void(PathMgr&)>& edit) {
    auto pm = RaisedL();
    edit(*pm);
    return NavMeshFile::Write(*pm);
  };
  // The offsets used follow from the header: magic at 0, version at 4, vertex count at 8.
  auto u32At = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  const float nan = std::nanf("");
  // The sizes rest on the mesh having one tree node that lists 6 triangles. Cutting 3 bytes leaves
  // 21 where that list needs 24, so its count is refused. Cutting 24 + 24 + 8 + 4 = 60 bytes takes
  // away the six fields, the list, both list counts and the section's own count, so the file ends
  // early.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "header record 0: the file ends early"},
      {"magic", bytesWith([](auto& b) { b[0] = 'X'; }), "magic"},
      {"version", bytesWith([&](auto& b) { u32At(b, 4, 2); }), "version 2"},
      {"vertex count", bytesWith([&](auto& b) { u32At(b, 8, 0x7fffffff); }), "vertices record 0: the count"},
      {"cut short", bytesWith([](auto& b) { b.resize(b.size() - 3); }), "quadtree record 0: the count"},
      {"no tree", bytesWith([](auto& b) { b.resize(b.size() - 24 - 4 * 6 - 8 - 4); }), "quadtree record 0: the file ends early"},
      {"trailing", bytesWith([](auto& b) { b.push_back(0); }), "end record 0: bytes follow"},
      {"nan vertex", meshWith([&](PathMgr& p) { p.vertices[3].z = nan; }), "vertices record 3: a number is not finite"},
      {"triangle index", meshWith([](PathMgr& p) { p.triangles[2].index = 5; }), "triangles record 2: index 5"},
      {"triangle vertex", meshWith([](PathMgr& p) { p.triangles[1].bIndex = 8; }), "triangles record 1: vertex 8"},
      {"triangle edge", meshWith([](PathMgr& p) { p.triangles[0].cEdgeIndex = -1; }), "triangles record 0: edge -1"},
      {"node count", meshWith([](PathMgr& p) {
         // Write counts the nodes from head, so this push alone changes the file; nodeCnt is
         // raised to keep the mesh consistent in memory.
         p.adjacencyMatrix.head.push_back(NodeList{});
         ++p.adjacencyMatrix.nodeCnt;
       }),
       "edges + 2"},
      {"start links", meshWith([](PathMgr& p) { p.adjacencyMatrix.head[p.adjacencyMatrix.nodeCnt - 2].edges.push_back({0, 1}); }),
       "start and end nodes store no links"},
      {"link target", meshWith([](PathMgr& p) { p.adjacencyMatrix.head[0].edges.push_back({0, 99}); }),
       "graph record 0: link target 99"},
      {"edge vertex", meshWith([](PathMgr& p) { p.adjacencyMatrix.head[3].bIndex = 40; }), "graph record 3: an end vertex"},
      {"tree idx", meshWith([](PathMgr& p) { p.quadTree.nodes[0].idx = 1; }), "quadtree record 0: idx 1"},
      {"tree children", meshWith([](PathMgr& p) { p.quadTree.nodes[0].subIdx = {0, 0}; }), "0 or 4 children"},
      {"tree child order", meshWith([](PathMgr& p) { p.quadTree.nodes[0].subIdx = {0, 0, 0, 0}; }), "not after its parent"},
      {"tree object", meshWith([](PathMgr& p) { p.quadTree.nodes[0].objects.push_back(6); }), "quadtree record 0: triangle 6"},
      {"no root", meshWith([](PathMgr& p) { p.quadTree.nodes.clear(); }), "there is no root"},
  };
  for (const auto& c : cases) {
    const std::string why = Refusal(c.bytes);
    // Looks for a part of the message, so wording around it may change. A file that loads gives an
    // empty string and fails here too.
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
