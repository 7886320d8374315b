// NPC region tints over a 1000 x 900 map loaded through the facade under the sample map root.
#include "map/overlays/NPCRegionViewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <set>

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

namespace {

using engine::Color;
using engine::Vector3;
using KXW::Map::MapMgr;
using KXW::Map::NPCRegionViewer;

// The two alphas, 0.2 and 1, both differ from the 0.65 the tests expect, so a passing colour check
// shows that the viewer puts in its own alpha.
const Color kLighter(1, 1, 0.5f, 0.2f);
const Color kDarker(0.5f, 0, 0, 1);

// Loads the map before each test body and resets the viewer on both sides of it, because the
// viewer's state is static and planes or materials from one test would otherwise be seen by the
// next.
class RegionTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  RegionTest() {
    NPCRegionViewer::ResetForTests();
    MapMgr::Init();
    auto data = std::make_unique<KXW::Map::config::VarnholtData>(1000, 900, 5, true);
    data->setting.cameraMoveRange = {10, 800};
    data->setting.dataFolder = "Assets/Res/Map/MapData";
    EXPECT_TRUE(MapMgr::LoadMap(std::move(data), 500, 450));
  }
  ~RegionTest() override { NPCRegionViewer::ResetForTests(); }

  // Gives 0, 1 and so on up to n - 1, so a region's level equals its index and its colour tells
  // which entry it was given.
  static std::vector<int32_t> Levels(size_t n) {
    std::vector<int32_t> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
  }
  // Looks below the viewer's root, which must exist. A missing plane comes back as null, so
  // ColourOf needs a name known to be there.
  static engine::SceneObject* Plane(const char* name) {
    engine::Transform* t = NPCRegionViewer::root()->GetTransform()->Find(name);
    return t ? t->GetSceneObject() : nullptr;
  }
  static Color ColourOf(const char* name) {
    return Plane(name)->GetComponent<engine::MeshRenderer>()->SharedMaterial()->GetColor("_Color");
  }
};

TEST_F(RegionTest, AThousandByNineHundredMapInThreeHundredSquaresGivesTwelvePlanesOnTheSharedQuad) {
  EXPECT_FALSE(NPCRegionViewer::visible());
  NPCRegionViewer::Create(Levels(12), 11, 300, 300, kLighter, kDarker, true);
  engine::SceneObject* root = NPCRegionViewer::root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "NPC region viewer");
  ASSERT_EQ(root->GetTransform()->ChildCount(), 12u);
  engine::SceneObject* p = Plane("Region_3_2");
  ASSERT_TRUE(p);
  // Column 3 is centred at 3.5 * 300 = 1050, past the map's edge at 1000, as the last column keeps
  // its full size. In z the centre of row 2 is 2.5 * 300 = 750 and the plane sits 15 below that;
  // Region_0_0 shows the same shift, 150 - 15 = 135.
  EXPECT_EQ(p->GetTransform()->Position(), Vector3(1050, 15, 735));
  EXPECT_EQ(p->GetTransform()->LocalScale(), Vector3(300, 1, 300));
  EXPECT_EQ(Plane("Region_0_0")->GetTransform()->Position(), Vector3(150, 15, 135));
  EXPECT_TRUE(p->GetComponent<engine::Collider>()) << "the engine's plane keeps its collider";
  const auto& quad = NPCRegionViewer::mesh();
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->vertices, (std::vector<Vector3>{{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}}));
  EXPECT_EQ(quad->triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  for (size_t i = 0; i < root->GetTransform()->ChildCount(); ++i) {
    engine::SceneObject* o = root->GetTransform()->GetChild(i)->GetSceneObject();
    EXPECT_EQ(o->GetComponent<engine::MeshFilter>()->SharedMesh(), quad);
    EXPECT_EQ(o->GetComponent<engine::MeshRenderer>()->SharedMaterial()->ShaderName(), "v7/ColorTransparent");
  }
  // Levels row by row, columns fastest: column 3, row 2 is index 11.
  EXPECT_EQ(ColourOf("Region_3_2"), Color(0.5f, 0, 0, 0.65f));
  EXPECT_TRUE(NPCRegionViewer::visible());
  NPCRegionViewer::SetVisible(false);
  EXPECT_FALSE(NPCRegionViewer::visible());
  NPCRegionViewer::SetVisible(true);
  EXPECT_TRUE(NPCRegionViewer::visible());
  NPCRegionViewer::OnDestroy();
  EXPECT_FALSE(NPCRegionViewer::visible());
  EXPECT_FALSE(NPCRegionViewer::mesh());
  EXPECT_TRUE(NPCRegionViewer::materials().empty());
  NPCRegionViewer::SetVisible(true);  // nothing to show
  EXPECT_FALSE(NPCRegionViewer::visible());
  // The step lets the frame end, when destroyed objects go, before the root is looked up by name.
  player.Step(1.0 / 30);
  EXPECT_FALSE(engine::SceneObject::Find("NPC region viewer"));
}

