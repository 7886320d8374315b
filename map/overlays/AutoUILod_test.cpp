// The zoom tables and the switches that follow the map's zoom: visibility by
// a switch's level, UI offsets and scales by table, renderers by camera height.
#include "map/overlays/AutoUILod.h"

#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/scene/Transform.h"
#include "map/overlays/Locator.h"
#include "map/overlays/MapUiTesting.h"

namespace KXW::Map {
namespace {

using engine::Vector2;

class AutoUILodTest : public testing::MapUiTest {};

TEST_F(AutoUILodTest, TablesReadPiecewiseLinearlyAndClampAtTheirEnds) {
  auto* o = MakeUi("Badge", canvas, {10, 10});
  auto* scale = o->AddComponent<AutoUILodScale>();
  auto* offset = o->AddComponent<AutoUILodOffset>();
  // UIFightHead reads its arrow length by the same table rule, so it is checked beside the scale
  // with the same points.
  auto* head = o->AddComponent<UIFightHead>();
  EXPECT_EQ(scale->GetScale(2), 1.0f) << "an empty table is neutral";
  EXPECT_EQ(offset->GetCurOffset(2), Vector2(0, 0));
  EXPECT_EQ(head->GetArrowLength(2), 1.0f);

  scale->UnitScaleInfo = {{1, 0.5f}, {3, 1.5f}};
  head->arrowLength = scale->UnitScaleInfo;
  offset->offsetPos = {{1, {0, 10}}, {3, {20, 50}}};
  // Zoom 2 lies halfway between the points 1 and 3, so the scale is halfway from 0.5 to 1.5 and
  // the offset halfway from (0, 10) to (20, 50). Zooms 0.5 and 10 lie outside the table and take
  // the nearest end.
  const struct {
    float zoom, scale;
    Vector2 offset;
  } cases[] = {{0.5f, 0.5f, {0, 10}}, {1, 0.5f, {0, 10}}, {2, 1.0f, {10, 30}}, {3, 1.5f, {20, 50}}, {10, 1.5f, {20, 50}}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(scale->GetScale(c.zoom), c.scale) << c.zoom;
    EXPECT_FLOAT_EQ(head->GetArrowLength(c.zoom), c.scale) << c.zoom;
    EXPECT_FLOAT_EQ(offset->GetCurOffset(c.zoom).x, c.offset.x) << c.zoom;
    EXPECT_FLOAT_EQ(offset->GetCurOffset(c.zoom).y, c.offset.y) << c.zoom;
  }
  scale->UnitScaleInfo = {{4, 2}};
  for (float z : {0.0f, 4.0f, 9.0f}) EXPECT_EQ(scale->GetScale(z), 2.0f) << "one point for every zoom";
}

TEST_F(AutoUILodTest, VisibilityFollowsTheLevelAndTheOutsideWish) {
  auto* mgr = engine::SceneObject::Create("Switches")->AddComponent<LodLayerMgr>();
  auto badge = std::make_shared<LodData>();
  badge->name = "Badge";
  badge->LodInfo = {3, 6};
  badge->curLod = 1;
  mgr->lodList = {badge};
  // Must be set before the first Frame: Start runs there and gives up for good when it finds no
  // manager.
  LodLayerMgr::instence = mgr;
  auto* o = MakeUi("Badge", canvas, {10, 10});
  auto* active = o->AddComponent<AutoUILodActive>();
  active->lodType = "Badge";
  // Only level 0 shows the object, so the manager's current level 1 has to hide it at the start.
  active->activeState = {true, false};
  Frame();
  EXPECT_FALSE(o->ActiveSelf()) << "the current level applies when it starts";
  EXPECT_EQ(active->curLod, 1);

  // Goes through the manager and its event, not a direct call. The object can only appear if the
  // subscription made in Start delivers level 0 under the suffixed name.
  mgr->ChangeZoom(1);
  EXPECT_TRUE(o->ActiveSelf());
  active->ChangeLod("BadgeLodChange", 5);
  EXPECT_FALSE(o->ActiveSelf()) << "levels past the flags take the last one";
  // Both calls pass level 0, which would show the object if either name were accepted.
  active->ChangeLod("OtherLodChange", 0);
  active->ChangeLod("Badge", 0);
  EXPECT_FALSE(o->ActiveSelf()) << "another switch, or a base name, is ignored";

  // The level hides the object at this point, so the wish is only stored; level 0 then applies the
  // stored false.
  active->ChangeActive(false);
  active->ChangeLod("BadgeLodChange", 0);
  EXPECT_FALSE(o->ActiveSelf()) << "the level allows it, the wish does not";
  active->ChangeActive(true);
  EXPECT_TRUE(o->ActiveSelf());
  active->ChangeLod("BadgeLodChange", 1);
  active->ChangeActive(true);
  EXPECT_FALSE(o->ActiveSelf()) << "while the level hides it the wish is only stored";

  // Level 0 had a true flag and the wish is true, so only the empty list can keep the object
  // hidden here.
  active->activeState.clear();
  active->ChangeLod("BadgeLodChange", 0);
  EXPECT_FALSE(o->ActiveSelf()) << "without flags level changes are ignored";

  // The frame lets the destruction reach OnDestroy, which must take the listener off the event; a
  // leftover one would hold a dangling this.
  engine::Object::Destroy(o);
  Frame();
  EXPECT_EQ(mgr->ChangeEvent.Count(), 0);
}

TEST_F(AutoUILodTest, WithoutTheSingletonTheObjectIsLeftAlone) {
  auto* o = MakeUi("Badge", canvas, {10, 10});
  auto* active = o->AddComponent<AutoUILodActive>();
  active->lodType = "Badge";
  // A false flag would hide the object if any level were applied, so staying active shows that
  // Start returned early.
  active->activeState = {false};
  Frame();
  EXPECT_TRUE(o->ActiveSelf());
}

TEST_F(AutoUILodTest, OffsetsAreWrittenOnChangeAndScalesEveryFrame) {
  auto* o = MakeUi("Badge", canvas, {10, 10});
  auto* offset = o->AddComponent<AutoUILodOffset>();
  offset->offsetPos = {{0, {0, 0}}, {10, {0, 100}}};
  auto* scale = o->AddComponent<AutoUILodScale>();
  scale->UnitScaleInfo = {{0, 0}, {10, 2}};
  // At zoom 0 the scale table would give 0, so a scale still at one means nothing was written.
  Frame();
  EXPECT_EQ(RectOf(o)->anchoredPosition, Vector2(0, 0)) << "no map, no frame";
  EXPECT_EQ(o->GetTransform()->LocalScale(), engine::Vector3::One());

  LoadMap();
  // Halfway between the points 0 and 10: offset y is 50 and the scale is 1.
  MapMgr::SetZoom(5);
  Frame();
  EXPECT_FLOAT_EQ(RectOf(o)->anchoredPosition.y, 50);
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().z, 1);
  // Overwrites both results from outside to tell the two update rules apart: at an unchanged zoom
  // the offset keeps the foreign value, while the scale is put back.
  RectOf(o)->anchoredPosition = {7, 7};
  o->GetTransform()->SetLocalScale({3, 3, 3});
  Frame();
  EXPECT_EQ(RectOf(o)->anchoredPosition, Vector2(7, 7)) << "the same zoom writes no offset";
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalScale().x, 1) << "the scale is written every frame";
  MapMgr::SetZoom(2.5f);
  Frame();
  EXPECT_FLOAT_EQ(RectOf(o)->anchoredPosition.y, 25);
  EXPECT_FLOAT_EQ(offset->curZoom, 2.5f);
}

