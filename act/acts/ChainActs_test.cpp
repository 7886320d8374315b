/*
 * Tests the acts that join or turn actors, running each one step by step and checking what the
 * scene and the log show. Link effects are timed hop by hop, lightning lines are checked by their
 * number of points, and a rotation is read as a list of yaw angles. Effect objects are held by Ref
 * where a test must see them go after the act has ended.
 */
#include <gtest/gtest.h>

#include "act/ActTrace.h"
#include "act/acts/ActLightningChain.h"
#include "act/acts/ActLinkEffect.h"
#include "act/acts/ActRotation.h"
#include "act/acts/EffectTesting.h"
#include "act/utils/LightningChain.h"
#include "engine/runtime/Time.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Vector3;
using KXW::Act::ActLightningChain;
using KXW::Act::ActLinkEffect;
using KXW::Act::ActMgr;
using KXW::Act::ActorMgr;
using namespace KXW::Act::testing;

class ChainActTest : public EffectActTest {
 protected:
  std::shared_ptr<KXW::Act::Actor> Unit(const std::string& name, const Vector3& at) {
    auto a = ActorMgr::CreateActor(name, kUnitModel, false);
    a->SetPosition(at);
    return a;
  }
};

TEST_F(ChainActTest, LinksHopFromTargetToTargetDroppingEachOvershoot) {
  Unit("src", {0, 0, 0});
  Unit("t1", {4, 0, 0});
  Unit("t2", {10, 0, 0});
  Unit("t3", {20, 0, 0});
  // "target_actor" names nobody: the numbered targets follow; 3 without 2 is not reached.
  Start("ActLinkEffect", {S("start_actor", "src"), S("target_actor", "nobody"), S("targets_1", "t1"), S("targets_3", "t3"),
                          S("fly_effect", kPlain), S("hit_effect", kFade), S("speed", "10", "float")});
  Step(0.05f);
  auto* act = TheAct<ActLinkEffect>();
  ASSERT_TRUE(act);
  ASSERT_EQ(act->Targets().size(), 1u);
  ActMgr::DestroyAllActSet();

  // Hops of 4 and 6 units at speed 10: the first hit after 0.4 s, the second 0.6 s later.
  KXW::Act::ActTrace::Enabled = true;
  // Tracing is on before the start, so the line of the first hop is caught as well.
  Start("ActLinkEffect", {S("start_actor", "src"), S("target_actor", "t1"), S("targets_1", "t2"), S("fly_effect", kPlain),
                          S("hit_effect", kFade), S("speed", "10", "float"), S("delay_destroy", "0.5", "float"),
                          S("target_bone", "nothing")});
  Step(0.05f);
  act = TheAct<ActLinkEffect>();
  ASSERT_TRUE(act && act->FlyEffect());
  EXPECT_EQ(act->FlyEffect()->GetTransform()->Position(), (Vector3{0, 1, 0})) << "the start's direct Bip child";
  Ref<SceneObject> first = act->HitEffects()[0], second = act->HitEffects()[1];
  std::vector<float> hits;
  float live = 0;
  int frames = 0;
  // Sixty steps of 0.05 s are 3 s, well over the roughly 1.75 s a run takes, so a run that never
  // ends fails the timing checks instead of hanging.
  while (Running() && frames++ < 60) {
    Step(0.05f);
    live += 0.05f;
    if (first && first.Get()->ActiveSelf() && hits.empty()) {
      hits.push_back(live);
      EXPECT_FLOAT_EQ(first.Get()->GetTransform()->Position().x, 4) << "at the first target's Bip child";
    }
    // Waits for the first hit to be recorded, so hits holds the two times in hop order.
    if (second && second.Get()->ActiveSelf() && hits.size() == 1) hits.push_back(live);
  }
  KXW::Act::ActTrace::Enabled = false;
  std::vector<std::string> hops;
  for (const auto& line : KXW::Act::ActTrace::Take())
    if (line.starts_with("effect hop") || line.starts_with("effect hit")) hops.push_back(line);
  const std::string fly = std::string(kPlain) + "k", hit = std::string(kFade) + "k";
  EXPECT_EQ(hops, (std::vector<std::string>{"effect hop 1: " + fly + " from (0.00, 1.00, 0.00) to (4.00, 1.00, 0.00)",
                                              "effect hit: " + hit + " at (4.00, 1.00, 0.00)",
                                              "effect hop 2: " + fly + " from (4.00, 1.00, 0.00) to (10.00, 1.00, 0.00)",
                                              "effect hit: " + hit + " at (10.00, 1.00, 0.00)"}))
      << "effects are named after their asset and the set's cookie";
  ASSERT_EQ(hits.size(), 2u);
  // The act's first update is the second step; a hop ends at the step that passes its end.
  EXPECT_NEAR(hits[0] - 0.05f, 0.45f, 0.051f);
  EXPECT_NEAR(hits[1] - hits[0], 0.65f, 0.051f) << "the overshoot of the first hop is dropped";
  // The delay of 0.5 s and two more steps of 0.05 s make 0.6 s, with two steps of tolerance.
  EXPECT_NEAR(live - hits[1], 0.6f, 0.11f) << "0.5 s of delay, then the act's and the set's ends";
  // target_bone names "nothing", yet the hits land at the Bip child and no failed bone lookup is
  // logged.
  EXPECT_FALSE(DLogged("尝试获取骨骼失败"));
  player.Step(0);
  EXPECT_FALSE(first) << "destroyed with the act";

  // A failed hit-effect load destroys what was loaded and finishes.
  Start("ActLinkEffect", {S("start_actor", "src"), S("target_actor", "t1"), S("targets_1", "t2"),
                          S("fly_effect", kPlain), S("hit_effect", "Assets/none.prefab")});
  Step();
  EXPECT_TRUE(DLogged("加载受击特效Assets/none.prefab失败"));
  EXPECT_EQ(Shown(std::string(kFade) + "k") + Shown(std::string(kPlain) + "k"), 0);
  Step();
  Step();
  EXPECT_FALSE(Running());
  // So does a failed fly-effect load after the hit effects loaded.
  Start("ActLinkEffect", {S("start_actor", "src"), S("target_actor", "t1"), S("targets_1", "t2"),
                          S("fly_effect", "Assets/none.prefab"), S("hit_effect", kFade)});
  Step();
  EXPECT_TRUE(DLogged("加载轨迹特效资源 Assets/none.prefab 失败."));
  player.Step(0);
  // Hit effects stay inactive until their hit, so Shown would not count them; this walk over the
  // scene includes inactive objects.
  int hidden = 0;
  engine::SceneManager::VisitObjects(true, [&](SceneObject* o) {
    hidden += o->Name() == std::string(kFade) + "k";
    return true;
  });
  EXPECT_EQ(hidden, 0) << "the hidden hit effects are destroyed";
}

