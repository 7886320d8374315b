/*
 * Checks the ribbon's geometry, the markers and the per-route shader values on routes built from
 * the real march asset. Most expectations follow from one calculation: each end is trimmed by 0.5,
 * and at width 1 the largest V equals the trimmed length. The other tests cover rebuilding, calls
 * after destruction, two routes on one material, and routes too short to draw.
 */
#include "map/overlays/MarchLine.h"

#include <gtest/gtest.h>

#include "map/overlays/OverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::Vector2;
using engine::Vector3;

class MarchLineTest : public testing::OverlayTest {
 protected:
  MarchLineTest() { material = ResourceMgr::LoadMaterial(kMaterial); }
  std::unique_ptr<MarchLine> Make(std::vector<Vector3> points, const char* id = "7", float speedU = 0.5f,
                                  float speedV = 2.0f) {
    // The width is fixed at 1, so V reads directly as distance along the ribbon.
    return std::make_unique<MarchLine>(id, kAsset, material, engine::Color::Green(), std::move(points), speedU, speedV,
                                       1.0f);
  }
  // This helper and the next two go through the scene object without a check, so call them only
  // before OnDestroy.
  static engine::MeshRenderer* RendererOf(const MarchLine& m) {
    return m.sceneObject()->GetComponent<engine::MeshRenderer>();
  }
  static std::shared_ptr<engine::Mesh> MeshOf(const MarchLine& m) {
    return m.sceneObject()->GetComponent<engine::MeshFilter>()->SharedMesh();
  }
  // Reads the renderer's property block and not the material, since that is where a route puts its
  // values.
  static float Block(const MarchLine& m, const char* name) {
    engine::MaterialPropertyBlock block;
    RendererOf(m)->GetPropertyBlock(block);
    return block.GetFloat(name);
  }
  static constexpr const char* kAsset = "Assets/Res/March/march_line.prefab";
  static constexpr const char* kMaterial = "Assets/Res/March/march_line.mat";
  std::shared_ptr<engine::Material> material;
};

