/*
 * Tests the acts that place effects in the scene: plain effects, area effects and projectiles.
 * Each test in the fixture starts acts with a few properties, steps time in fixed amounts and
 * checks records, visible objects or log lines. Step() also updates the acts, while player.Step
 * moves engine time alone, which is how the tests reach delayed destroys after an act has ended.
 * Objects are held by Ref, which turns false once they are destroyed.
 */
#include <gtest/gtest.h>

#include "act/acts/ActAreaEffect.h"
#include "act/acts/ActEffect.h"
#include "act/acts/ActTrackEffect.h"
#include "act/acts/EffectTesting.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Vector3;
using KXW::Act::ActAreaEffect;
using KXW::Act::ActEffect;
using KXW::Act::ActMgr;
using KXW::Act::ActorMgr;
using KXW::Act::ActTrackEffect;
using namespace KXW::Act::testing;

TEST_F(EffectActTest, ASequenceSpawnsEvenlyAndFinishesAfterTheLastEffectsTime) {
  // Three spawns over 1 s are 0.5 s apart, which is two steps of 0.25 s, so each count appears
  // twice in the list.
  Start("ActEffect", {S("asset", kPlain), S("time", "0.5", "float"), S("sequence_count", "3", "int"),
                      S("sequence_time", "1", "float")});
  std::vector<size_t> records;
  int frames = 0;
  Step();  // made (live time 0.25): the first spawn at once
  while (Running() && frames++ < 20) {
    const auto* act = TheAct<ActEffect>();
    // The set outlives its act by a step, so the act may already be null while Running is still
    // true; that is the 0 at the end.
    records.push_back(act ? act->Records().size() : 0);
    Step();
  }
  // Spawns at 0, 0.5 and 1 s after the first; the third lives 0.5 s; then the act's end (no act) and the set's.
  EXPECT_EQ(records, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 0}));
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 0);

  // Counts of 0 and below still give one spawn, and further steps add none.
  for (const char* count : {"0", "-3"}) {
    Start("ActEffect", {S("asset", kPlain), S("sequence_count", count, "int")});
    Step();
    ASSERT_TRUE(TheAct<ActEffect>());
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(TheAct<ActEffect>()->Records().size(), 1u) << count;
    ActMgr::DestroyAllActSet();
  }
  Start("ActEffect", {S("asset", kPlain), S("sequence_count", "5000", "int"), S("sequence_time", "1", "float")}, true);
  Step();
  EXPECT_TRUE(DLogged("[ActEffect] sequence_count 5000 is above 1000; 1000 are spawned."));
  ActMgr::CancelActSet("k");
}

TEST_F(EffectActTest, OffsetsDrawFromTheEarlierDrawAndScaleWithTheActorAtEverySpawn) {
  Start("ActEffect", {S("asset", kPlain), S("offset_pos", "1,0,0", "vector3"), S("is_random_offset_pos", "true", "bool"),
                      S("sequence_count", "2", "int"), S("sequence_time", "0.25", "float"), S("time", "5", "float")});
  Step();
  Step();
  Step();
  const auto* act = TheAct<ActEffect>();
  ASSERT_TRUE(act);
  ASSERT_EQ(act->Records().size(), 2u);
  const float x1 = act->Records()[0].effectObject.Get()->GetTransform()->LocalPosition().x;
  const float x2 = act->Records()[1].effectObject.Get()->GetTransform()->LocalPosition().x;
  EXPECT_LE(std::abs(x1), 1.0f);
  // The second draw starts from the first result, not from the property: if the first gives 0.4,
  // the second lies within 0.4 of zero.
  EXPECT_LE(std::abs(x2), std::abs(x1));
  ActMgr::DestroyAllActSet();

  auto hero = ActorMgr::CreateActor("hero", kUnitModel, false);
  ASSERT_TRUE(hero->IsLoaded());
  hero->ActorTransform()->SetLocalScale({2, 2, 2});
  hero->SetPosition({5, 0, 0});
  Start("ActEffect", {S("asset", kPlain), S("target_actor", "hero"), S("offset_pos", "0,1,0", "vector3"),
                      S("sequence_count", "2", "int"), S("sequence_time", "0.25", "float"), S("time", "5", "float")});
  Step();
  Step();
  Step();
  act = TheAct<ActEffect>();
  ASSERT_EQ(act->Records().size(), 2u);
  EXPECT_FLOAT_EQ(act->Records()[0].effectObject.Get()->GetTransform()->Position().y, 2);
  // The scaled offset is kept and scaled again at the next spawn: 1 times 2 is 2, then 2 times 2
  // is 4.
  EXPECT_FLOAT_EQ(act->Records()[1].effectObject.Get()->GetTransform()->Position().y, 4) << "multiplied again";
  EXPECT_EQ(act->Records()[0].effectObject.Get()->Name(), std::string(kPlain) + "k");
  ActMgr::DestroyAllActSet();

  // Attached: a one-degree roll at the spawn, zero from the first step on.
  Start("ActEffect", {S("asset", kPlain), S("target_actor", "hero"), S("is_attach", "true", "bool"),
                      S("bone", "Bip01"), S("time", "5", "float")});
  Step();
  act = TheAct<ActEffect>();
  engine::Transform* t = act->Records()[0].effectObject.Get()->GetTransform();
  EXPECT_EQ(t->Parent()->GetSceneObject()->Name(), "Bip01");
  EXPECT_NEAR(t->LocalEulerAngles().z, 1, 1e-3);
  Step();
  EXPECT_NEAR(t->LocalEulerAngles().z, 0, 1e-3);
  ActMgr::DestroyAllActSet();

  // An actor that is not loaded abandons the spawn; the act finishes with nothing shown.
  hero->Unload();
  Start("ActEffect", {S("asset", kPlain), S("target_actor", "hero")});
  Step();
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 0);
  Step();
  Step();
  Step();
  EXPECT_FALSE(Running());
}