TEST_F(ChainActTest, LightningLinesSubdivideTheirDisplacementAndHoldWhilePaused) {
  auto* line = engine::SceneObject::Create("line")->AddComponent<KXW::Utils::LightningChain>();
  struct Case {
    float displacement, detail;
    size_t points;
  };
  // The counts fit halving the displacement until it falls below detail, with each level doubling
  // the segments. From 15 the values are 7.5, 3.75, 1.875 and 0.9375: four levels, so 16 segments
  // and 17 points. The cut at 12 levels gives 4096 segments and 4097 points.
  for (const Case& c : {Case{0.5f, 1, 2}, Case{15, 1, 17}, Case{5, 1, 9}, Case{100, 0, 2}, Case{1e9f, 1, 4097}}) {
    line->displacement = c.displacement;
    line->detail = c.detail;
    line->Redraw();
    EXPECT_EQ(line->keyPoints.size(), c.points) << c.displacement << " " << c.detail;
  }
  EXPECT_TRUE(DLogged("[LightningChain] detail 0 of line is not above 0; the line joins its ends."));
  EXPECT_TRUE(DLogged("is cut at 12 levels"));

  Unit("a", {0, 0, 0});
  Unit("b", {6, 0, 0});
  Start("ActLightningChain", {S("asset_path", kLightning), S("start_actor", "a"), S("target_actor", "b"),
                              S("target_bone", "Bip01"), S("live_time", "1", "float")});
  Step();
  auto* act = TheAct<ActLightningChain>();
  ASSERT_TRUE(act && act->Chain());
  auto* chain = act->Chain();
  EXPECT_EQ(chain->GetSceneObject()->Name(), std::string(kLightning) + "k");
  Step();
  ASSERT_EQ(chain->keyPoints.size(), 9u) << "the act's 5 and 1";
  // Actor b stands at x 6 and its Bip01 two units above the root, which gives (6, 2, 0).
  EXPECT_EQ(chain->keyPoints.back(), (Vector3{6, 2, 0}));
  auto* renderer = chain->lineRenderer.Get();
  ASSERT_TRUE(renderer);
  EXPECT_EQ(renderer->PositionCount(), 9);
  engine::Time::SetTimeScale(0);
  const auto shape = chain->keyPoints;
  player.Step(0.1);
  EXPECT_EQ(chain->keyPoints, shape) << "paused: the last shape";
  // The time scale is global; left at 0, the steps below would add no time and the act would not
  // end.
  engine::Time::SetTimeScale(1);
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_FALSE(Running());

  // The scene component points its lines at two objects or two positions.
  auto* skill = engine::SceneObject::Create("skill")->AddComponent<V7::SkillLightningChain>();
  skill->lightningChainList.emplace_back(line);
  SceneObject* from = engine::SceneObject::Create("from");
  SceneObject* to = engine::SceneObject::Create("to");
  // Two objects are stored as their transforms, two positions as plain points.
  skill->SetStartEndPoint(from, to);
  EXPECT_EQ(line->start.Get(), from->GetTransform());
  EXPECT_EQ(line->target.Get(), to->GetTransform());
  skill->SetStartEndPos({1, 0, 0}, {2, 0, 0});
  EXPECT_EQ(line->targetPosition, (Vector3{2, 0, 0}));
}

