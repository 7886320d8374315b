/*
 * Drives the two kinds of spline followers on straight roads, where a distance along the road can
 * be checked as a plain z coordinate. Fixtures build the objects, the tests step the player by
 * fixed 0.02 s frames, and the expected numbers follow from speed times frames. Walker tests cover
 * pausing, steering, contacts, the distance band and the change of spline; mover tests add a
 * terrain box below a longer road. The last test reaches both components from Lua, so it also
 * depends on the exported names and argument order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chase/track/MoveOnHermite.h"
#include "chase/track/MulHermiteWalker.h"
#include "chase/track/TrackExpect.h"
#include "chase/track/TrackExports.h"
#include "chase/track/TrackTesting.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using track::testing::ExpectNear;

// Straight roads along +z at x = 0 (and a second one at x = 50), walkers with
// the body "rigid" and the contact box "rigid/car_collider/Cube" on "player".
class WalkerTest : public engine::testing::EngineTest {
 protected:
  // Each road has 8 points 20 apart, so it runs from z = 0 to z = 140 in seven curves.
  WalkerTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    road = track::testing::MakeSpline("road", Straight(0, 8), false, false);
    side = track::testing::MakeSpline("side", Straight(50, 8), false, false);
  }
  static std::vector<Vector3> Straight(float x, int n) {
    std::vector<Vector3> out;
    for (int i = 0; i < n; ++i) out.push_back({x, 0, 20.0f * static_cast<float>(i)});
    return out;
  }

  // The object stays inactive while it is built, so a test can still change the fields before Go
  // activates it and Start reads them. The chain Cube, car_collider, rigid, walker has the exact
  // depth that the contact lookup climbs; another level between them would hide the walker.
  MulHermiteWalker* Walker(const std::string& name, float offset = 0, bool box = true) {
    SceneObject* o = SceneObject::Create(name);
    o->SetActive(false);
    SceneObject* body = SceneObject::Create("rigid");
    body->GetTransform()->SetParent(o->GetTransform(), false);
    if (box) {
      SceneObject* holder = SceneObject::Create("car_collider");
      holder->GetTransform()->SetParent(body->GetTransform(), false);
      SceneObject* cube = SceneObject::Create("Cube");
      cube->GetTransform()->SetParent(holder->GetTransform(), false);
      cube->SetLayer(engine::Layers::NameToLayer("player"));
      cube->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 4});
    }
    auto* w = o->AddComponent<MulHermiteWalker>();
    w->mSplline = {road};
    w->enterIndex = {1};  // from the second curve, where length runs evenly along z
    w->outIndex = {0};
    w->offsetPos = offset;
    return w;
  }
  static void Go(MulHermiteWalker* w) { w->GetSceneObject()->SetActive(true); }
  // Fifty frames make one second of game time.
  void Frames(int n) { player.StepFrames(n, 0.02); }
  static Vector3 Pos(MulHermiteWalker* w) { return w->GetTransform()->Position(); }

  HermiteSpline* road;
  HermiteSpline* side;
};

TEST_F(WalkerTest, APauseHoldsTheWalkerButNotItsBody) {
  MulHermiteWalker* w = Walker("w", 5);
  w->pauseTime = 2.0f;
  Go(w);
  Frames(1);
  const Vector3 start = Pos(w);
  // The skipped first curve gives 20 and the offset 5 more.
  EXPECT_NEAR(start.z, 25, 0.05f) << "the start offset on curve 2";
  EXPECT_NEAR(start.x, 0, 1e-3f);
  w->upDownSpeed = 2.0f;
  w->SetSpeed(1, 1);  // ignored while paused
  EXPECT_EQ(w->speed, 10.0f);
  // The body still slides during the pause: 49 frames of 0.02 s at 2 per second give 1.96.
  Frames(49);
  ExpectNear(Pos(w), start);
  EXPECT_NEAR(w->GetOffset(), 1.96f, 1e-3f);
  // This makes 101 frames, or 2.02 s, just past the pause of 2 s. The walker may already have made
  // one step of 10 * 0.02 = 0.2, hence the tolerance of 0.21.
  Frames(51);  // 2 s after the start
  EXPECT_FALSE(w->pause);
  ExpectNear(Pos(w), start, 0.21f);
  Frames(50);
  EXPECT_NEAR(Pos(w).z - start.z, 10, 0.25f) << "then 10 per second";
  // Unlimited, the body would have slid about 6 by now; limitRoadWidth stops it at 3.
  EXPECT_EQ(w->GetOffset(), 3.0f) << "within the road";
  // The travelled length starts at the offset of 5 and leaves out the 20 of the skipped curve.
  EXPECT_NEAR(w->GetAllMoveLength(), 5 + (Pos(w).z - start.z), 0.05f);
  // The walker looks along the road.
  EXPECT_NEAR(w->GetTransform()->Forward().z, 1, 1e-3f);
}

TEST_F(WalkerTest, SteeringSpeedUpAndTheBody) {
  MulHermiteWalker* w = Walker("w");
  Go(w);
  Frames(1);
  // Inputs are shares from -1 to 1, and larger ones are clamped. With base speed 10 and top speed
  // 20, a share of 0.5 gives 15 forward and 5 sideways, while 4 counts as 1 and -9 as -1.
  const struct {
    float sp, ud, speed, upDown;
  } cases[] = {{1, 0, 20, 0}, {-1, 0, 0, 0}, {0.5f, 0.5f, 15, 5}, {4, -9, 20, -10}, {-3, 2, 0, 10}};
  for (const auto& c : cases) {
    w->SetSpeed(c.sp, c.ud);
    EXPECT_EQ(w->speed, c.speed) << c.sp;
    EXPECT_EQ(w->GetCurVel().z, c.speed) << c.sp;
    EXPECT_EQ(w->upDownSpeed, c.upDown) << c.ud;
  }
  // A zero share returns the speed to the base of 10, so the half second of speeding up below ends
  // at 15.
  w->SetSpeed(0, 0);
  w->SpeedUp();
  Frames(25);
  EXPECT_NEAR(w->speed, 15, 1e-3f) << "10 per second";
  int passed = 0;
  // The remaining 5 takes about 25 frames at 0.2 each; the limit of 40 keeps a failure from
  // looping forever.
  for (int i = 0; i < 40 && w->forwardAccSpeed != 0; ++i) {
    Frames(1);
    // The end is noticed after a step, so rounding may carry the speed past 20 for one frame
    // before it is set to exactly 20.
    if (w->speed > 20) ++passed;
  }
  EXPECT_EQ(w->speed, 20.0f);
  EXPECT_EQ(w->forwardAccSpeed, 0.0f);
  EXPECT_LE(passed, 1) << "one frame past at most";
  // A target above the top speed is lowered to it.
  w->SetAccSpeed(10, 50);
  Frames(5);
  EXPECT_EQ(w->accEndSpeed, 20.0f);

  engine::Transform* body = w->GetTransform()->Find("rigid");
  // Yaw is dropped and roll is limited to 20 either way, while a pitch of 30 is kept. A pitch of
  // 75 or 80 counts as tipped over and resets the whole rotation.
  const struct {
    Vector3 in, out;
  } bodies[] = {{{80, 0, 10}, {0, 0, 0}}, {{30, 15, 35}, {30, 0, 20}}, {{-30, 0, -40}, {-30, 0, -20}},
                {{-75, 0, 5}, {0, 0, 0}}};
  for (const auto& b : bodies) {
    body->SetLocalEulerAngles(b.in);
    Frames(1);
    EXPECT_EQ(body->LocalRotation(), engine::Quaternion::Euler(b.out)) << b.in.x << " " << b.in.z;
  }
}

TEST_F(WalkerTest, AContactSlowsBothAndEachRecovers) {
  // Walker a is the rear one and the only one that detects, yet the contact must affect both. Its
  // target is the base speed divided by 1.2, about 8.33, and that of b ahead is 10 times 1.2,
  // which is 12.
  MulHermiteWalker* a = Walker("a", 0);
  MulHermiteWalker* b = Walker("b", 3);  // boxes 4 long, 3 apart: overlapping
  a->detectionCrash = true;
  SceneObject* rig = SceneObject::Create("rig");
  auto* camera = rig->AddComponent<MulCameraPathFollow>();
  a->camerashake = camera;
  Go(a);
  Go(b);
  Frames(1);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "碰到了"));
  EXPECT_GT(camera->nextCheckTime, 0.0f) << "shaken";
  // Left on, detection could find the overlapping boxes again and restart the crash while the
  // recovery is being measured.
  a->detectionCrash = false;  // one contact is enough here
  EXPECT_TRUE(a->isCrashing);
  EXPECT_TRUE(b->isCrashing);
  EXPECT_NEAR(a->crashAccEndSpeed, 10 / 1.2f, 1e-4f);
  EXPECT_NEAR(b->crashAccEndSpeed, 12, 1e-4f);
  // Ten frames match the default stopTime; until then the speed of a is unchanged.
  Frames(10);  // 0.2 s: the recovery starts
  EXPECT_EQ(a->speed, 10.0f);
  EXPECT_FALSE(b->isCrashing) << "already at or below 12: ends at once";
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "减速完成b"));
  float lowest = 10;
  int frames = 0;
  while (a->isCrashing && frames < 100) {
    Frames(1);
    ++frames;
    lowest = std::min(lowest, a->speed);
  }
  EXPECT_FALSE(a->isCrashing);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "减速完成a"));
  // From 10 down to 8.33 at 0.2 a frame takes about 9 frames, and the last step can undershoot the
  // target by less than 0.2.
  EXPECT_LE(lowest, 10 / 1.2f);
  EXPECT_GT(lowest, 10 / 1.2f - 0.25f);
  EXPECT_NEAR(frames, 9, 1) << "at 10 per second";
  // Regaining less than 2 at 0.2 a frame needs at most 10 frames, so 15 leave some room.
  Frames(15);
  EXPECT_EQ(a->speed, 10.0f) << "back to the base speed";
  EXPECT_EQ(a->forwardAccSpeed, 0.0f);
  // One step of 0.2 may still be outstanding for b, which the two frames below settle.
  EXPECT_NEAR(b->speed, 10.0f, 0.21f);
  Frames(2);
  EXPECT_EQ(b->speed, 10.0f);
}

TEST_F(WalkerTest, AContactColliderWithoutAWalkerAboveIsSkipped) {
  MulHermiteWalker* a = Walker("a");
  a->detectionCrash = true;
  // A car's collider on its root, and one with two ancestors only.
  SceneObject* car = SceneObject::Create("car");
  car->SetLayer(engine::Layers::NameToLayer("player"));
  car->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 4});
  car->GetTransform()->SetPosition({0, 0, 21});
  SceneObject* top = SceneObject::Create("top");
  SceneObject* mid = SceneObject::Create("mid");
  mid->GetTransform()->SetParent(top->GetTransform(), false);
  SceneObject* leaf = SceneObject::Create("leaf");
  leaf->GetTransform()->SetParent(mid->GetTransform(), false);
  leaf->SetLayer(engine::Layers::NameToLayer("player"));
  leaf->AddComponent<engine::BoxCollider>();
  leaf->GetTransform()->SetPosition({0.5f, 0, 20});
  Go(a);
  Frames(3);
  // The logged contact proves that the boxes were touched, so the check below does not pass merely
  // because nothing was hit.
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "碰到了"));
  EXPECT_FALSE(a->isCrashing);
}

TEST_F(WalkerTest, TheDistanceBandAroundTheLead) {
  // The follower finds its lead by this object name; nothing here assigns moveAgent.
  MulHermiteWalker* lead = Walker("move_agent", 0, false);
  MulHermiteWalker* follower = Walker("follower", 0, false);
  // On another road the two are 50 apart in x, so the band has to compare travelled lengths rather
  // than positions.
  follower->mSplline = {side};
  follower->needLimitRange = true;
  Go(lead);
  Go(follower);
  Frames(1);
  ASSERT_EQ(follower->moveAgent.Get(), lead);
  // The band is 10 each way and the lead runs at 10. At 12 ahead a speed of 15 drops to 10, but 5
  // stays because it already closes the gap; at 12 behind it is the reverse. At 8 ahead nothing
  // changes.
  const struct {
    float ahead, speed, after;
    const char* log;
  } cases[] = {{12, 15, 10, "太前了"}, {8, 15, 15, nullptr}, {-12, 5, 10, "太后了"}, {-12, 15, 15, nullptr},
               {12, 5, 5, nullptr}};
  for (const auto& c : cases) {
    logged.clear();
    follower->allMoveLength = lead->allMoveLength + c.ahead;
    // Both hold the forward speed, so they are set together to keep the state consistent.
    follower->speed = follower->curVel.z = c.speed;
    follower->UpdatePos(0.02f);
    EXPECT_EQ(follower->speed, c.after) << c.ahead << " at " << c.speed;
    if (c.log) {
      EXPECT_TRUE(WasLogged(engine::LogType::Log, c.log)) << c.log;
    }
  }
}

TEST_F(WalkerTest, HandOverByOutIndexAndTheLastSpline) {
  MulHermiteWalker* w = Walker("w", 0, false);
  w->mSplline = {road, side};
  // The walker enters the first road at its start and the side road at point 2, which is z = 40.
  w->enterIndex = {0, 2};
  w->outIndex = {3};  // the second spline has no entry: it counts as 0, and is logged
  Go(w);
  Frames(1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "fewer entries"));
  w->speed = 20;
  int frames = 0;
  // Sixty units at 0.4 a frame take about 150 frames, well below the limit.
  while (w->mCurSplineIndex == 0 && frames < 400) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(w->mCurSplineIndex, 1);
  EXPECT_GE(w->GetAllMoveLength(), 60 - 0.5f) << "three curves of 20";
  EXPECT_NEAR(Pos(w).x, 50, 1e-3f);
  // The upper bound leaves room for the length by which the last step overran the first road.
  EXPECT_LT(Pos(w).z, 40 + 1.0f + 0.5f) << "on the side road's curve 3, from its start";
  EXPECT_GE(Pos(w).z, 40 - 1e-3f);

  // The last spline with outIndex above 0: the walker stays on it and says so once.
  MulHermiteWalker* last = Walker("last", 0, false);
  last->outIndex = {2};
  Go(last);
  Frames(1);
  last->speed = 40;
  logged.clear();
  // At 0.8 a frame this would cover 160, more than the whole road, so the end condition has plenty
  // of frames in which to repeat its message.
  Frames(200);
  EXPECT_EQ(last->mCurSplineIndex, 0);
  size_t said = 0;
  for (const auto& m : logged) said += m.message.find("stays on it") != std::string::npos;
  EXPECT_EQ(said, 1u);

  MulHermiteWalker* none = Walker("none", 0, false);
  // With no spline at all, stepping must report the error and survive.
  none->mSplline.clear();
  Go(none);
  Frames(2);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "mSplline没有设置"));
  EXPECT_FALSE(none->CheckInit());
}

// ---- the mover ----

class MoverTest : public WalkerTest {
 protected:
  // The ground box is 1 high and centred at y = -0.5, which puts its top at y = 0; a mover's y is
  // then simply its height. The track is activated after its path list is filled.
  MoverTest() {
    ground = SceneObject::Create("ground");
    ground->SetLayer(engine::Layers::NameToLayer("terrain"));
    ground->GetTransform()->SetPosition({0, -0.5f, 200});
    ground->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 600});
    auto* long_road = track::testing::MakeSpline("long", Straight(0, 30), false, false);
    SceneObject* t = SceneObject::Create("track");
    t->SetActive(false);
    path = t->AddComponent<MulHermiteSpline>();
    path->path = {long_road};
    t->SetActive(true);
    long_road->InitPoints();
  }
  MoveOnHermite* Mover(int lane) {
    SceneObject* o = SceneObject::Create("mover" + std::to_string(lane));
    auto* m = o->AddComponent<MoveOnHermite>();
    // The start position is 1 beside the centre line, but the lane decides the sideways place. The
    // speed is in km/h: 36 / 3.6 = 10 metres per second.
    m->Init(path, 0, {1, 0, 40}, lane, 0.5f, 36);
    return m;
  }
  SceneObject* ground;
  MulHermiteSpline* path;
};

TEST_F(MoverTest, MovesTenMetresASecondAt36InItsLane) {
  MoveOnHermite* centre = Mover(0);
  MoveOnHermite* right = Mover(1);
  MoveOnHermite* left = Mover(-1);
  EXPECT_TRUE(centre->isMove);
  // alpha is a share of the spline's length, so the product is the distance along it.
  EXPECT_NEAR(centre->alpha * path->GetPathLength(centre->curSplineIndex), 40, 0.1f);
  player.StepFrames(1, 0.02);
  const Vector3 start = centre->GetTransform()->Position();
  player.StepFrames(50, 0.02);
  const Vector3 now = centre->GetTransform()->Position();
  EXPECT_NEAR(now.z - start.z, 10, 0.05f);
  EXPECT_NEAR(now.y, 0.5f, 1e-3f) << "on the terrain plus its height";
  // One lane is 3 wide, so lanes 1 and -1 lie at x = 3 and x = -3.
  EXPECT_NEAR(right->GetTransform()->Position().x, 3, 1e-3f);
  EXPECT_NEAR(left->GetTransform()->Position().x, -3, 1e-3f);
  EXPECT_NEAR(centre->GetTransform()->Forward().z, 1, 1e-4f);
  // Off the terrain it stays where it is, while its place on the road goes on.
  ground->GetTransform()->SetPosition({0, -0.5f, -1000});
  const float alpha = centre->alpha;
  player.StepFrames(10, 0.02);
  ExpectNear(centre->GetTransform()->Position(), now);
  EXPECT_GT(centre->alpha, alpha);
}

TEST_F(MoverTest, ScriptsStartTheMoverAndSteerTheWalker) {
  MulHermiteWalker* w = Walker("w");
  Go(w);
  Frames(2);
  SceneObject* o = SceneObject::Create("scripted");
  o->AddComponent<MoveOnHermite>();
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local m = engine.SceneObject.Find("scripted"):GetComponent("MoveOnHermite")
    m:Init(engine.SceneObject.Find("track"):GetComponent("MulHermiteSpline"), 0, 0, 0, 40, 1, 0.5, 36)
    local w = engine.SceneObject.Find("w"):GetComponent("MulHermiteWalker")
    w:SetSpeed(1, -0.5)
    local vx, vy, vz = w:GetCurVel()
    w:SetCurVel(1, 0, 4)
    w:OnCrash(3)
    return vx, vz, w:GetOffset(), w:GetAllMoveLength()
  )");
  // ASSERT ends the test on a wrong count, since the lines below index r.
  ASSERT_EQ(r.size(), 4u);
  // The velocity was read before SetCurVel replaced it: -0.5 of 10 sideways and the full 20
  // forward.
  EXPECT_EQ(r[0].AsNumber(), -5.0);
  EXPECT_EQ(r[1].AsNumber(), 20.0);
  EXPECT_EQ(w->crashAccEndSpeed, 3.0f);
  EXPECT_TRUE(w->isCrashing);
  auto* m = o->GetComponent<MoveOnHermite>();
  EXPECT_TRUE(m->isMove);
  EXPECT_EQ(m->m_xOffset, 3.0f);
  EXPECT_EQ(m->moveSpeed, 36.0f);
}

}  // namespace