TEST_F(AutoUILodTest, RenderersSwitchOnlyWhenTheCameraCrossesTheHeight) {
  LoadMap();
  engine::Transform* camera = MapMgr::MapCameraOb()->GetTransform();
  // Moves the camera to a height, keeping x and z, and runs one frame so that Update sees it.
  auto at = [&](float h) {
    const engine::Vector3 p = camera->Position();
    camera->SetPosition({p.x, h, p.z});
    player.Step(kFrame);
  };
  at(50);
  engine::SceneObject* tree = engine::SceneObject::Create("Tree");
  auto* own = tree->AddComponent<engine::MeshRenderer>();
  engine::SceneObject* leaf = engine::SceneObject::Create("Leaf");
  leaf->GetTransform()->SetParent(tree->GetTransform(), false);
  auto* leafRenderer = leaf->AddComponent<engine::MeshRenderer>();
  engine::SceneObject* hidden = engine::SceneObject::Create("Hidden");
  hidden->GetTransform()->SetParent(tree->GetTransform(), false);
  auto* hiddenRenderer = hidden->AddComponent<engine::MeshRenderer>();
  // Deactivated before the component starts, because Start collects renderers from active children
  // only.
  hidden->SetActive(false);
  auto* switcher = tree->AddComponent<VisibleInHeight>();
  // The last height starts at 0, below 45, so the first look from 50 counts as a crossing: 5 * -45
  // is negative.
  at(50);
  EXPECT_EQ(switcher->mRenderers.size(), 2u) << "its own and its active children's";
  EXPECT_FALSE(own->Enabled()) << "first seen above the height: off";
  EXPECT_FALSE(leafRenderer->Enabled());
  EXPECT_TRUE(hiddenRenderer->Enabled());

  at(40);
  EXPECT_TRUE(own->Enabled()) << "50 to 40 crosses 45";
  // Set by hand against what the height calls for, so that a switch without a crossing would show.
  own->SetEnabled(false);
  at(44);
  at(45);
  EXPECT_FALSE(own->Enabled()) << "no crossing, no switching";
  own->SetEnabled(true);
  // The last height is exactly 45, which makes the product 1 * 0 = 0, so the renderer stays on
  // although the camera is now above.
  at(46);
  EXPECT_TRUE(own->Enabled()) << "from exactly 45 nothing is crossed";

  switcher->SetEnabled(false);
  at(10);
  // Off by hand while the camera is below 45; only a real crossing after re-enabling can turn it
  // on again.
  own->SetEnabled(false);
  at(30);
  EXPECT_FALSE(own->Enabled()) << "disabled, it does not look";
  switcher->SetEnabled(true);
  at(20);
  EXPECT_TRUE(own->Enabled()) << "46, the last height seen, survives disabling: 46 to 20 crosses";
}

}  // namespace
}  // namespace KXW::Map
