/*
 * Steps a player frame by frame and checks what the animator reports: states and normalised times,
 * cross-fades, parameters and triggers, event order, the IK pass, hashes, bundle round trips and
 * Lua calls. The fixture builds a two-layer controller and a listener that logs the animator's
 * callbacks. The expected numbers come from that controller's lengths, speeds and event times, so
 * changing one of them shifts assertions in several tests. Normalised time moves on the player's
 * steps, while plays and parameter writes can be read back at once.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/assets/BundleFile.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using PT = AnimatorControllerParameterType;

// Builds a new controller per call, so the bundle test compares contents and not pointers. The
// base states cover the separate timing cases: one that ends, one that loops, one at double speed
// and one without length.
std::shared_ptr<AnimatorController> HeroController() {
  AnimatorLayer base{"Base", 1.0f, false, {}};
  base.states.push_back({"idle", "idle_clip", 2.0f, false, 1.0f, {}});
  base.states.push_back({"walk", "walk_clip", 1.0f, true, 1.0f,
                         {{0.25f, "OnStep", "left"}, {0.75f, "OnStep", "right"}}});
  // Event times are seconds into the clip, not normalised: 0.5 in a 0.5 s clip is its very end. At
  // state speed 2 the state gets there after 0.25 s.
  base.states.push_back({"hit", "hit_clip", 0.5f, false, 2.0f, {{0.5f, "OnHit", "end"}}});
  base.states.push_back({"blink", "blink_clip", 0.0f, false, 1.0f, {}});
  // Weight 0 together with the IK flag lets the IK test show that a layer gets its pass whatever
  // its weight.
  AnimatorLayer upper{"Upper", 0.0f, true, {}};
  // Reuses idle_clip on purpose, so that the clip list contains a repeat.
  upper.states.push_back({"aim", "idle_clip", 1.0f, true, 1.0f, {}});
  return std::make_shared<AnimatorController>(
      "hero", std::vector<AnimatorLayer>{base, upper},
      std::vector<AnimatorControllerParameter>{{"Speed", PT::Float, 0.5f, 0, false},
                                               {"Level", PT::Int, 0.0f, 3, false},
                                               {"IsMove", PT::Bool, 0.0f, 0, true},
                                               {"Fire", PT::Trigger, 0.0f, 0, false}});
}

// Event methods reach this type through the registration table, which matches the exact type; a
// type derived from it would need its own registration. The IK callback arrives through the
// virtual base instead and needs none.
struct StepListener : Behaviour, AnimatorIKReceiver {
  std::vector<std::string> heard;
  std::vector<int> ikLayers;
  Animator* animator = nullptr;
  // The frame number shows which step fired the event, so two events in one step can be told from
  // events in successive steps.
  void OnStep(const std::string& foot) { heard.push_back("step " + foot + " @" + std::to_string(Time::FrameCount())); }
  void OnHit(const std::string& s) { heard.push_back("hit " + s); }
  // Writes through animator, which must therefore be set before the first step: Upper asks for the
  // IK pass from the start.
  void OnAnimatorIK(int layer) override {
    ikLayers.push_back(layer);
    animator->SetIKPosition(AvatarIKGoal::RightHand, {1, 2, 3});
    animator->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
    animator->SetIKRotationWeight(AvatarIKGoal::LeftFoot, 0.5f);
    animator->SetLookAtPosition({0, 1, 5});
    animator->SetLookAtWeight(0.5f);
  }
};

class AnimatorTest : public testing::EngineTest {
 protected:
  AnimatorTest() {
    // A scene is loaded before the object is created.
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    // Registered before any frame runs, since an event is dispatched by looking its method name up
    // in this table.
    AnimationEventReceivers::Register("OnStep", &StepListener::OnStep);
    AnimationEventReceivers::Register("OnHit", &StepListener::OnHit);
    object = SceneObject::Create("hero");
    animator = object->AddComponent<Animator>();
    // Puts both layers in their first states at time 0, which the tests take as their starting
    // point.
    animator->SetController(HeroController());
    listener = object->AddComponent<StepListener>();
    listener->animator = animator;
  }
  float Time0() const { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; }
  SceneObject* object;
  Animator* animator;
  StepListener* listener;
};

// Follows one rule through its cases: time grows by delta × animator speed × state speed ÷ length.
// Finished, looping, paused, zero-length and disabled states each bend it differently.
TEST_F(AnimatorTest, NormalisedTimeAdvancesOnScaledTimeBySpeedOverLength) {
  EXPECT_EQ(animator->CurrentState(0), "idle");  // each layer starts in its first state
  EXPECT_EQ(animator->CurrentState(1), "aim");
  player.StepFrames(3, 0.5);
  EXPECT_FLOAT_EQ(Time0(), 0.75f);  // 1.5 s of a 2 s clip
  player.StepFrames(3, 0.5);
  EXPECT_FLOAT_EQ(Time0(), 1.0f);  // non-looping: finished, stays at 1
  // The six frames add up to 3 s, and aim lasts 1 s, so the whole part counts the finished loops.
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).normalizedTime, 3.0f);  // looping: past 1

  animator->Play("hit", 0, 0.0f);
  animator->speed = 0.5f;
  player.Step(0.1);  // 0.1 × 0.5 × state speed 2 ÷ 0.5 s
  EXPECT_NEAR(Time0(), 0.2f, 1e-5f);
  // A time scale of 0 makes the scaled delta 0, so five more frames add nothing.
  Time::SetTimeScale(0.0f);
  player.StepFrames(5, 0.1);
  EXPECT_NEAR(Time0(), 0.2f, 1e-5f);
  Time::SetTimeScale(1.0f);

  animator->Play("blink");  // a state without length finishes at once
  player.Step(0.1);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "blink");
  EXPECT_EQ(Time0(), 1.0f);

  animator->Play("walk", 0, 0.5f);
  EXPECT_EQ(Time0(), 0.5f);
  animator->Play("walk");  // already current: keeps its time
  EXPECT_EQ(Time0(), 0.5f);
  // The frame step passes over a disabled animator, so its time is held and not lost.
  animator->SetEnabled(false);
  player.Step(0.1);
  EXPECT_EQ(Time0(), 0.5f);

  const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("walk"));
  EXPECT_TRUE(info.loop);
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("walk"));
  // The full path hash covers the layer name and a dot too, so equal state names on two layers
  // differ here.
  EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base.walk"));
  // A layer index out of range gives an empty info, which IsName matches to nothing.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(7).name, "");
}

TEST_F(AnimatorTest, ACrossFadeRunsItsTargetUntilItEnds) {
  // The fade lasts 0.25 × 2 s = 0.5 s, measured on the state being left. The target enters at 0.1
  // and runs during the fade.
  animator->CrossFade("walk", 0.25f, 0, 0.1f);  // a quarter of idle's 2 s
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_EQ(animator->CurrentState(0), "idle");
  EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).name, "walk");
  EXPECT_FLOAT_EQ(animator->GetNextAnimatorStateInfo(0).normalizedTime, 0.1f);
  player.Step(0.25);
  EXPECT_TRUE(animator->IsInTransition(0));
  // 0.1 + 0.25 s of a 1 s clip.
  EXPECT_FLOAT_EQ(animator->GetNextAnimatorStateInfo(0).normalizedTime, 0.35f);
  player.Step(0.25);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_EQ(animator->CurrentState(0), "walk");
  // The target keeps the time it gained while fading, 0.1 + 0.5, and does not restart when it
  // becomes current.
  EXPECT_FLOAT_EQ(Time0(), 0.6f);
  EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).name, "");

  animator->CrossFade("idle", 0.5f);
  animator->Play("hit");  // a play ends the fade
  EXPECT_FALSE(animator->IsInTransition(0));
  animator->CrossFade("walk", 0.0f, 0, 0.5f);  // no duration: at once
  EXPECT_EQ(animator->CurrentState(0), "walk");
  EXPECT_EQ(Time0(), 0.5f);
  animator->CrossFade("nowhere", 0.5f);
  EXPECT_FALSE(animator->IsInTransition(0));
  // An unknown state is still recorded, with the layer as passed (-1, not resolved to 0) and the
  // default offset 0 as its time.
  EXPECT_EQ(animator->Calls().back(), (Animator::PlayCall{"nowhere", -1, 0.0f}));
}

// Names and hashes reach the same stored value, so each is written one way and read the other.
TEST_F(AnimatorTest, ParametersByNameOrHashAndTriggersLastOneStep) {
  EXPECT_EQ(animator->GetFloat("Speed"), 0.5f);  // defaults
  EXPECT_EQ(animator->GetInteger("Level"), 3);
  EXPECT_TRUE(animator->GetBool("IsMove"));
  animator->SetFloat(Animator::StringToHash("Speed"), 2.0f);
  EXPECT_EQ(animator->GetFloat("Speed"), 2.0f);
  animator->SetInteger("Level", 7);
  EXPECT_EQ(animator->GetInteger(Animator::StringToHash("Level")), 7);
  EXPECT_EQ(animator->ParameterCount(), 4);
  EXPECT_EQ(animator->Parameters()[3].name, "Fire");
  EXPECT_TRUE(animator->HasParameter("IsMove"));
  EXPECT_FALSE(animator->HasParameter("Nope"));

  // A trigger reads as a bool: set until the end of the next animator step.
  animator->SetTrigger("Fire");
  EXPECT_TRUE(animator->GetBool("Fire"));
  // Disabling shows that a trigger's life is counted in animator steps, not in frames.
  animator->SetEnabled(false);
  player.Step(0.1);  // no step for a disabled animator
  EXPECT_TRUE(animator->GetBool("Fire"));
  animator->SetEnabled(true);
  player.Step(0.1);
  EXPECT_FALSE(animator->GetBool("Fire"));
  animator->SetTrigger(Animator::StringToHash("Fire"));
  animator->ResetTrigger("Fire");
  EXPECT_FALSE(animator->GetBool("Fire"));
  EXPECT_EQ(animator->CurrentState(0), "idle");  // parameters change no state

  // Unknown names (and type mismatches) are logged once per name.
  animator->SetFloat("Nope", 1);
  animator->SetFloat("Nope", 2);
  EXPECT_EQ(animator->GetFloat("Nope"), 0.0f);
  EXPECT_EQ(animator->GetFloat("Level"), 0.0f);
  // Five calls above miss, counting HasParameter, yet only two names are logged: HasParameter asks
  // without warning, and repeats of Nope stay silent.
  EXPECT_EQ(CountLogged(LogType::Warning), 2u);  // Nope, and Level as a float
  EXPECT_TRUE(WasLogged(LogType::Warning, "no float parameter Nope"));
}

// An event fires when a step's time span crosses it, whatever the step's size, so the tests vary
// the step to cross none, one or several.
TEST_F(AnimatorTest, EventsFireOncePerPassInOrderAndAgainAfterEachLoop) {
  animator->Play("walk", 0, 0.0f);
  player.Step(0.2);
  EXPECT_TRUE(listener->heard.empty());
  player.Step(0.1);  // passes 0.25
  ASSERT_EQ(listener->heard.size(), 1u);
  EXPECT_EQ(listener->heard[0], "step left @2");
  player.Step(0.5);  // passes 0.75
  player.Step(0.5);  // loops and passes 1.25
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"step left @2", "step right @3", "step left @4"}));
  listener->heard.clear();
  // Time goes from 1.3 to 2.3, crossing 1.75 before 2.25, hence right before left in the same
  // frame.
  player.Step(1.0);  // one whole pass in one step: both, in order
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"step right @5", "step left @5"}));
  listener->heard.clear();
  // From 2.3 to 4.3 the crossings are 2.75, 3.25, 3.75 and 4.25.
  player.Step(2.0);  // two passes
  EXPECT_EQ(listener->heard.size(), 4u);

  listener->heard.clear();
  animator->Play("hit", 0, 0.0f);  // its event lies at the clip's end
  // hit gains 4 per second: 0.8 after the first frame, then it stops at 1 in the second. The event
  // at the end must fire on arrival and not again in the third.
  player.StepFrames(3, 0.2);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"hit end"}));
  player.StepFrames(3, 0.2);
  EXPECT_EQ(listener->heard.size(), 1u);  // a finished state fires no more
}

TEST_F(AnimatorTest, TheIKPassCallsReceiversForLayersThatAskAndGoalsReadBack) {
  player.Step(0.1);
  // Only layer 1 has the IK flag, and the receiver gets the layer's index.
  EXPECT_EQ(listener->ikLayers, std::vector<int>{1});
  EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), Vector3(1, 2, 3));
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 1.0f);
  EXPECT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::LeftFoot), 0.5f);
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
  EXPECT_EQ(animator->GetLookAtPosition(), Vector3(0, 1, 5));
  EXPECT_EQ(animator->GetLookAtWeights()[0], 0.5f);
  // The listener passed just the overall weight, so the head weight at index 2 has its default of
  // 1.
  EXPECT_EQ(animator->GetLookAtWeights()[2], 1.0f);
  animator->SetIKRotation(AvatarIKGoal::LeftHand, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(animator->GetIKRotation(AvatarIKGoal::LeftHand), Quaternion::Euler(0, 90, 0));
  listener->SetEnabled(false);
  player.Step(0.1);
  // A disabled receiver is skipped; the count stays at the one call from the first frame.
  EXPECT_EQ(listener->ikLayers.size(), 1u);
}

TEST_F(AnimatorTest, LayersClipNamesAndHashes) {
  EXPECT_EQ(animator->LayerCount(), 2);
  EXPECT_EQ(animator->GetLayerName(1), "Upper");
  EXPECT_EQ(animator->GetLayerIndex("Upper"), 1);
  EXPECT_EQ(animator->GetLayerIndex("None"), -1);
  EXPECT_EQ(animator->GetLayerWeight(1), 0.0f);
  animator->SetLayerWeight(1, 0.75f);
  EXPECT_EQ(animator->GetLayerWeight(1), 0.75f);
  EXPECT_EQ(animator->GetAnimationClipNames(),
            (std::vector<std::string>{"idle_clip", "walk_clip", "hit_clip", "blink_clip", "idle_clip"}));
  EXPECT_TRUE(animator->HasState("walk"));
  // Without a layer argument only layer 0 is searched, and aim is on layer 1.
  EXPECT_FALSE(animator->HasState("aim"));
  EXPECT_TRUE(animator->HasState(1, "aim"));
  EXPECT_EQ(Animator::StringToHash(""), 0);
  // The value exceeds the largest int, so the signed hash is negative; scripts and stored hashes
  // must use the same signed form.
  EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int>(0xCBF43926u));  // the CRC-32 check value
  animator->Play(Animator::StringToHash("walk"));
  EXPECT_EQ(animator->CurrentState(0), "walk");
  animator->Play("aim", 5);
  EXPECT_TRUE(WasLogged(LogType::Warning, "no layer 5"));
}

TEST_F(AnimatorTest, ControllersRoundTripThroughBundles) {
  BundleWriter w;
  w.Add("Assets/Anim/Hero.controller", HeroController());
  w.Add("Assets/Anim/Short.controller", std::make_shared<AnimatorController>("", std::vector<std::string>{"Idle", "攻击"}));
  BundleFile f = BundleFile::Parse(w.ToBytes());
  // Stored with capitals and loaded in lower case, so the lookup must ignore case.
  auto hero = f.LoadAsset<AnimatorController>("assets/anim/hero.controller");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->Layers(), HeroController()->Layers());
  EXPECT_EQ(hero->Parameters(), HeroController()->Parameters());
  auto shortForm = f.LoadAsset<AnimatorController>("assets/anim/short.controller");
  ASSERT_NE(shortForm, nullptr);
  ASSERT_EQ(shortForm->Layers().size(), 1u);
  EXPECT_EQ(shortForm->States(), (std::vector<std::string>{"Idle", "攻击"}));
  const AnimatorState& s = shortForm->Layers()[0].states[1];
  // A controller built from bare names gets one layer whose states last 1 s, do not loop and use
  // their own name as the clip.
  EXPECT_EQ(s.length, 1.0f);
  EXPECT_FALSE(s.loop);
  EXPECT_EQ(s.clip, "攻击");
}

// Runs the same calls through the Lua binding, including a hash made in the script and a vector
// returned as three separate numbers.
TEST_F(AnimatorTest, ScriptsPlayCrossFadeAndReadStates) {
  lua::LuaEnv env;
  player.Step(0.5);
  auto r = env.DoString(R"(
    local a = engine.SceneObject.Find("hero"):GetComponent("engine.Animator")
    local before = a:GetCurrentAnimatorStateInfo(0).normalizedTime
    a:CrossFade("walk", 0.5, 0, 0)
    a:SetFloat("Speed", 4)
    a:SetBool(engine.Animator.StringToHash("IsMove"), false)
    a:SetIKPosition(engine.AvatarIKGoal.LeftHand, 1, 2, 3)
    local x, y, z = a:GetIKPosition(engine.AvatarIKGoal.LeftHand)
    return before, a:IsInTransition(0), a:GetNextAnimatorStateInfo(0).name, a:GetFloat("Speed"),
           a:GetBool("IsMove"), z, a.layerCount, #a:GetAnimationClipNames()
  )");
  ASSERT_EQ(r.size(), 8u);
  // 0.5 s of idle's 2 s. No frame runs inside the script, so the fade it starts is still in
  // progress when read.
  EXPECT_EQ(r[0], lua::LuaValue(0.25));
  EXPECT_EQ(r[1], lua::LuaValue(true));
  EXPECT_EQ(r[2], lua::LuaValue("walk"));
  EXPECT_EQ(r[3], lua::LuaValue(4.0));
  EXPECT_EQ(r[4], lua::LuaValue(false));
  EXPECT_EQ(r[5], lua::LuaValue(3.0));
  EXPECT_EQ(r[6], lua::LuaValue(2));
  EXPECT_EQ(r[7], lua::LuaValue(5));
}

}  // namespace
}  // namespace engine
