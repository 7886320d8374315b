/*
 * Checks how the territory line's mesh follows the camera distance, both on its own and through
 * the shared LodMgr. The fixture sets a distance, then loads and initialises a line, so its first
 * mesh is already built for that distance. Later distance changes reach the line through its own
 * UpdateLod, or through the manager once a player step has started and registered it. The distance
 * divided by 1000 and floored acts as a width factor, which decides rebuilds, dash steps and
 * whether smoothed points are used. Other tests cover corner smoothing as a plain function and the
 * handler list with its levels.
 */
#include "map/overlays/LodTerritoryLine.h"

#include <gtest/gtest.h>

#include "map/overlays/OverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::Vector2;
using LineType = MapLayerTerritory::LineType;

// A 20 by 20 loop that starts and ends in the middle of its closing side.
const std::vector<Vector2> kLoop{{0, 10}, {0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 10}};

class LodTerritoryLineTest : public testing::OverlayTest {
 protected:
  // Returns null when the prefab or its component is missing, so callers assert the result before
  // using it. The line comes back built once but not yet started, so the manager does not know it
  // until a player step.
  LodTerritoryLine* MakeLine(float distance, float uvStep = 0, float width = 0.5f, LineType type = LineType::SolidLine,
                             float tileFactor = 1.0f) {
    // The distance has to be in place before Init, because Init builds the first mesh from it.
    SetDistance(distance);
    engine::SceneObject* o = ResourceMgr::LoadSceneObject("Assets/Res/Territory/territory_line.prefab");
    EXPECT_TRUE(o);
    auto* line = o ? o->GetComponent<LodTerritoryLine>() : nullptr;
    if (!line) return nullptr;
    line->m_TileFactor = tileFactor;
    line->Init(kLoop, engine::Color::Red(), uvStep, width, 2, false, type);
    return line;
  }
  // Hands out a shared pointer, which keeps the mesh alive for as long as a test holds it.
  static std::shared_ptr<engine::Mesh> MeshOf(LodTerritoryLine* line) {
    return line->GetSceneObject()->GetComponent<engine::MeshFilter>()->SharedMesh();
  }
};

TEST_F(LodTerritoryLineTest, CheckUpdateLodAroundReSetOldLodWidth) {
  LodMgr& mgr = LodMgr::GetInstance();
  EXPECT_FALSE(mgr.CheckUpdateLod()) << "no handler";
  LodTerritoryLine* line = MakeLine(2500);
  ASSERT_TRUE(line);
  EXPECT_EQ(mgr.GetLodDistance(), 2500.0f);
  player.Step(0);  // starts it: registered
  ASSERT_TRUE(line->HandlerRegistered());
  EXPECT_FALSE(mgr.CheckUpdateLod()) << "the first check takes the line and reports no change";
  EXPECT_FALSE(mgr.CheckUpdateLod());
  // 2500 floors to 2 and 3200 to 3, so the manager sees a new width and keeps reporting it until
  // ReSetOldLodWidth stores the 3.
  SetDistance(3200);
  EXPECT_TRUE(mgr.CheckUpdateLod());
  EXPECT_TRUE(mgr.CheckUpdateLod()) << "until the redraw is marked done";
  mgr.ReSetOldLodWidth();
  EXPECT_FALSE(mgr.CheckUpdateLod());
  EXPECT_EQ(LodMgr::mOldLodWidth, 3.0f);
  EXPECT_EQ(mgr.GetPreviousLodDistance(), 0.0f);

  // Without a camera the distance is 0.
  engine::Object::DestroyImmediate(camera->GetSceneObject());
  EXPECT_EQ(mgr.CurrentCameraDistance(), 0.0f);
}

