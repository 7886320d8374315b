// The off-screen locator over real 2D colliders framing the screen on the
// "UI" layer, the arrow, and the fight marker over the sample map's zoom.
#include "map/overlays/Locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/Physics2D.h"
#include "engine/scene/Transform.h"
#include "map/overlays/AutoUILod.h"
#include "map/overlays/MapUiTesting.h"

namespace KXW::Map {
namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float kPi = 3.14159265358979f;

class LocatorTest : public testing::MapUiTest {
 protected:
  // Four boxes 10 thick whose inner edges frame x in [-640, 640] and y in [-360, 360].
  void MakeFrame() {
    // Each box's centre lies half its thickness beyond the edge: 365 - 5 = 360 and 645 - 5 = 640.
    // The lengths of 1300 and 740 overlap at the corners, leaving no gap for a ray.
    const int ui = engine::Layers::NameToLayer("UI");
    const struct {
      Vector2 at, size;
    } sides[] = {{{0, 365}, {1300, 10}}, {{0, -365}, {1300, 10}}, {{645, 0}, {10, 740}}, {{-645, 0}, {10, 740}}};
    for (const auto& s : sides) {
      engine::SceneObject* o = engine::SceneObject::Create("Edge");
      o->SetLayer(ui);
      o->GetTransform()->SetPosition({s.at.x, s.at.y, 0});
      o->AddComponent<engine::BoxCollider2D>()->size = s.size;
    }
  }

  // A locator with a "btn" of the width, a "cursor" and a label, under a UI root at the origin.
  Locator* MakeLocator(float btnWidth = 60, bool cursor = true) {
    // The locator is placed at (33, 44) so that its reset to zero can be seen.
    engine::SceneObject* root = MakeUi("Screen", nullptr, {1280, 720});
    engine::SceneObject* o = MakeUi("Locator", root, {80, 80}, {33, 44});
    MakeUi("btn", o, {btnWidth, 40});
    if (cursor) MakeUi("cursor", o, {20, 20});
    engine::SceneObject* label = MakeUi("Distance", o, {80, 20});
    text = label->AddComponent<engine::Text>();
    // Added last, so the children already exist when Start looks them up.
    return o->AddComponent<Locator>();
  }
  static float CursorZ(Locator* l) {
    // Folds angles above 180 to negative ones, so they compare directly with CursorAngle's signed
    // result.
    const float z = l->mCursor->EulerAngles().z;
    return z > 180 ? z - 360 : z;
  }