TEST_F(ChainActTest, RotationActsTurnAndTurnBack) {
  auto hero = Unit("hero", {0, 0, 0});
  Unit("above", {0, 5, 0});
  Unit("east", {5, 0, 0});
  // A target straight above with "lock_y": no turn; finished at the first update.
  Start("ActRotation", {S("actor", "hero"), S("target_actor", "above")});
  Step();
  // The direction to "above" is (0, 5, 0), and with the height left out nothing remains to turn
  // towards, so no controller is made.
  EXPECT_TRUE(LocationMgr::Controllers().empty());
  Step();
  Step();
  Step();
  EXPECT_FALSE(Running());
  // "LookTarget" without a target actor finishes at start.
  Start("ActRotation", {S("actor", "hero")});
  Step();
  Step();
  Step();
  EXPECT_FALSE(Running());

  // Turn to the east in 0.5 s, hold until 1 s, turn back in 0.5 s, finish when back.
  Start("ActRotation", {S("actor", "hero"), S("target_actor", "east"), S("duration", "0.5", "float"),
                        S("restore_rotation", "true", "bool"), S("restore_time", "1", "float"),
                        S("restore_duration", "0.5", "float")});
  engine::Transform* t = hero->ActorTransform();
  std::vector<int> yaw;
  int frames = 0;
  while (Running() && frames++ < 30) {
    Step();
    // LocationMgr holds the turning controllers and is updated by hand here, before the yaw is
    // read.
    LocationMgr::Update();
    // Rounding first and taking the remainder afterwards makes 359.9999 read as 0 rather than 359.
    yaw.push_back(static_cast<int>(std::lround(t->EulerAngles().y)) % 360);
  }
  // Made and turning at once; held to 1 s; back in two steps; then the act's and the set's ends.
  EXPECT_EQ(yaw, (std::vector<int>{45, 90, 90, 90, 45, 0, 0, 0, 0, 0}));
}

}  // namespace
