#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <unordered_set>

#include "core/audio/IWwise.h"
#include "core/common/DCapture.h"
#include "core/components/Bezier.h"
#include "core/components/Delay.h"
#include "core/components/DelayActivate.h"
#include "core/components/DelayDestory.h"
#include "core/components/DelayShow.h"
#include "core/components/FrameworkComponents.h"
#include "core/components/GlobalDef.h"
#include "core/components/LogicPos.h"
#include "core/components/Move.h"
#include "core/components/SceneObjectExtension.h"
#include "engine/anim/Animation.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace KXW {
namespace {

// The sound implementation behind the facade, noting every posted event.
class RecordingAudio : public IWwiseMgr {
 public:
  struct Post {
    std::string event;
    int object;
    uint32_t flags;
    bool mustPlay;
    bool withCallback;
  };
  std::vector<Post> posts;

 protected:
  template <class Args>
  void OnCall(const Args& args) {
    if constexpr (std::tuple_size_v<Args> == 7) {  // PlayEvent
      posts.push_back({std::get<0>(args), std::get<1>(args).InstanceID(), std::get<3>(args), std::get<4>(args),
                       static_cast<bool>(std::get<2>(args))});
    }
  }
#define KXW_RECORD(R, NAME, PARAMS, ARGS) \
  R Do##NAME PARAMS override {            \
    OnCall(std::make_tuple ARGS);         \
    return R();                           \
  }
  KXW_WWISE_OPERATIONS(KXW_RECORD)
#undef KXW_RECORD
};

}  // namespace
}  // namespace KXW

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Vector3;
using KXW::RecordingAudio;

// Counts how often its object became active.
class EnableCounter : public engine::Behaviour {
 public:
  int enables = 0;
  void OnEnable() override { ++enables; }
};

class ComponentsTest : public engine::testing::EngineTest {
 protected:
  ComponentsTest() {
    KXW::RegisterFrameworkComponents();
    engine::RegisterAnimationTypes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    KXW::IWwiseMgr::SetMgr(&audio);
  }
  ~ComponentsTest() override { KXW::IWwiseMgr::SetMgr(nullptr); }

  static SceneObject* Make(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name);
    if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
  // Steps frames of `dt` until the game time reaches `until`, calling probe after each.
  template <class F>
  void RunUntil(double until, double dt, F&& probe) {
    while (engine::Time::GameTimeAsDouble() + dt / 2 < until) {
      player.Step(dt);
      probe(engine::Time::GameTimeAsDouble());
    }
  }

  RecordingAudio audio;
  KXW::testing::DCapture log;
};