TEST_F(EffectActTest, ACancelBeforeTheDelayedSpawnsEndsEverythingAtOnce) {
  Start("ActEffect", {S("asset", kPlain), S("sequence_count", "3", "int"), S("sequence_time", "2", "float"),
                      S("time", "9", "float")},
        true);
  Step();
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 1);
  // The other two spawns would be due 1 s and 2 s after the first. The twelve steps further down
  // cover 3 s, so both times pass.
  ActMgr::CancelActSet("k");
  player.Step(0);
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 0);
  for (int i = 0; i < 12; ++i) Step();
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 0) << "no spawn after the end";
}

TEST_F(EffectActTest, EndStatesPlayOnTheLayerTheControllerHasAndTheEffectGoesAfterFiveSeconds) {
  struct Case {
    const char* asset;
    int layer;  // -1: none plays
  };
  // kThree has no layer on which an end state plays, yet the later checks are the same for it: the
  // fade-away object goes at once and the effect stays for 5 s.
  for (const Case& c : {Case{kOne, 0}, Case{kTwo, 1}, Case{kThree, -1}}) {
    SCOPED_TRACE(c.asset);
    Start("ActEffect", {S("asset", c.asset), S("has_end_ani", "true", "bool"), S("time", "0.25", "float"),
                        S("fade_away", kFade)});
    Step();
    auto* act = TheAct<ActEffect>();
    ASSERT_TRUE(act);
    Ref<SceneObject> effect = act->Records()[0].effectObject;
    Ref<SceneObject> fade = act->Records()[0].fadeAwayObject;
    ASSERT_TRUE(effect && fade);
    EXPECT_EQ(fade.Get()->Name(), std::string(kFade) + "k0");
    auto* animator = effect.Get()->GetComponent<engine::Animator>();
    animator->ClearCalls();
    Step();
    const bool played = !animator->Calls().empty() && animator->Calls().back().state == "End";
    EXPECT_EQ(played, c.layer >= 0);
    if (played) {
      EXPECT_EQ(animator->Calls().back().layer, c.layer);
    }
    player.Step(0);
    EXPECT_FALSE(fade) << "the fade-away object goes at once with an end state";
    // Nineteen steps of 0.25 s are 4.75 s, just short of 5; the 0.3 s after them makes 5.05 s.
    for (int i = 0; i < 19; ++i) player.Step(0.25f);
    EXPECT_TRUE(effect);
    player.Step(0.3f);
    player.Step(0);
    EXPECT_FALSE(effect) << "gone after 5 s";
    ActMgr::DestroyAllActSet();
  }

  // Without an end state the fade-away object stands where the effect was, for 5 s.
  Start("ActEffect", {S("asset", kPlain), S("time", "0.25", "float"), S("fade_away", kFade),
                      S("target_pos", "3,0,0", "vector3")});
  Step();
  Ref<SceneObject> fade = TheAct<ActEffect>()->Records()[0].fadeAwayObject;
  Step();
  ASSERT_TRUE(fade);
  EXPECT_TRUE(fade.Get()->ActiveSelf());
  EXPECT_FLOAT_EQ(fade.Get()->GetTransform()->Position().x, 3);
  for (int i = 0; i < 22; ++i) player.Step(0.25f);
  EXPECT_FALSE(fade);
}

