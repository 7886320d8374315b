/*
 * Runs the navigation entry points against a real asset: the fixture builds a small walled field,
 * writes it as a navmesh file and packs it into a bundle that is then loaded like any other. The
 * tests cover sharing and absence of the asset, the debug mesh and its toggle, the developer
 * test's log and lines, and the same calls made from a script. Because the code under test keeps
 * static state, the fixture resets it both before and after each test.
 */
#include "troops/navigation/NavigationMgr.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "core/script/LuaHost.h"
#include "engine/assets/Resources.h"
#include "engine/lua/LuaEnv.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "map/overlays/MarchLine.h"
#include "troops/navigation/NavMeshFile.h"
#include "troops/navigation/NavigationTesting.h"

namespace {

using engine::LogType;

class NavigationMgrTest : public AB::testing::BundleTest {
 protected:
  // The steps depend on their order: stale state goes first, the render types and the asset kind
  // are registered before anything is loaded, and all files are written before they are packed,
  // announced and initialized.
  NavigationMgrTest() {
    NavigationMgr::ResetForTests();
    engine::Resources::ResetForTests();
    engine::RegisterRenderTypes();
    PathMgr::RegisterAssetKind();
    // A field of 500 x 300 with a wall from (200, 0) to (210, 250) that the developer test's route must pass.
    auto pm = navtest::MeshOf({{0, 0, 0}, {200, 0, 0}, {210, 0, 0}, {500, 0, 0}, {0, 0, 300}, {200, 0, 250},
                               {210, 0, 250}, {500, 0, 300}, {200, 0, 300}, {210, 0, 300}},
                              {{0, 1, 5}, {0, 5, 4}, {4, 5, 8}, {5, 6, 9}, {5, 9, 8}, {6, 7, 9}, {2, 3, 7}, {2, 7, 6}});
    // The mesh goes through the file format rather than being handed over in memory, so the tests
    // also cover writing and reading it.
    const std::vector<uint8_t> bytes = KXW::Navigation::NavMeshFile::Write(*pm);
    Write("Res/map/NavMesh/world.navmesh", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Write("Res/map/Troop/march_line.prefab", R"({"objects": [{"name": "march_line", "components": [
        {"type": "engine.MeshFilter"}, {"type": "engine.MeshRenderer"}], "children": [
        {"name": "start", "components": [{"type": "engine.SpriteRenderer"}]},
        {"name": "end", "components": [{"type": "engine.SpriteRenderer"}]}]}]})");
    Write("Res/map/Troop/march_line.mat", R"({"shader": "Map/MarchLine"})");
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "res.ab", "assets": ["Res"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  // Runs before the base fixture's destructor, so the lines and the debug reference are dropped
  // while the base is still intact.
  ~NavigationMgrTest() override {
    NavigationMgr::ResetForTests();
    engine::Resources::ResetForTests();
    LuaHost::ResetForTests();
  }
  // Left to each test rather than done in the constructor, because one test needs the material to
  // be missing.
  static void AddDebugMaterial() {
    engine::Resources::AddBuiltIn(NavigationMgr::kDebugMaterial,
                                  std::make_shared<engine::Material>("DebugMesh", "Unlit/Color"));
  }
  static constexpr const char* kMesh = "Assets/Res/map/NavMesh/world.navmesh";
};

TEST_F(NavigationMgrTest, LoadsOneSharedAssetOrLogsItsAbsence) {
  PathMgr* pm = NavigationMgr::GetPathMgr(kMesh, false);
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->triangles.size(), 8u);
  // A second load of the path must give the very same object, not an equal copy.
  EXPECT_EQ(NavigationMgr::GetPathMgr(kMesh, false), pm);
  // Loading without debug must not create a scene object.
  EXPECT_FALSE(NavigationMgr::DrawDebugMeshObj);

  EXPECT_EQ(NavigationMgr::GetPathMgr("Assets/Res/map/NavMesh/none.navmesh", false), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "GetPathMgr pm == null"));
  EXPECT_EQ(NavigationMgr::CreatePathMgr("x", {}, {}, true), nullptr);
}

TEST_F(NavigationMgrTest, TheDebugMeshFloatsAboveTheGroundAndToggles) {
  AddDebugMaterial();
  PathMgr* pm = NavigationMgr::GetPathMgr(kMesh, true);
  ASSERT_TRUE(pm);
  engine::SceneObject* o = NavigationMgr::DrawDebugMeshObj.Get();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Name(), "NavigationMesh");
  EXPECT_EQ(engine::SceneObject::Find("NavigationMesh"), o);
  EXPECT_TRUE(o->GetTransform()->Position().ExactlyEquals({0, 0.4f, 0}));
  auto* renderer = o->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(renderer && renderer->SharedMaterial());
  EXPECT_NE(renderer->SharedMaterial().get(), engine::Resources::Load(NavigationMgr::kDebugMaterial));  // an instance
  auto mesh = o->GetComponent<engine::MeshFilter>()->SharedMesh();
  EXPECT_EQ(mesh->vertices.size(), pm->vertices.size());
  // 8 triangles with 3 corners each; position 3 is therefore the first corner of the second
  // triangle.
  ASSERT_EQ(mesh->triangles.size(), 24u);
  EXPECT_EQ(mesh->triangles[3], pm->triangles[1].aIndex);
  EXPECT_TRUE(o->ActiveSelf());
  // The first call hides the mesh and the second shows it again, so the toggle follows the current
  // state.
  NavigationMgr::NavigationMeshEnable();
  EXPECT_FALSE(o->ActiveSelf());
  NavigationMgr::NavigationMeshEnable();
  EXPECT_TRUE(o->ActiveSelf());
}