TEST_F(LodTerritoryLineTest, WidthRebuildsOnlyWhenTheFlooredValueChanges) {
  LodTerritoryLine* line = MakeLine(2900);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->BuildCount(), 1);
  // Held weakly, since a strong reference here would keep the replaced mesh alive and defeat the
  // release check below.
  std::weak_ptr<engine::Mesh> first = MeshOf(line);
  SetDistance(2100);
  line->UpdateLod();
  EXPECT_EQ(line->BuildCount(), 1) << "2.9 and 2.1 floor to 2";
  EXPECT_FALSE(first.expired());
  SetDistance(3100);
  line->UpdateLod();
  EXPECT_EQ(line->BuildCount(), 2);
  EXPECT_TRUE(first.expired()) << "the replaced mesh is released";

  line->EnableUpdate(false);
  // 5100 would floor to 5 and rebuild, but a line with updates switched off ignores the call. The
  // change is picked up later, when the third build gives width 5.
  SetDistance(5100);
  line->UpdateLod();
  EXPECT_EQ(line->BuildCount(), 2) << "frozen";
  line->EnableUpdate(true);
  LodMgr::GetInstance().UpdateLod();
  EXPECT_EQ(line->BuildCount(), 2) << "not registered before its start";
  // The step starts the line and so registers it. From here on the manager's UpdateLod reaches it.
  player.Step(0);
  LodMgr::GetInstance().UpdateLod();
  EXPECT_EQ(line->BuildCount(), 3);
  EXPECT_EQ(line->LodWidth(), 5.0f);
}

TEST_F(LodTerritoryLineTest, DottedLinesShowUpTo3000) {
  // The limit of 3000 is inclusive: one unit more hides the object and leaves it without a mesh,
  // while a solid line is unaffected.
  LodTerritoryLine* shown = MakeLine(3000, 1, 0.5f, LineType::DottedLine);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->GetSceneObject()->ActiveSelf());
  EXPECT_FALSE(MeshOf(shown)->vertices.empty());
  LodTerritoryLine* hidden = MakeLine(3001, 1, 0.5f, LineType::DottedLine);
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->GetSceneObject()->ActiveSelf());
  EXPECT_FALSE(MeshOf(hidden)) << "no mesh";
  // A solid line at that distance is drawn.
  EXPECT_TRUE(MakeLine(3001)->GetSceneObject()->ActiveSelf());
}

TEST_F(LodTerritoryLineTest, DashesUpToAnEffectiveStepOf4) {
  LodTerritoryLine* dashed = MakeLine(2000, 2, 0.5f, LineType::DottedLine);  // 2 × 2 × 1 = 4
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->UsingMaterial(), dashed->m_InActiveMaterial);
  // A dashed line has texture coordinates that vary along its length, whereas the solid fallback
  // below pins x to 0.1 at each vertex.
  EXPECT_NE(MeshOf(dashed)->uv[2].x, 0.1f);
  // A tile factor just above 1 lifts 2 × 2 × 1.0025 to 4.01, past the inclusive limit of 4, so
  // even a dotted line is drawn solid.
  LodTerritoryLine* solid = MakeLine(2000, 2, 0.5f, LineType::DottedLine, 1.0025f);  // 4.01
  ASSERT_TRUE(solid);
  ASSERT_TRUE(solid->m_ActiveMaterial);
  EXPECT_EQ(solid->UsingMaterial(), solid->m_ActiveMaterial);
  for (const auto& uv : MeshOf(solid)->uv) EXPECT_EQ(uv.x, 0.1f);
  // The renderer draws its own instance, tinted.
  auto* renderer = solid->GetSceneObject()->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(renderer->HasOwnMaterial());
  EXPECT_EQ(renderer->GetMaterial()->GetColor("_Color"), engine::Color::Red());
  EXPECT_EQ(solid->m_ActiveMaterial->GetColor("_Color"), engine::Color()) << "the shared material stays";
}

TEST_F(LodTerritoryLineTest, ThinLinesUseTheSmoothedPoints) {
  LodTerritoryLine* thin = MakeLine(3000);  // w = 0.5 × 3 = 1.5
  ASSERT_TRUE(thin);
  // Each point yields two vertices, one per side of the strip, so the vertex count tells which
  // point list the mesh was built from.
  EXPECT_EQ(MeshOf(thin)->vertices.size(), thin->SmoothPosArray().size() * 2);
  EXPECT_GT(thin->SmoothPosArray().size(), kLoop.size());
  LodTerritoryLine* wide = MakeLine(4000);  // w = 2
  ASSERT_TRUE(wide);
  EXPECT_EQ(MeshOf(wide)->vertices.size(), kLoop.size() * 2);
  EXPECT_TRUE(wide->SmoothPosArray().empty()) << "not computed when not needed";
  // The strip is 2w wide: the up vertex of the first corner lies 2w inside along the bisector.
  const engine::Vector3 corner = MeshOf(wide)->vertices[3];
  // Vertex 3 is the second vertex of point 1, the corner (0, 0). With w = 2 it lies 4 away on the
  // diagonal, about 2.83 along both x and z.
  EXPECT_NEAR(corner.x, 4 * 0.70710678f, 1e-4f);
  EXPECT_NEAR(corner.z, 4 * 0.70710678f, 1e-4f);
}