  engine::Text* text = nullptr;
};

TEST_F(LocatorTest, PointsAtATargetFromTheScreenFrame) {
  MakeFrame();
  Locator* locator = MakeLocator();
  engine::SceneObject* target = engine::SceneObject::Create("Target");
  target->GetTransform()->SetPosition({300, 0, -400});
  // No target is set yet, so this frame shows what Start does by itself: half of the 60 wide
  // button becomes the offset.
  Frame();
  EXPECT_EQ(locator->GetTransform()->LocalPosition(), Vector3()) << "placed at zero when it starts";
  EXPECT_FLOAT_EQ(locator->mOffset, 30);

  locator->Follow(target);
  // A null must leave the earlier target in place, or the checks below would find no text.
  locator->Follow(nullptr);
  Frame();
  EXPECT_EQ(text->GetText(), "500 m");
  EXPECT_NEAR(CursorZ(locator), 126.87f, 0.01f) << "arccos(-0.6), positive towards -z";
  // The ray along (0.6, -0.8) meets the bottom edge at (270, -360); half the button pulls it back in.
  const Vector3 p = locator->GetTransform()->Position();
  // The bottom edge is reached after 360 / 0.8 = 450 units, where x is 0.6 * 450 = 270. The pull
  // of 30 then runs against the ray, so x falls by 18 and y rises by 24.
  EXPECT_NEAR(p.x, 270 - 0.6f * 30, 1e-3);
  EXPECT_NEAR(p.y, -360 + 0.8f * 30, 1e-3);
}

TEST_F(LocatorTest, TheCursorTurnsTowardsEachDirection) {
  const struct {
    Vector3 d;
    float angle;
  } cases[] = {{{-1, 0, 0}, 0}, {{0, 0, 1}, -90}, {{0, 0, -1}, 90}, {{1, 0, 0}, -180}, {{0.6f, 0, -0.8f}, 126.8699f}};
  for (const auto& c : cases) EXPECT_NEAR(Locator::CursorAngle(c.d), c.angle, 1e-3) << c.d.x << ", " << c.d.z;
}

TEST_F(LocatorTest, FourFramesOfFiveUpdate) {
  // A button of width 0 rules out any pull, and no frame is built, so the ray has nothing to hit.
  Locator* locator = MakeLocator(0);
  engine::SceneObject* target = engine::SceneObject::Create("Target");
  // Runs Start before a target exists; the counter stays at 0, so the first frame of the loop is
  // also the first of the five.
  Frame();
  EXPECT_EQ(locator->mOffset, 0);
  locator->Follow(target);
  std::string updated;
  for (int frame = 1; frame <= 10; ++frame) {
    // The distance differs in every frame, so the label matches only if that very frame updated
    // it. Frames 5 and 10 find the counter at 4 and merely reset it.
    target->GetTransform()->SetPosition({static_cast<float>(frame * 10), 0, 0});
    Frame();
    updated += text->GetText() == std::to_string(frame * 10) + " m" ? 'u' : '-';
  }
  EXPECT_EQ(updated, "uuuu-uuuu-");
  EXPECT_EQ(locator->GetTransform()->LocalPosition(), Vector3()) << "no frame hit, no move";
}

TEST_F(LocatorTest, WithoutACursorItLogsOnceAndStays) {
  MakeFrame();
  Locator* locator = MakeLocator(60, false);
  engine::SceneObject* target = engine::SceneObject::Create("Target");
  target->GetTransform()->SetPosition({300, 0, -400});
  locator->Follow(target);
  // Update returns at the missing cursor before it reaches Point, so a valid target and frame
  // change neither the label nor the position.
  Frames(3);
  EXPECT_TRUE(DLogged("no \"cursor\" child"));
  EXPECT_EQ(text->GetText(), "");
  EXPECT_EQ(locator->GetTransform()->LocalPosition(), Vector3());
}

TEST_F(LocatorTest, TheArrowReachesTheTargetsRim) {
  engine::SceneObject* frame = MakeUi("Frame", canvas, {400, 400});
  engine::SceneObject* circle = MakeUi("Circle", frame, {100, 100}, {0, 200});
  engine::SceneObject* arrow = MakeUi("Arrow", frame, {12, 30});
  auto* controller = arrow->AddComponent<ArrowController>();
  // The circle's centre is (0, 200) and its radius 50, so the near rim is at (0, 150), 150 away
  // from the arrow's anchor. The direction back to the origin is (0, -1), a turn of 180 degrees.
  controller->target = RectOf(circle);
  Frame();
  EXPECT_FLOAT_EQ(controller->radius, 50);
  EXPECT_FLOAT_EQ(RectOf(arrow)->sizeDelta.x, 12) << "its own width";
  EXPECT_FLOAT_EQ(RectOf(arrow)->sizeDelta.y, 150);
  EXPECT_NEAR(arrow->GetTransform()->LocalEulerAngles().z, 180, 1e-3);

  // The two positions cancel to (0, 0), which leaves no direction to normalise.
  RectOf(frame)->anchoredPosition = {-100, -200};  // the target's place adds its parent's
  RectOf(circle)->anchoredPosition = {100, 200};
  Frame();
  EXPECT_NEAR(arrow->GetTransform()->LocalEulerAngles().z, 0, 1e-3) << "no direction: no turn";
}

TEST_F(LocatorTest, AngleInY) {
  const struct {
    // The pairs with y = 1e-6 and y = -1e-6 sit on either side of the jump at the x axis: towards
    // +x the angle goes from -pi/2 to 3pi/2, the same heading one full turn apart.
    float x, y, angle;
  } cases[] = {{0, 1, 0},           {0, -1, kPi},          {1, 1, -kPi / 4},         {-1, 1e-6f, kPi / 2},
               {1, 1e-6f, -kPi / 2}, {1, -1e-6f, 1.5f * kPi}, {-2, 0, kPi / 2},          {2, 0, -kPi / 2},
               {0, 0, 0}};
  for (const auto& c : cases) EXPECT_NEAR(ArrowController::GetAngleInY(c.x, c.y), c.angle, 1e-4) << c.x << ", " << c.y;
}

class FightHeadTest : public LocatorTest {
 protected:
  // At rest (0, 0) at zoom 1 and (0, 20) at 3; out 100 long at zoom 1, 200 at 3; a second a move.
  void MakeHead() {
    // The map comes first, because UIFightHead subscribes to its zoom event and reads its zoom on
    // being enabled.
    LoadMap();
    MapMgr::SetZoom(1);
    marker = MakeUi("Head", canvas, {40, 40});
    // The offset must be on the object before UIFightHead is added, as OnEnable looks it up and
    // gives up without it.
    offset = marker->AddComponent<AutoUILodOffset>();
    offset->offsetPos = {{1, {0, 0}}, {3, {0, 20}}};
    head = marker->AddComponent<UIFightHead>();
    head->arrowLength = {{1, 100}, {3, 200}};
    Frames(20);  // glides from zero to the resting offset
  }
  Vector2 At() const { return RectOf(marker)->anchoredPosition; }