TEST_F(NavigationMgrTest, AMissingDebugMaterialIsLoggedAndTheAssetStillComes) {
  NavigationMgr::NavigationMeshEnable();  // nothing to toggle
  // AddDebugMaterial was not called, so DrawDebugMesh throws. GetPathMgr catches that, logs it
  // under its own prefix and still returns the mesh.
  EXPECT_TRUE(NavigationMgr::GetPathMgr(kMesh, true));
  EXPECT_TRUE(WasLogged(LogType::Error, "GetPathMgr e: "));
}

TEST_F(NavigationMgrTest, TheDeveloperTestLogsAndDrawsBothRoutes) {
  PathMgr* pm = NavigationMgr::GetPathMgr(kMesh, false);
  ASSERT_TRUE(pm);
  // A leftover value that the developer test has to clear. Without its reset the count would end
  // above 99.
  PathMgr::FindCount = 99;
  NavigationMgr::TestPathMgr(pm);
  EXPECT_GT(PathMgr::FindCount, 0);
  EXPECT_LT(PathMgr::FindCount, 99);  // counted from 0
  // Around the wall's top, (200, 250) to (210, 250).
  EXPECT_TRUE(WasLogged(LogType::Log, "Path: \nret: 4\n ->: (72.4, 0.0, 51.7)\n ->: (200.0, 0.0, 250.0)\n ->: (210.0, 0.0, 250.0)\n ->: (422.4, 0.0, 176.5)"));
  size_t dists = 0;
  // Searching backwards from position 0 can only match at the very start, so this counts the
  // messages that begin with the prefix, one for each route.
  for (const auto& m : logged) dists += m.message.rfind("Dist: ", 0) == 0;
  EXPECT_EQ(dists, 2u);
  const auto& lines = NavigationMgr::TestLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->id(), "666");
  EXPECT_EQ(lines[0]->lineColor(), engine::Color::Red());
  EXPECT_EQ(lines[1]->lineColor(), engine::Color::Blue());
  ASSERT_TRUE(lines[0]->sceneObject());
  // The second line is the fixed reference route, whose eight points do not depend on the mesh.
  EXPECT_EQ(lines[1]->points().size(), 8u);
}

TEST_F(NavigationMgrTest, ScriptsFindRoutesAsTablesOfPoints) {
  engine::lua::LuaEnv env;
  // The script returns one joined string, so a single comparison covers every binding. The
  // booleans pass through tostring because table.concat accepts only strings and numbers.
  // GetLeftRightPoint answers by writing into the two vectors passed to it.
  auto r = env.DoString(R"(
    local pm = NavigationMgr.GetPathMgr("Assets/Res/map/NavMesh/world.navmesh", false)
    PathMgr.CheckCount = 0
    local route = pm:FindPath(72.432, 0, 51.671, 422.391, 0, 176.523)
    local t = pm:Tria(1)
    local v = pm:Vert(t.bIndex)
    local left, right = KXW.Navigation.Vector3.New(), KXW.Navigation.Vector3.New()
    pm:GetLeftRightPoint(KXW.Navigation.Vector3.New(0, 0, 0), KXW.Navigation.Vector3.New(1, 0, 0), 0, 4, left, right)
    local out = {#route, route[2][1], route[2][3], v.x, v.z, #pm.triangles, tostring(PathMgr.CheckCount > 0),
                 tostring(pm:PointIn(t, KXW.Navigation.Vector3.New(10, 0, 100))), left.z, right.z,
                 pm.adjacencyMatrix.nodeCnt, #pm.quadTree.nodes}
    return table.concat(out, "|")
  )");
  ASSERT_EQ(r.size(), 1u);
  // The route's second point is the wall corner (200, 250). Tria(1) counts from 0 and is the
  // triangle {0, 5, 4}, so its bIndex leads to vertex 5, the same corner. Facing along +x from the
  // origin, vertex 4 at z = 300 is on the left and vertex 0 at z = 0 on the right. The last 1 is
  // the undivided root, as 8 triangles are too few for a split.
  EXPECT_EQ(r[0].AsString(), "4|200.0|250.0|200.0|250.0|8|true|true|300.0|0.0|19|1");
}

}  // namespace