TEST_F(EffectActTest, AreaEffectsOnBonesAndTheirEndEffects) {
  auto hero = ActorMgr::CreateActor("hero", kUnitModel, false);
  // "bind_bone" plays only on an existing, inactive bone.
  Start("ActAreaEffect", {S("asset", kPlain), S("target_actor", "hero"), S("bone", "bone_on"), S("bind_bone", "true", "bool")});
  Step();
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 0);
  Step();
  Step();
  EXPECT_FALSE(Running());
  Start("ActAreaEffect", {S("asset", kPlain), S("target_actor", "hero"), S("bone", "bone_off"), S("bind_bone", "true", "bool"),
                          S("end_effect", kFade), S("time", "0.5", "float")});
  Step();
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 1);
  const auto* act = TheAct<ActAreaEffect>();
  // Wrapped in a Ref so that the test can see the object go; a raw pointer would dangle after the
  // destroy.
  Ref<SceneObject> end(act->EndEffectObject());
  ASSERT_TRUE(end);
  EXPECT_FALSE(end.Get()->ActiveSelf());
  for (int i = 0; i < 4; ++i) Step();
  // Both objects carry the same name and only visible ones are counted: earlier the 1 was the
  // effect, now it is the end effect.
  EXPECT_EQ(Shown(std::string(kPlain) + "k"), 1) << "the end effect, named like the effect";
  ASSERT_TRUE(end);
  EXPECT_TRUE(end.Get()->ActiveSelf());
  for (int i = 0; i < 22; ++i) player.Step(0.25f);
  EXPECT_FALSE(end);

  // No end effect: logged, and the effect plays.
  Start("ActAreaEffect", {S("asset", kPlain), S("is_abs_pos", "true", "bool"), S("center_pos", "1,2,3", "vector3")});
  Step();
  EXPECT_TRUE(DLogged("加载结束光效资源  失败"));
  act = TheAct<ActAreaEffect>();
  ASSERT_TRUE(act && act->EffectObject());
  EXPECT_FLOAT_EQ(act->EffectObject()->GetTransform()->Position().z, 3);
}

// Runs without the fixture, since ParseTimeRange is static and needs neither a scene nor an act.
TEST(ActTrackEffectTest, FlightTimeTexts) {
  struct Case {
    const char* text;
    float min, max;
  };
  // "1.5~0.5" has its maximum raised to 1.5. In "x-2" the first part is not a number and reads as
  // 0, while the second is still used.
  for (const Case& c : {Case{"0.5~1.5", 0.5f, 1.5f}, Case{"1.5~0.5", 1.5f, 1.5f}, Case{"1.23", 1.23f, 1.23f},
                        Case{"0.00", 0, 0}, Case{"x-2", 0, 2}, Case{"", 0, 0}}) {
    const auto [min, max] = ActTrackEffect::ParseTimeRange(c.text);
    EXPECT_FLOAT_EQ(min, c.min) << c.text;
    EXPECT_FLOAT_EQ(max, c.max) << c.text;
  }
}