  engine::SceneObject* marker = nullptr;
  AutoUILodOffset* offset = nullptr;
  UIFightHead* head = nullptr;
};

TEST_F(FightHeadTest, MovesOutAndBackOverItsTime) {
  MakeHead();
  EXPECT_FALSE(offset->Enabled()) << "the marker owns the position while enabled";
  EXPECT_FLOAT_EQ(head->curZoom, 1);
  EXPECT_NEAR(At().x, 0, 1e-4);
  head->ChangeDirection({3, 4}, true);
  // (3, 4) normalises to (0.6, 0.8), so the out point at length 100 is (60, 80); a quarter of the
  // second gives (15, 20).
  Frame(0.25);
  EXPECT_NEAR(At().x, 15, 1e-3);
  EXPECT_NEAR(At().y, 20, 1e-3);
  Frame(0.25);
  head->ChangeDirection({3, 4}, true);
  Frame(0.25);
  EXPECT_NEAR(At().y, 60, 1e-3) << "the same request does not restart the move";
  // These bring the time to 1.25 s, past useTime, so the clamp holds the marker at the out point.
  Frames(2, 0.25);
  EXPECT_NEAR(At().x, 60, 1e-3);
  EXPECT_NEAR(At().y, 80, 1e-3);

  // (-1, 0) is ignored when moving in. The clock restarts, and a quarter of the way from (60, 80)
  // to (0, 0) is (45, 60).
  head->ChangeDirection({-1, 0}, false);
  Frame(0.25);
  EXPECT_NEAR(At().x, 45, 1e-3) << "back from the out position, the direction kept";
  EXPECT_NEAR(At().y, 60, 1e-3);
  // The event updates curZoom at once, with no frame in between.
  MapMgr::SetZoom(3);
  EXPECT_FLOAT_EQ(head->curZoom, 3);
  Frame(0.25);
  // Both ends follow the zoom: out (120, 160), rest (0, 20), half-way.
  EXPECT_NEAR(At().x, 60, 1e-3);
  EXPECT_NEAR(At().y, 90, 1e-3);

  head->SetEnabled(false);
  EXPECT_TRUE(offset->Enabled()) << "the offset owns the position again";
  MapMgr::SetZoom(1);
  EXPECT_FLOAT_EQ(head->curZoom, 3) << "unsubscribed";
}

TEST_F(FightHeadTest, WithoutAnOffsetItLogsOnceAndStays) {
  LoadMap();
  engine::SceneObject* o = MakeUi("Head", canvas, {40, 40}, {5, 5});
  auto* h = o->AddComponent<UIFightHead>();
  // Asks for a move, so that the unchanged position shows Update returning early and not merely a
  // marker at rest.
  h->ChangeDirection({1, 0}, true);
  Frames(3);
  // Enabling a second time runs the failing lookup again; the count below must still be one.
  h->SetEnabled(false);
  h->SetEnabled(true);
  Frames(3);
  EXPECT_EQ(RectOf(o)->anchoredPosition, Vector2(5, 5));
  size_t n = 0;
  // The comma operator runs DLogged before dmessages is read; each matching message adds 1.
  for (const auto& m : (DLogged(""), dmessages)) n += m.find("no AutoUILodOffset") != std::string::npos;
  EXPECT_EQ(n, 1u);
}

}  // namespace
}  // namespace KXW::Map
