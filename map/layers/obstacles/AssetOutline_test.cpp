/*
 * Exercises asset outlines inside a small engine scene: where their points come from, how stored
 * ones survive Init, how ranges are checked and clamped, and what clones and proxies share.
 * Expected values are small enough to work out by hand from object sizes and positions. The last
 * test covers the hierarchy bounds that outlines fall back on when there is no hull.
 */
#include "map/layers/obstacles/AssetOutline.h"

#include <gtest/gtest.h>

#include "engine/assets/Texture2D.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/core/SceneObjectBoundsCalculator.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using Points = std::vector<Vector3>;
constexpr auto kNav = AssetOutlineType::NavMeshObstacle;
constexpr auto kPlace = AssetOutlineType::ObjectPlacementObstacle;

// Component types are registered before any test parses prefab text that names them, and an empty
// scene is loaded for the objects the tests create.
class AssetOutlineTest : public engine::testing::EngineTest {
 protected:
  AssetOutlineTest() {
    engine::RegisterRenderTypes();
    RegisterObstacleComponents();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
};

TEST_F(AssetOutlineTest, OutlinesComeFromSpritesMeshesOrAFiveUnitSquare) {
  // Sprites only: the hull of their world boxes' corners.
  SceneObject* root = SceneObject::Create("asset");
  SceneObject* flat = SceneObject::Create("flat");
  flat->GetTransform()->SetParent(root->GetTransform(), false);
  flat->GetTransform()->SetLocalEulerAngles({90, 0, 0});  // lying on the ground
  auto texture = std::make_shared<engine::Texture2D>("t", 200, 100);
  flat->AddComponent<engine::SpriteRenderer>()->sprite =
      std::make_shared<engine::Sprite>("s", texture, engine::Rect(0, 0, 200, 100), engine::Vector2(0.5f, 0.5f), 100.0f);
  auto* outline = root->AddComponent<AssetOutline>();
  outline->Init();
  // 200 x 100 pixels at 100 per unit make a sprite of 2 x 1 units. Turned 90 degrees about x it
  // lies in the ground plane, reaching 1 to each side on x and 0.5 on z.
  const Points expected = {{-1, 0, -0.5f}, {-1, 0, 0.5f}, {1, 0, 0.5f}, {1, 0, -0.5f}};
  EXPECT_EQ(outline->GetOutlineVertices(kNav), expected);
  EXPECT_EQ(outline->GetOutlineVertices(kPlace), expected);
  // The rectangle's y and height hold the z axis: z starts at -0.5 and extends over 1.
  const engine::Rect b = outline->GetOutlineBounds(kNav);
  EXPECT_NEAR(b.x, -1, 1e-5f);
  EXPECT_NEAR(b.y, -0.5f, 1e-5f);
  EXPECT_NEAR(b.width, 2, 1e-5f);
  EXPECT_NEAR(b.height, 1, 1e-5f);
  EXPECT_TRUE(outline->IsSimplePolygon(kNav));
  EXPECT_TRUE(outline->IsExtendable());
  EXPECT_EQ(outline->sceneObject(), root);

  // A cube: the hull of its mesh in the mesh's own space.
  SceneObject* box = engine::Primitives::Create(engine::PrimitiveType::Cube);
  auto* boxOutline = box->AddComponent<AssetOutline>();
  // The mesh's corners have heights in its own space; ResetOutline sets them to 0, so upper and
  // lower corners end as the same four ground points.
  boxOutline->ResetOutline(kNav);
  EXPECT_EQ(boxOutline->GetOutlineVertices(kNav), (Points{{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}}));

  // Nothing drawn: the 5 x 5 square at the origin.
  SceneObject* bare = SceneObject::Create("bare");
  bare->GetTransform()->SetPosition({40, 0, 40});
  auto* bareOutline = bare->AddComponent<AssetOutline>();
  bareOutline->Init();
  EXPECT_EQ(bareOutline->GetOutlineVertices(kPlace), (Points{{-2.5f, 0, -2.5f}, {2.5f, 0, -2.5f}, {2.5f, 0, 2.5f}, {-2.5f, 0, 2.5f}}));
  // The square is local to the object, so its first corner lands at 40 - 2.5 = 37.5 on both axes.
  EXPECT_EQ(bareOutline->GetWorldSpaceOutlineVertices(kPlace)[0], Vector3(37.5f, 0, 37.5f));
  EXPECT_EQ(bare->GetTransform()->Position(), Vector3(40, 0, 40));  // measured at the origin, put back
}

TEST_F(AssetOutlineTest, StoredOutlinesStayAndRangesAreCheckedWithATolerance) {
  // Slot 0 is stored with four points and a cleared flag, slot 1 is null. Only maxX is narrowed,
  // which the clamping below relies on; the other limits keep their defaults.
  SceneObject* o = engine::prefab::Instantiate(engine::prefab::SceneDescription::Parse(R"({"objects": [{"name": "Rail",
      "components": [{"type": "AssetOutline", "fields": {"maxX": 10, "mOutlineData": [
        {"outline": [[0, 0, 0], [0, 0, 4], [10, 0, 4], [10, 0, 0]], "isSimplePolygon": false}, null]}}]}]})"));
  ASSERT_TRUE(o);
  auto* outline = o->GetComponent<AssetOutline>();
  outline->Init();  // fills only the empty slot
  EXPECT_EQ(outline->GetOutlineVertices(kNav).size(), 4u);
  EXPECT_FALSE(outline->IsSimplePolygon(kNav));
  // The text has no bounds; these were computed while reading, from x 0 to 10 and z 0 to 4.
  EXPECT_EQ(outline->GetOutlineBounds(kNav), engine::Rect(0, 0, 10, 4));
  EXPECT_EQ(outline->GetOutlineVertices(kPlace).size(), 4u);  // the 5 x 5 square

  bool nav = false, place = false;
  outline->IsInValidRange(-10, 10, -10, 10, nav, place);
  EXPECT_TRUE(nav);  // a point exactly on maxX
  EXPECT_TRUE(place);
  // 0.002 beyond the limit exceeds the tolerance of 0.001. The other outline reaches only 2.5 from
  // the origin and stays valid.
  outline->GetOutlineVertices(kNav)[2].x = 10.002f;
  outline->IsInValidRange(-10, 10, -10, 10, nav, place);
  EXPECT_FALSE(nav);
  EXPECT_TRUE(place);
  // 0.0009 beyond the limit is still within the tolerance. The value stays in place as the point
  // that ClampToBorder has to move.
  outline->GetOutlineVertices(kNav)[2].x = 10.0009f;
  outline->IsInValidRange(-10, 10, -10, 10, nav, place);
  EXPECT_TRUE(nav);

  outline->hasRange = false;
  // A copy is needed here, since a reference would follow any change and the comparison could not
  // fail.
  const Points before = outline->GetOutlineVertices(kNav);
  outline->ClampToBorder();
  EXPECT_EQ(outline->GetOutlineVertices(kNav), before);
  outline->hasRange = true;
  outline->ClampToBorder();  // x clamped to maxX 10
  EXPECT_EQ(outline->GetOutlineVertices(kNav)[2], Vector3(10, 0, 4));
  EXPECT_EQ(outline->GetOutlineBounds(kNav), engine::Rect(0, 0, 10, 4));
}