TEST_F(RegionTest, ColoursBlendByLevelWithAlphaSixtyFiveAndEachLevelHasOneMaterial) {
  // Row 0: 0, 10 (max), 15 (above), -3 (below 0); rows 1 and 2: level 5.
  std::vector<int32_t> levels{0, 10, 15, -3, 5, 5, 5, 5, 5, 5, 5, 5};
  NPCRegionViewer::Create(levels, 10, 300, 300, kLighter, kDarker, false);
  const Color lighter(1, 1, 0.5f, 0.65f), darker(0.5f, 0, 0, 0.65f);
  EXPECT_EQ(ColourOf("Region_0_0"), lighter);
  EXPECT_EQ(ColourOf("Region_1_0"), darker);
  EXPECT_EQ(ColourOf("Region_2_0"), darker);
  EXPECT_EQ(ColourOf("Region_3_0"), lighter);
  // Level 5 of 10 lies halfway: red (1 + 0.5) / 2 = 0.75, green (1 + 0) / 2 = 0.5, blue (0.5 + 0)
  // / 2 = 0.25.
  EXPECT_EQ(ColourOf("Region_0_1"), Color(0.75f, 0.5f, 0.25f, 0.65f));
  // One material for each distinct level, 0, 10, 15, -3 and 5. Levels 10 and 15 have the same
  // colour but do not share, so the key is the level as given, not the clamped one.
  EXPECT_EQ(NPCRegionViewer::materials().size(), 5u);
  auto shared = Plane("Region_0_1")->GetComponent<engine::MeshRenderer>()->SharedMaterial();
  EXPECT_EQ(Plane("Region_3_2")->GetComponent<engine::MeshRenderer>()->SharedMaterial(), shared);

  NPCRegionViewer::Create(levels, 10, 300, 300, kLighter, kDarker, false);
  auto fresh = Plane("Region_0_1")->GetComponent<engine::MeshRenderer>()->SharedMaterial();
  EXPECT_NE(fresh, shared) << "a second Create makes new materials";
  player.Step(1.0 / 30);
  EXPECT_TRUE(shared->IsDestroyed()) << "at the end of the frame";

  // A maximum of 0: levels at or below 0 lighter, above it darker.
  NPCRegionViewer::Create({1, 0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 300, 300, kLighter, kDarker, false);
  EXPECT_EQ(ColourOf("Region_0_0"), darker);
  EXPECT_EQ(ColourOf("Region_1_0"), lighter);
  EXPECT_EQ(ColourOf("Region_2_0"), lighter);
}

TEST_F(RegionTest, BadSizesTooManyRegionsAndTooFewLevelsAreRefusedKeepingTheEarlierDisplay) {
  NPCRegionViewer::Create(Levels(12), 11, 300, 300, kLighter, kDarker, false);
  engine::SceneObject* root = NPCRegionViewer::root();
  ASSERT_TRUE(root);
  struct Case {
    std::vector<int32_t> levels;
    float w, h;
    const char* message;
  };
  // The third case passes 900000 levels, just what 1000 x 900 squares of side 1 need, so it can
  // fail on the region limit alone; the last is one level short of the 12 regions.
  for (const Case& c : {Case{Levels(12), 0, 300, "must be above 0"}, Case{Levels(12), 300, -1, "must be above 0"},
                        Case{Levels(900000), 1, 1, "regions, at most 100000"},
                        Case{Levels(11), 300, 300, "11 levels for 12 regions"}}) {
    dmessages.clear();
    NPCRegionViewer::Create(c.levels, 11, c.w, c.h, kLighter, kDarker, false);
    EXPECT_TRUE(DLogged(c.message)) << c.message;
    // An unchanged root with 12 children and 12 materials shows that the arguments are checked
    // before the old display is torn down.
    EXPECT_EQ(NPCRegionViewer::root(), root);
    EXPECT_EQ(root->GetTransform()->ChildCount(), 12u);
    EXPECT_EQ(NPCRegionViewer::materials().size(), 12u);
  }
  // Without a current map nothing happens, silently.
  ::Map* map = Map::currentMap;
  // The call itself is valid, 2 x 2 squares of 500 for 4 levels, so it is the null map that stops
  // it. The map is put back straight after for the checks and the teardown.
  Map::currentMap = nullptr;
  NPCRegionViewer::Create(Levels(4), 1, 500, 500, kLighter, kDarker, false);
  Map::currentMap = map;
  EXPECT_EQ(NPCRegionViewer::root(), root);
  EXPECT_TRUE(NPCRegionViewer::visible());
}

}  // namespace