TEST_F(EffectActTest, ProjectilesFlyTheirTrackAndShowTheirEffects) {
  auto straight = std::make_shared<TrackInfo>();
  straight->SetName("StraightLine");
  // The track must be registered before the start, because the act looks it up in its constructor,
  // here under the default name "StraightLine".
  KXW::TrackMgr::Register(straight);
  // A float "time" of 1.234 is the text 1.23.
  Start("ActTrackEffect", {S("asset", kPlain), S("time", "1.234", "float"), S("target_pos", "10,0,0", "vector3"),
                           S("source_effect", kFade), S("source_effect_probability", "1", "float"),
                           S("target_effect", kOne), S("target_effect_probability", "1", "float"),
                           S("target_effect_lifetime", "2", "float")});
  Step();
  auto* act = TheAct<ActTrackEffect>();
  ASSERT_TRUE(act);
  EXPECT_FLOAT_EQ(act->MinTime(), 1.23f);
  EXPECT_FLOAT_EQ(act->MaxTime(), 1.23f);
  ASSERT_EQ(act->Records().size(), 1u);
  const auto& r = act->Records()[0];
  ASSERT_TRUE(r.sourceEffect && r.targetEffect);
  EXPECT_TRUE(r.sourceEffect.Get()->ActiveSelf());
  EXPECT_FALSE(r.targetEffect.Get()->ActiveSelf());
  // The target effect is placed at the track's end when it is made, long before it is shown.
  EXPECT_FLOAT_EQ(r.targetEffect.Get()->GetTransform()->Position().x, 10);
  Ref<SceneObject> flying = r.effect;
  // This is half of 1.23 s, so the progress is 0.5 and x is halfway from 0 to 10. The second half
  // brings the live time up to the flight time, which counts as arrived.
  player.Step(0.615f);
  ActMgr::Update();
  EXPECT_NEAR(flying.Get()->GetTransform()->Position().x, 5, 1e-3) << "the eased midpoint at half the flight";
  EXPECT_GT(flying.Get()->GetTransform()->Forward().x, 0.99f) << "facing along the way";
  player.Step(0.615f);
  ActMgr::Update();
  EXPECT_FALSE(flying.Get()->ActiveSelf()) << "hidden on arrival";
  EXPECT_TRUE(r.targetEffect.Get()->ActiveSelf());
  int frames = 0;
  while (Running() && frames++ < 40) Step();
  // The 2 s lifetime takes eight steps of 0.25 s; the other two are for the ends. frames counts
  // only steps made, since && skips the increment once Running is false.
  EXPECT_EQ(frames, 10) << "2 s of target effect, then the record's, the act's and the set's ends";
  player.Step(0);
  EXPECT_FALSE(flying);

  // Probability 0 shows no source effect; a missing "time" abandons every projectile.
  Start("ActTrackEffect", {S("asset", kPlain), S("time", "1", "float"), S("source_effect", kFade)});
  Step();
  EXPECT_FALSE(TheAct<ActTrackEffect>()->Records()[0].sourceEffect);
  ActMgr::DestroyAllActSet();
  Start("ActTrackEffect", {S("asset", kPlain)});
  Step();
  // The abandoned spawn still leaves a record, so index 0 exists and is empty.
  EXPECT_TRUE(TheAct<ActTrackEffect>()->Records()[0].IsEmpty());
  player.Step(0);
  // The spawn gives up before the object gets its name with the cookie, so the bare asset path is
  // counted.
  EXPECT_EQ(Shown(std::string(kPlain)), 0);
  ActMgr::DestroyAllActSet();

  // A projectile that does not move keeps its rotation.
  Start("ActTrackEffect", {S("asset", kPlain), S("time", "1", "float"), S("start_pos", "0,0,5", "vector3"),
                           S("target_pos", "0,0,5", "vector3")});
  Step();
  engine::Transform* t = TheAct<ActTrackEffect>()->Records()[0].effect.Get()->GetTransform();
  // Start and target are the same point, so the next step has length zero. This angle, set by
  // hand, would be lost if the act turned the projectile anyway.
  t->SetRotation(engine::Quaternion::Euler(0, 90, 0));
  Step();
  EXPECT_NEAR(t->EulerAngles().y, 90, 1e-3);
  ActMgr::DestroyAllActSet();

  Start("ActTrackEffect", {S("asset", kPlain), S("time", "1", "float"), S("track_id", "nope")});
  Step();
  EXPECT_TRUE(DLogged("[ActTrackEffect] Track 'nope' not found"));
  Start("ActTrackEffect", {S("ref_asset", "ghost"), S("time", "1", "float")});
  Step();
  EXPECT_TRUE(DLogged("找不到引用光效 ghost "));
  Start("ActTrackEffect", {S("asset", kPlain), S("time", "1", "float"), S("start_actor_id", "nobody")});
  Step();
  // The name of the act set stands between the two parts of the message, so each part is looked
  // for separately.
  EXPECT_TRUE(DLogged("[ActTrackEffect] ActTrackEffect in '"));
  EXPECT_TRUE(DLogged("' Start actor not found, id: nobody"));
}

TEST_F(EffectActTest, AProjectilesEndStateCrossFadesOnceAndItsObjectsGoThreeSecondsLater) {
  auto straight = std::make_shared<TrackInfo>();
  straight->SetName("StraightLine");
  KXW::TrackMgr::Register(straight);
  Start("ActTrackEffect", {S("asset", kOne), S("time", "0.5", "float"), S("has_end_ani", "true", "bool"),
                           S("target_pos", "4,0,0", "vector3")});
  Step();
  Ref<SceneObject> flying = TheAct<ActTrackEffect>()->Records()[0].effect;
  auto* animator = flying.Get()->GetComponent<engine::Animator>();
  animator->ClearCalls();
  // The 0.5 s flight is over after two of these eight steps. The other six take 1.5 s, less than
  // the 3 s delay, so the object must still be there when the act has ended.
  for (int i = 0; i < 8; ++i) Step();
  EXPECT_FALSE(Running());
  int ends = 0;
  // Counts over all calls, because looking at the last one alone could not tell one cross-fade
  // from two.
  for (const auto& call : animator->Calls()) ends += call.state == "End";
  EXPECT_EQ(ends, 1) << "one cross-fade, through later steps and the act's end";
  EXPECT_TRUE(flying);
  // Twelve more steps add another 3 s, and the zero-length step lets the destroy take effect
  // without moving time on.
  for (int i = 0; i < 12; ++i) player.Step(0.25f);
  player.Step(0);
  EXPECT_FALSE(flying);
}

}  // namespace