TEST_F(AssetOutlineTest, ClonesOwnTheirListsAndProxiesForwardWithoutTheOffset) {
  OutlineData data({{0, 0, 0}, {2, 0, 0}, {2, 0, 3}});
  data.isConvex = false;
  auto copy = data.Clone();
  EXPECT_EQ(copy->outline, data.outline);
  EXPECT_FALSE(copy->isConvex);
  EXPECT_TRUE(copy->isSimplePolygon);
  EXPECT_EQ(copy->bounds, engine::Rect(0, 0, 2, 3));
  // Adding the point does not touch the bounds of copy, which remain 2 x 3.
  copy->outline.push_back({9, 0, 9});
  EXPECT_EQ(data.outline.size(), 3u);
  data.Clear();
  EXPECT_TRUE(data.outline.empty());
  EXPECT_FALSE(data.isSimplePolygon);
  EXPECT_EQ(data.bounds, engine::Rect());

  SceneObject* o = SceneObject::Create("o");
  o->GetTransform()->SetPosition({5, 0, 5});
  auto* outline = o->AddComponent<AssetOutline>();
  outline->SetOutlineData(copy, kNav);
  // Cloning derives the bounds again, now with the added point (9, 0, 9). That is why the proxy
  // reports 9 x 9 for this type below.
  outline->SetOutlineData(copy->Clone(), kPlace);
  EXPECT_EQ(&outline->GetOutlineVertices(kNav), &copy->outline);  // shared, not copied
  KXW::Map::Utils::ObstacleProxy proxy(outline, {100, 0, 0});
  EXPECT_EQ(proxy.offset(), Vector3(100, 0, 0));
  EXPECT_EQ(&proxy.GetOutlineVertices(kNav), &copy->outline);
  // Point 1 is (2, 0, 0) and the object stands at (5, 0, 5), giving (7, 0, 5). The proxy's offset
  // of 100 would show up in x.
  EXPECT_EQ(proxy.GetWorldSpaceOutlineVertices(kNav)[1], Vector3(7, 0, 5));  // no offset added
  EXPECT_EQ(proxy.sceneObject(), o);
  EXPECT_TRUE(proxy.IsExtendable());
  EXPECT_EQ(proxy.GetOutlineBounds(kPlace), engine::Rect(0, 0, 9, 9));
}

// The inactive cube sits furthest out, so counting it by mistake would move the left edge of
// either rectangle.
TEST_F(AssetOutlineTest, HierarchyBoundsComeFromActiveRenderers) {
  SceneObject* root = engine::Primitives::Create(engine::PrimitiveType::Cube);
  SceneObject* far = engine::Primitives::Create(engine::PrimitiveType::Cube);
  far->GetTransform()->SetParent(root->GetTransform(), false);
  far->GetTransform()->SetLocalPosition({4, 0, 0});
  SceneObject* off = engine::Primitives::Create(engine::PrimitiveType::Cube);
  off->GetTransform()->SetParent(root->GetTransform(), false);
  off->GetTransform()->SetLocalPosition({-9, 0, 0});
  off->SetActive(false);
  root->GetTransform()->SetPosition({100, 0, 0});
  root->GetTransform()->SetLocalScale({2, 2, 2});
  // Measured without the root's position and scale: the cubes cover x -0.5 to 0.5 and 3.5 to 4.5,
  // together 5 wide.
  EXPECT_EQ(SceneObjectBoundsCalculator::CalculateRect(root, true), engine::Rect(-0.5f, -0.5f, 5, 1));
  // In world space the child's offset of 4 doubles to 8, so the cubes cover 99 to 101 and 107 to
  // 109, together 10 wide.
  EXPECT_EQ(SceneObjectBoundsCalculator::CalculateRect(root, false), engine::Rect(99, -1, 10, 2));
  EXPECT_EQ(root->GetTransform()->LocalScale(), Vector3(2, 2, 2));
  EXPECT_EQ(SceneObjectBoundsCalculator::CalculateBounds(nullptr, true), engine::Bounds());
}

}  // namespace