TEST_F(ComponentsTest, BezierCurvesPassThroughTheirEndsAndExtrapolate) {
  const Vector3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 1), p3(4, 0, 2);
  struct Case {
    float t;
    Vector3 linear, quadratic, cubic;
  };
  const Case cases[] = {
      {0, p0, p0, p0},
      {1, p1, p2, p3},
      {0.5f, {0.5f, 1, 0}, {1.25f, 1.5f, 0.25f}, {2, 1.5f, 0.625f}},
      {1.5f, {1.5f, 3, 0}, {5.25f, 1.5f, 2.25f}, {4.5f, -4.5f, 3.375f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(Bezier::BezierCurve(p0, p1, c.t), c.linear);
    EXPECT_EQ(Bezier::BezierCurve(p0, p1, p2, c.t), c.quadratic);
    EXPECT_EQ(Bezier::BezierCurve(p0, p1, p2, p3, c.t), c.cubic);
  }
}

TEST_F(ComponentsTest, LogicPositionsAddWrapCompareHashAndPrint) {
  EXPECT_EQ(LogicPos::left + LogicPos::up, LogicPos::left_up);
  EXPECT_EQ(LogicPos::right - LogicPos::right, LogicPos::zero);
  EXPECT_EQ(LogicPos::right_down - LogicPos::down, LogicPos::right);
  EXPECT_NE(LogicPos::up, LogicPos::down);
  EXPECT_EQ(LogicPos(INT32_MAX, INT32_MIN) + LogicPos::right_down, LogicPos(INT32_MIN, INT32_MAX));
  EXPECT_EQ(LogicPos(3, -2).ToString(), "(3,-2)");
  EXPECT_TRUE(LogicPos(3, -2).Equals(LogicPos(3, -2)));
  EXPECT_EQ(LogicPos(5, 3).GetHashCode(), 5 ^ 12);
  EXPECT_EQ(LogicPos(0, -1).GetHashCode(), -4);
  EXPECT_EQ(LogicPos(0, 0x40000000).GetHashCode(), 0);  // shifted out of 32 bits
  std::unordered_set<LogicPos> set{LogicPos::up, LogicPos(0, 1), LogicPos::down};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_STREQ(GlobalDef::UI_ROOT_NAME, "UIRoot");
  EXPECT_FLOAT_EQ(GlobalDef::COS_30 * GlobalDef::COS_30 + GlobalDef::SIN_30 * GlobalDef::SIN_30, 1.0f);
}

struct DelayScene {
  SceneObject* root;
  SceneObject* a;
  SceneObject* b;
  engine::Animation* animation;
  engine::Animator* animator;
  engine::Renderer* renderer;
};

DelayScene MakeDelayScene() {
  DelayScene s;
  s.root = SceneObject::Create("fx");
  s.a = SceneObject::Create("a");
  s.b = SceneObject::Create("b");
  s.a->GetTransform()->SetParent(s.root->GetTransform(), false);
  s.b->GetTransform()->SetParent(s.root->GetTransform(), false);
  s.animation = s.root->AddComponent<engine::Animation>();
  s.animation->AddClip("burst");
  s.animation->AddClip("fade");
  s.animator = s.root->AddComponent<engine::Animator>();
  s.renderer = s.root->AddComponent<engine::Renderer>();
  return s;
}

TEST_F(ComponentsTest, DelayHidesOnEnableAndRestartsEverythingAfterTheDelay) {
  DelayScene s = MakeDelayScene();
  auto* counter = s.a->AddComponent<EnableCounter>();
  auto* d = s.root->AddComponent<Delay>();
  EXPECT_FALSE(s.a->ActiveSelf());
  EXPECT_FALSE(s.b->ActiveSelf());
  EXPECT_FALSE(s.animation->Enabled());
  EXPECT_FALSE(s.animator->Enabled());
  EXPECT_FALSE(s.renderer->Enabled());

  s.animation->GetState("fade")->time = 0.7f;
  player.StepFrames(3, 0.3);  // 0.9 s
  EXPECT_FALSE(s.a->ActiveSelf());
  player.Step(0.2);
  EXPECT_TRUE(s.a->ActiveSelf());
  EXPECT_TRUE(s.b->ActiveSelf());
  EXPECT_EQ(counter->enables, 2);  // once when added, once restarted
  EXPECT_TRUE(s.animation->Enabled());
  EXPECT_EQ(s.animation->Calls(), (std::vector<std::string>{"Play:burst", "Play:fade"}));
  EXPECT_EQ(s.animation->GetState("fade")->time, 0.0f);
  EXPECT_TRUE(s.animator->Enabled());
  EXPECT_TRUE(s.renderer->Enabled());

  player.StepFrames(10, 0.3);  // once only without rePlay
  EXPECT_EQ(s.animation->Calls().size(), 2u);
  (void)d;
}

TEST_F(ComponentsTest, DelayKeepsOneRepeatingScheduleAcrossReEnables) {
  DelayScene s = MakeDelayScene();
  auto* d = s.root->AddComponent<Delay>();
  d->SetEnabled(false);
  d->rePlay = true;
  d->delayTime = 1;
  d->rePlayTime = 1;
  d->SetEnabled(true);  // at 0
  std::vector<double> fired;
  size_t seen = 0;
  auto probe = [&](double t) {
    if (s.animation->Calls().size() > seen) {
      seen = s.animation->Calls().size();
      fired.push_back(t);
    }
  };
  RunUntil(0.5, 0.25, probe);
  d->SetEnabled(false);
  d->SetEnabled(true);  // at 0.5: the timing starts again
  RunUntil(3.25, 0.25, probe);
  EXPECT_EQ(fired, (std::vector<double>{1.5, 2.5}));
  d->SetEnabled(false);
  RunUntil(4.5, 0.25, probe);  // disabling alone does not cancel it
  EXPECT_EQ(fired, (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

TEST_F(ComponentsTest, DelayActivateAppliesItemsOnTheirDelaysAndEveryLoopPass) {
  SceneObject* root = Make("screen");
  auto* unit = Make("unit", root)->AddComponent<engine::Animator>();
  auto* da = root->AddComponent<DelayActivate>();
  da->SetEnabled(false);
  DelayItem timed;
  timed.Delay = 0.5f;
  timed.Animations = {{Ref<engine::Animator>(unit), "attack"}};
  DelayItem triggered;
  triggered.Delay = -1;
  triggered.Animations = {{Ref<engine::Animator>(unit), "victory"}};
  da->DelayItems = {timed, triggered};
  da->LoopInterval = 2;
  da->SetEnabled(true);

  std::vector<double> applied;
  RunUntil(5, 0.25, [&](double t) {
    if (unit->Calls().size() > applied.size()) applied.push_back(t);
  });
  EXPECT_EQ(applied, (std::vector<double>{0.5, 2.5, 4.5}));
  for (const auto& call : unit->Calls()) EXPECT_EQ(call.state, "attack");  // never the negative-delay item

  da->TriggerByIdx(1);
  da->TriggerByIdx(2);
  da->TriggerByIdx(-1);
  ASSERT_EQ(unit->Calls().size(), 4u);
  EXPECT_EQ(unit->Calls().back().state, "victory");

  // Disabling stops the waiting items and the loop; enabling starts the timing anew.
  player.Step(0.25);
  da->SetEnabled(false);
  RunUntil(8, 0.25, [](double) {});
  EXPECT_EQ(unit->Calls().size(), 4u);
  da->LoopInterval = -1;
  da->SetEnabled(true);
  RunUntil(8.5, 0.25, [](double) {});
  EXPECT_EQ(unit->Calls().size(), 5u);
  RunUntil(12, 0.25, [](double) {});
  EXPECT_EQ(unit->Calls().size(), 5u);
}

TEST_F(ComponentsTest, ExecutingAnItemActivatesEnablesPlaysAndPostsItsSound) {
  SceneObject* root = Make("screen");
  auto* own = root->AddComponent<engine::Animator>();
  SceneObject* hidden = Make("hidden", root);
  hidden->SetActive(false);
  auto* mover = Make("mover", root)->AddComponent<Move>();
  mover->SetEnabled(false);
  auto* other = Make("other", root)->AddComponent<engine::Animator>();
  Ref<SceneObject> gone = Make("gone", root);
  engine::Object::DestroyImmediate(gone.Get());

  auto* da = root->AddComponent<DelayActivate>();
  DelayItem item;
  item.Delay = -1;
  item.SceneObjects = {Ref<SceneObject>(hidden), gone};
  item.Behaviours = {Ref<engine::Behaviour>(mover)};
  item.Animations = {{Ref<engine::Animator>(other), ""}, {{}, "open"}, {Ref<engine::Animator>(other), "spin"}};
  item.AudioEvent = "Play_ui_open";
  da->DelayItems = {item};
  da->TriggerByIdx(0);

  EXPECT_TRUE(hidden->ActiveSelf());
  EXPECT_TRUE(mover->Enabled());
  ASSERT_EQ(other->Calls().size(), 1u);  // the empty state name is skipped
  EXPECT_EQ(other->Calls()[0].state, "spin");
  ASSERT_EQ(own->Calls().size(), 1u);  // no animator given: the own object's
  EXPECT_EQ(own->Calls()[0].state, "open");
  ASSERT_EQ(audio.posts.size(), 1u);
  EXPECT_EQ(audio.posts[0].event, "Play_ui_open");
  EXPECT_EQ(audio.posts[0].object, root->GetInstanceID());
  EXPECT_EQ(audio.posts[0].flags, 1u);
  EXPECT_FALSE(audio.posts[0].mustPlay);
  EXPECT_FALSE(audio.posts[0].withCallback);
}

TEST_F(ComponentsTest, DelayDestoryDestroysInTheFirstFrameBeyondItsTime) {
  Ref<SceneObject> o = Make("shell");
  o->AddComponent<DelayDestory>();
  player.StepFrames(4, 0.25);  // exactly 1 s: not beyond
  EXPECT_TRUE(o);
  player.Step(0.25);
  EXPECT_FALSE(o);
}

TEST_F(ComponentsTest, DelayShowHidesAtStartAndShowsOnceOrRepeatedly) {
  SceneObject* quick = Make("quick");
  SceneObject* late = Make("late");
  auto* now = Make("shower")->AddComponent<DelayShow>();
  now->targetSceneObject = quick;
  auto* later = Make("shower2")->AddComponent<DelayShow>();
  later->targetSceneObject = late;
  later->delayTime = 1;
  later->repeat = true;

  player.Step(0.25);  // Start hides, then the first frame's step shows with delay 0
  EXPECT_TRUE(quick->ActiveSelf());
  EXPECT_FALSE(late->ActiveSelf());
  EXPECT_TRUE(now->_firstEnds);
  player.StepFrames(3, 0.25);
  EXPECT_TRUE(late->ActiveSelf());
  EXPECT_EQ(later->_time, 0.0f);  // counting again
  late->SetActive(false);
  player.StepFrames(3, 0.25);
  EXPECT_FALSE(late->ActiveSelf());
  player.Step(0.25);
  EXPECT_TRUE(late->ActiveSelf());
}

TEST_F(ComponentsTest, MoveLoopsOrStopsShortOfTheEnd) {
  SceneObject* a = Make("a");
  SceneObject* b = Make("b");
  b->GetTransform()->SetPosition({10, 0, 0});
  struct Case {
    bool loop;
    float time;
    float expectedX;
  };
  // Frames of 0.4 s up to 1.2 s.
  const Case cases[] = {{false, 1, 8}, {true, 1, 2}, {true, 0, 10}, {false, 2, 6}};
  std::vector<Move*> moves;
  for (const auto& c : cases) {
    auto* m = Make("mover")->AddComponent<Move>();
    m->SetInfo(a->GetTransform(), b->GetTransform(), c.time, nullptr, nullptr);
    m->isLoop = c.loop;
    moves.push_back(m);
  }
  auto* idle = Make("idle")->AddComponent<Move>();
  idle->GetTransform()->SetPosition({0, 5, 0});
  player.StepFrames(3, 0.4);
  for (size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(moves[i]->GetTransform()->Position().x, cases[i].expectedX, 1e-4);
  }
  EXPECT_EQ(idle->GetTransform()->Position(), Vector3(0, 5, 0));  // no ends: not moved
  EXPECT_EQ(idle->timeLapsed, 0.0f);
}

TEST_F(ComponentsTest, DescriptionsCarryTheComponentsAndTheirFields) {
  auto d = engine::prefab::SceneDescription::Parse(R"({"objects": [{"name": "Root", "components": [
      {"type": "Delay", "fields": {"delayTime": 2, "rePlay": true, "rePlayTime": 0.5}},
      {"type": "DelayDestory", "fields": {"time": 3}},
      {"type": "DelayShow", "fields": {"targetSceneObject": {"ref": "Root/Fx"}, "delayTime": 1, "repeat": true}},
      {"type": "DelayActivate", "fields": {"LoopInterval": 4, "DelayItems": [
         {"Delay": 0.5, "SceneObjects": [{"ref": "Root/Fx"}, null],
          "Behaviours": [{"ref": "Root/Fx", "component": "Move"}, {"ref": "Root/Fx"}],
          "Animations": [{"Animator": {"ref": "Root/Fx"}, "StateName": "go"}, {"StateName": "own"}],
          "AudioEvent": "Play_fx"},
         {"Delay": -1}]}}],
    "children": [{"name": "Fx", "components": [
      {"type": "DelayDestory", "enabled": false},
      {"type": "Move", "fields": {"start": {"ref": "Root"}, "end": {"ref": "Root/Fx"}, "time": 5, "isLoop": false}},
      {"type": "engine.Animator"}]}]}]})");
  SceneObject* root = engine::prefab::Builder::Build(d).front();
  SceneObject* fx = root->GetTransform()->Find("Fx")->GetSceneObject();

  auto* delay = root->GetComponent<Delay>();
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->delayTime, 2);
  EXPECT_TRUE(delay->rePlay);
  EXPECT_EQ(root->GetComponent<DelayDestory>()->time, 3);
  EXPECT_EQ(root->GetComponent<DelayShow>()->targetSceneObject.Get(), fx);
  auto* da = root->GetComponent<DelayActivate>();
  EXPECT_EQ(da->LoopInterval, 4);
  ASSERT_EQ(da->DelayItems.size(), 2u);
  const DelayItem& item = da->DelayItems[0];
  EXPECT_EQ(item.SceneObjects.size(), 2u);
  EXPECT_EQ(item.SceneObjects[0].Get(), fx);
  EXPECT_FALSE(item.SceneObjects[1].WasSet());
  ASSERT_EQ(item.Behaviours.size(), 2u);
  EXPECT_EQ(item.Behaviours[0].Get(), fx->GetComponent<Move>());
  EXPECT_EQ(item.Behaviours[1].Get(), fx->GetComponent<DelayDestory>());  // the first behaviour
  EXPECT_EQ(item.Animations[0].Animator.Get(), fx->GetComponent<engine::Animator>());
  EXPECT_EQ(item.Animations[1].StateName, "own");
  EXPECT_EQ(item.AudioEvent, "Play_fx");
  EXPECT_EQ(da->DelayItems[1].Delay, -1);
  auto* move = fx->GetComponent<Move>();
  EXPECT_EQ(move->start.Get(), root->GetTransform());
  EXPECT_FALSE(move->isLoop);

  // Described back, the description builds the same again.
  auto again = engine::prefab::Describe({root});
  SceneObject* copy = engine::prefab::Builder::Build(again).front();
  auto* da2 = copy->GetComponent<DelayActivate>();
  SceneObject* fx2 = copy->GetTransform()->Find("Fx")->GetSceneObject();
  EXPECT_EQ(da2->DelayItems[0].Behaviours[0].Get(), fx2->GetComponent<Move>());
  EXPECT_EQ(da2->DelayItems[0].Animations[0].Animator.Get(), fx2->GetComponent<engine::Animator>());
  EXPECT_EQ(engine::prefab::Describe({copy}).ToJson(), again.ToJson());

  auto bad = engine::prefab::SceneDescription::Parse(R"({"objects": [{"name": "R", "components": [
      {"type": "DelayActivate", "fields": {"DelayItems": [{"Dealy": 1}]}}]}]})");
  SceneObject* r = engine::prefab::Builder::Build(bad).front();
  EXPECT_TRUE(r->GetComponent<DelayActivate>()->DelayItems.empty());
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "\"Dealy\""));
}

TEST_F(ComponentsTest, ClonesPointTheirReferencesIntoTheCopy) {
  SceneObject* root = Make("root");
  SceneObject* target = Make("target", root);
  auto* show = root->AddComponent<DelayShow>();
  show->targetSceneObject = target;
  auto* da = root->AddComponent<DelayActivate>();
  DelayItem item;
  item.Delay = -1;
  item.SceneObjects = {Ref<SceneObject>(target)};
  da->DelayItems = {item};
  SceneObject* copy = SceneObject::Instantiate(root);
  SceneObject* copyTarget = copy->GetTransform()->Find("target")->GetSceneObject();
  EXPECT_EQ(copy->GetComponent<DelayShow>()->targetSceneObject.Get(), copyTarget);
  EXPECT_EQ(copy->GetComponent<DelayActivate>()->DelayItems[0].SceneObjects[0].Get(), copyTarget);
  SceneObjectExtension::SetActive2(copyTarget, false);
  EXPECT_FALSE(copyTarget->ActiveSelf());
  EXPECT_TRUE(target->ActiveSelf());
}

}  // namespace
