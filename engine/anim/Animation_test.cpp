/*
 * Exercises the clip component and the animator without controller data: state switching, call
 * records, scene descriptions and Lua access. Each test creates objects in a scene loaded by the
 * fixture, drives the components by name and compares the resulting states and histories. No frame
 * is stepped, so a state's time differs from its default only where a test sets it.
 */
#include "engine/anim/Animation.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"

#include "engine/anim/Animator.h"
#include "engine/anim/CallRecord.h"
#include "engine/prefab/Prefab.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class AnimationTest : public testing::EngineTest {
 protected:
  // The test framework builds a new fixture for each test, so registration and loading run before
  // each body.
  AnimationTest() {
    RegisterAnimationTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
};

TEST_F(AnimationTest, ClipStatesPlayOneAtATimeAndRecordEveryCall) {
  auto* a = SceneObject::Create("fx")->AddComponent<Animation>();
  a->AddClip("idle");
  a->AddClip("hit_clip", "hit");
  EXPECT_EQ(a->ClipNames(), (std::vector<std::string>{"idle", "hit_clip"}));

  EXPECT_TRUE(a->Play("idle"));
  EXPECT_TRUE(a->IsPlaying("idle"));
  // The 0.4 outlasts both later Play calls, so only the final Stop() can bring it back to 0.
  a->GetState("idle")->time = 0.4f;
  EXPECT_TRUE(a->Play("hit"));
  EXPECT_FALSE(a->IsPlaying("idle"));
  EXPECT_TRUE(a->IsPlaying("hit"));
  // The clip name is refused because its state is called "hit"; the refusal leaves "hit" playing
  // but is still recorded.
  EXPECT_FALSE(a->Play("hit_clip"));  // states go by state name
  EXPECT_TRUE(a->IsPlaying("hit"));
  a->Stop("hit");
  EXPECT_FALSE(a->IsPlaying());
  a->Play("idle");
  a->Stop();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(a->GetState("idle")->time, 0.0f);  // stopping rewinds
  EXPECT_EQ(a->Calls(), (std::vector<std::string>{"Play:idle", "Play:hit", "Play:hit_clip", "Stop:hit", "Play:idle",
                                                  "Stop"}));
}

TEST_F(AnimationTest, ControllersRecordPlaysAndKnowTheirStates) {
  auto* an = SceneObject::Create("unit")->AddComponent<Animator>();
  an->Play("anything");
  EXPECT_EQ(an->CurrentState(), "anything");  // no controller data: every name is a state
  an->states = {"idle", "run"};
  an->Play("run", 0, 0.0f);
  // "fly" is not in the list, so layer 0 stays on "run", though the call is recorded.
  an->Play("fly");
  // Playing on layer 2 creates layers 0 to 2. Layer 1 then exists with nothing played and layer 7
  // does not exist; both answer with an empty name.
  an->Play("idle", 2);
  EXPECT_EQ(an->CurrentState(0), "run");
  EXPECT_EQ(an->CurrentState(2), "idle");
  EXPECT_EQ(an->CurrentState(1), "");
  EXPECT_EQ(an->CurrentState(7), "");
  ASSERT_EQ(an->Calls().size(), 4u);
  EXPECT_EQ(an->Calls()[1], (Animator::PlayCall{"run", 0, 0.0f}));
  EXPECT_EQ(an->Calls()[2].state, "fly");
  EXPECT_EQ(an->Calls()[2].normalizedTime, Animator::kNoTime);
}

TEST_F(AnimationTest, RecordsKeepTheRecentCallsOnly) {
  auto* clips = SceneObject::Create("unit")->AddComponent<Animation>();
  auto* an = clips->GetSceneObject()->AddComponent<Animator>();
  // Three times the limit makes sure that old calls have to be dropped.
  const int plays = 3 * static_cast<int>(anim::kRecordedCalls);
  for (int i = 0; i < plays; ++i) {
    // No clip was added, so each of these plays fails and yet counts as a record.
    clips->Play("c" + std::to_string(i));
    an->Play("s" + std::to_string(i));
  }
  EXPECT_LE(clips->Calls().size(), anim::kRecordedCalls);
  EXPECT_GE(clips->Calls().size(), anim::kRecordedCalls / 2);
  EXPECT_EQ(clips->Calls().back(), "Play:c" + std::to_string(plays - 1));
  // What remains must be an unbroken run of the newest calls: if 70 of 300 were left, the first
  // would be "c230".
  EXPECT_EQ(clips->Calls().front(), "Play:c" + std::to_string(plays - clips->Calls().size()));
  EXPECT_LE(an->Calls().size(), anim::kRecordedCalls);
  EXPECT_EQ(an->Calls().back().state, "s" + std::to_string(plays - 1));
  // The current state is held apart from the trimmed record.
  EXPECT_EQ(an->CurrentState(), "s" + std::to_string(plays - 1));
}

TEST_F(AnimationTest, DescriptionsCarryClipsAndStates) {
  auto d = prefab::SceneDescription::Parse(R"({"objects": [{"name": "A", "components": [
      {"type": "engine.Animation", "enabled": false, "fields": {"clips": ["open", "close"]}},
      {"type": "engine.Animator", "fields": {"states": ["idle"]}}]}]})");
  SceneObject* o = prefab::Builder::Build(d).front();
  auto* a = o->GetComponent<Animation>();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->Enabled());
  EXPECT_EQ(a->ClipNames(), (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(o->GetComponent<Animator>()->states, (std::vector<std::string>{"idle"}));
  // Describing the built object again must give the same clip list, which checks the getter as
  // well as the setter.
  auto back = prefab::Describe({o});
  EXPECT_EQ(back.objects[0].components[0].fields["clips"], nlohmann::ordered_json::parse(R"(["open","close"])"));
}

TEST_F(AnimationTest, ScriptsPlayClipsAndStates) {
  lua::LuaEnv env;
  auto* o = SceneObject::Create("unit");
  o->AddComponent<Animation>()->AddClip("wave");
  o->AddComponent<Animator>();
  // The script reads both the method taking a name and the isPlaying property, which takes none.
  auto r = env.DoString(R"(
    local o = engine.SceneObject.Find("unit")
    local a = o:GetComponent("engine.Animation")
    local an = o:GetComponent("engine.Animator")
    local played = a:Play("wave")
    an:Play("attack", 1)
    return played, a:IsPlaying("wave"), a.isPlaying, an:CurrentState(1)
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], lua::LuaValue(true));
  EXPECT_EQ(r[1], lua::LuaValue(true));
  EXPECT_EQ(r[2], lua::LuaValue(true));
  EXPECT_EQ(r[3], lua::LuaValue("attack"));
}

}  // namespace
}  // namespace engine