TEST_F(LodTerritoryLineTest, SmoothLine) {
  using V = std::vector<Vector2>;
  auto near = [](const V& a, const V& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (Vector2::Distance(a[i], b[i]) > 1e-4f) return false;
    return true;
  };
  // A cut of 2 replaces the corner (10, 0) with one point 2 before it and one 2 after it. The end
  // points stay.
  EXPECT_TRUE(near(LodTerritoryLine::SmoothLine({{0, 0}, {10, 0}, {10, 10}}, 2, 0, 0),
                   V{{0, 0}, {8, 0}, {10, 2}, {10, 10}}));
  // Legs of 3 are too short for a cut of 2, so the corner is kept as it is.
  EXPECT_TRUE(near(LodTerritoryLine::SmoothLine({{0, 0}, {3, 0}, {3, 3}}, 2, 0, 0), V{{0, 0}, {3, 0}, {3, 3}}));
  EXPECT_TRUE(near(LodTerritoryLine::SmoothLine({{0, 0}, {3, 0}}, 2, 2, 0), V{{0, 0}, {3, 0}}));
  const V smooth = LodTerritoryLine::SmoothLine(kLoop, 2, 2, 0);
  EXPECT_GT(smooth.size(), kLoop.size());
  EXPECT_EQ(smooth.front(), smooth.back()) << "a loop stays closed";
  EXPECT_EQ(smooth.front(), kLoop.front());
  // Three passes at 2, 1 and 0.5: the leg into (0, 0) is cut back to 2, then 3, then 3.5.
  EXPECT_TRUE(near(V(smooth.begin(), smooth.begin() + 2), V{{0, 10}, {0, 3.5f}}));
}

TEST_F(LodTerritoryLineTest, HandlersAndLevels) {
  LodMgr& mgr = LodMgr::GetInstance();
  engine::SceneObject* o = engine::SceneObject::Create("lod");
  auto* lod = o->AddComponent<LodBase>();
  mgr.RegisterLodHandler(lod);
  mgr.RegisterLodHandler(lod);
  EXPECT_EQ(mgr.Handlers().size(), 1u);
  auto* other = o->AddComponent<LodBase>();
  mgr.UnRegisterLodHandler(other);
  EXPECT_EQ(mgr.Handlers().size(), 1u);
  other->OnSpawn();
  other->OnSpawn();
  EXPECT_EQ(mgr.Handlers().size(), 2u);
  other->OnDespawn();
  EXPECT_EQ(mgr.Handlers().size(), 1u);
  EXPECT_FALSE(mgr.CheckUpdateLod()) << "handler 0 is no territory line";

  EXPECT_EQ(lod->GetCurrentLodLevel(), 0) << "no thresholds";
  EXPECT_FALSE(lod->IsLodChanged());
  lod->m_LodDistanceArray = {1000, 3000};
  // The first threshold is inclusive, so 1000 is still level 0. Beyond the last threshold the
  // level stays at 1, the last index.
  const std::pair<float, int> levels[] = {{500, 0}, {1000, 0}, {2000, 1}, {4000, 1}};
  for (auto [distance, level] : levels) {
    SetDistance(distance);
    EXPECT_EQ(lod->GetCurrentLodLevel(), level) << distance;
  }
  EXPECT_EQ(lod->GetPreviousLodLevel(), 0);
  EXPECT_TRUE(lod->IsLodChanged()) << "0 to 4000 crosses both";
  // The previous level is still 0 and 900 is level 0 again, so nothing counts as changed.
  SetDistance(900);
  EXPECT_FALSE(lod->IsLodChanged());
  engine::Object::DestroyImmediate(o);
  EXPECT_TRUE(mgr.Handlers().empty()) << "destroyed handlers unregister";
}

}  // namespace
}  // namespace KXW::Map