TEST_F(MarchLineTest, AStraightRoute) {
  auto m = Make({{0, 0, 0}, {10, 0, 0}});
  ASSERT_TRUE(m->sceneObject());
  EXPECT_EQ(m->sceneObject()->Name(), "MarchLine-7");
  EXPECT_EQ(m->points(), (std::vector<Vector3>{{0.5f, 0, 0}, {9.5f, 0, 0}}));
  auto mesh = MeshOf(*m);
  // The route heads along x, so each pair lies half a width to either side in z, the negative side
  // first.
  EXPECT_EQ(mesh->vertices, (std::vector<Vector3>{{0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {9.5f, 0, -0.5f}, {9.5f, 0, 0.5f}}));
  EXPECT_EQ(mesh->uv, (std::vector<Vector2>{{0, 0}, {1, 0}, {0, 9}, {1, 9}}));
  EXPECT_EQ(mesh->triangles, (std::vector<int32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_EQ(mesh->colors, std::vector<engine::Color>(4, engine::Color::Green()));
  EXPECT_FLOAT_EQ(m->PathLength, 9.0f);
  EXPECT_FLOAT_EQ(m->maxV(), 9.0f);
  engine::Transform* start = m->sceneObject()->GetTransform()->Find("start");
  engine::Transform* end = m->sceneObject()->GetTransform()->Find("end");
  EXPECT_EQ(start->Position(), Vector3(0, 0, 0));
  EXPECT_EQ(end->Position(), Vector3(10, 0, 0));
  EXPECT_EQ(start->GetSceneObject()->GetComponent<engine::SpriteRenderer>()->color, engine::Color::Green());
  EXPECT_EQ(RendererOf(*m)->SortingLayerName(), "March");
  EXPECT_EQ(RendererOf(*m)->SharedMaterial(), material);
  EXPECT_EQ(Block(*m, "_Split"), 0.0f);

  m->SetMarchedPercent(0.5f);
  // Half of the largest V, 9.
  EXPECT_FLOAT_EQ(Block(*m, "_Split"), 4.5f);
  m->SetEndPointActive(false);
  EXPECT_FALSE(end->GetSceneObject()->ActiveSelf());
}

TEST_F(MarchLineTest, TheCornerPairLiesOnTheBisector) {
  auto m = Make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
  auto mesh = MeshOf(*m);
  ASSERT_EQ(mesh->vertices.size(), 6u);
  // The directions (1, 0, 0) and (0, 0, 1) average to (0.707, 0, 0.707). Turned a quarter, that is
  // (0.707, 0, -0.707), and half the width scales it to about 0.354 on each axis.
  constexpr float r = 0.70710678f * 0.5f;
  EXPECT_EQ(mesh->vertices[2], Vector3(10 + r, 0, -r));
  EXPECT_EQ(mesh->vertices[3], Vector3(10 - r, 0, r));
  // Two segments with six indices each.
  EXPECT_EQ(mesh->triangles.size(), 12u);
}

TEST_F(MarchLineTest, RebuildKeepsTheSplitAndDestroyEndsIt) {
  auto m = Make({{0, 0, 0}, {10, 0, 0}});
  m->SetMarchedPercent(0.5f);
  m->RebuildMesh({{0, 0, 0}, {20, 0, 0}}, engine::Color::Red());
  // RebuildMesh does not trim, so the length is the full 20 and not 19.
  EXPECT_FLOAT_EQ(m->PathLength, 20.0f);
  EXPECT_FLOAT_EQ(m->maxV(), 20.0f);
  // The split was set when the largest V was 9, and rebuilding does not touch the block.
  EXPECT_FLOAT_EQ(Block(*m, "_Split"), 4.5f) << "left as it was";
  EXPECT_EQ(m->points().front(), Vector3(0.5f, 0, 0)) << "the points stay";
  EXPECT_EQ(MeshOf(*m)->vertices[0], Vector3(0, 0, -0.5f)) << "ends not moved in";
  EXPECT_EQ(m->sceneObject()->GetTransform()->Find("end")->Position(), Vector3(20, 0, 0));

  engine::Ref<engine::SceneObject> o = m->sceneObject();
  m->OnDestroy();
  // Destruction waits for the frame to run, so one step of zero length comes before the references
  // are checked.
  player.Step(0);
  EXPECT_FALSE(o);
  EXPECT_FALSE(m->sceneObject());
  // The length of 30 would show in `PathLength` if the rebuild went ahead; it stays 20 because the
  // missing filter ends the call first.
  m->RebuildMesh({{0, 0, 0}, {30, 0, 0}}, engine::Color::Red());
  m->SetMarchedPercent(1);
  m->SetStartPointActive(false);
  EXPECT_FLOAT_EQ(m->PathLength, 20.0f) << "nothing happens";
}

TEST_F(MarchLineTest, RoutesOnOneMaterialKeepTheirOwnValues) {
  auto a = Make({{0, 0, 0}, {10, 0, 0}}, "a", 0.5f, 2.0f);
  auto b = Make({{0, 0, 0}, {0, 0, 30}}, "b", 1.5f, 3.0f);
  a->SetMarchedPercent(1.0f);
  b->SetMarchedPercent(0.5f);
  EXPECT_FLOAT_EQ(Block(*a, "_Split"), 9.0f);
  // Route b is 30 long, 29 once trimmed, and half of that is 14.5. Were the block shared, one of
  // the two splits would be wrong.
  EXPECT_FLOAT_EQ(Block(*b, "_Split"), 14.5f);
  EXPECT_FLOAT_EQ(Block(*a, "_SpeedU"), 0.5f);
  EXPECT_FLOAT_EQ(Block(*b, "_SpeedU"), 1.5f);
  EXPECT_FLOAT_EQ(Block(*a, "_SpeedV"), 2.0f);
  EXPECT_FALSE(material->HasProperty("_Split")) << "the shared material is left alone";
  EXPECT_FALSE(material->HasProperty("_SpeedU"));
}

TEST_F(MarchLineTest, ShortRoutes) {
  // A single point is not trimmed and gives an empty mesh with an error in the log, yet the object
  // is still created.
  auto m = Make({{3, 0, 3}});
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "a route needs two points"));
  EXPECT_TRUE(MeshOf(*m)->vertices.empty());
  EXPECT_EQ(m->points(), (std::vector<Vector3>{{3, 0, 3}}));
  std::vector<Vector3> close{{0, 0, 0}, {0.3f, 0, 0}};
  MarchLine::FixEndPoint(close);
  // The first point moves only the 0.3 to its neighbour, not the full 0.5.
  EXPECT_EQ(close[0], Vector3(0.3f, 0, 0)) << "no overshoot";
  // With one point there is no segment to add up.
  EXPECT_EQ(MarchLine::GetPathLength({{1, 1, 1}}), 0.0f);
}

}  // namespace
}  // namespace KXW::Map
