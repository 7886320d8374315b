#include "ui/framework/UIActionMgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "act/track/TrackAction.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Time.h"
#include "ui/framework/CompositeActions.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/framework/IntervalActions.h"
#include "ui/widgets/UISkewImage.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using M = UIActionMgr;

class ActionTest : public testing::FrameworkTest {
 protected:
  ActionTest() {
    M::Init();
    TrackMgr::ResetForTests();
    box = MakeImage("Box", canvas, 640, 360);
    rect = dynamic_cast<engine::RectTransform*>(box->GetTransform());
    rect->anchoredPosition = {};
  }
  ~ActionTest() override {
    M::Init();
    TrackMgr::ResetForTests();
    engine::Time::SetTimeScale(1);
  }
  // One frame of `dt` and one runner update.
  void Tick(double dt = 0.25) {
    player.Step(dt);
    M::Update();
  }
  ActionTarget Box() const { return ActionTarget(box); }

  SceneObject* box = nullptr;
  engine::RectTransform* rect = nullptr;
};

TEST_F(ActionTest, MoveToWritesEachQuarterAndEndsInTheFourthStep) {
  auto move = std::make_shared<MoveTo>(Vector2(100, 40), 1.0f);
  M::RunAction(Box(), move);
  const Vector2 expected[] = {{25, 10}, {50, 20}, {75, 30}, {100, 40}};
  for (int i = 0; i < 4; ++i) {
    Tick();
    EXPECT_EQ(rect->anchoredPosition, expected[i]) << i;
  }
  EXPECT_TRUE(move->IsEnd());
  EXPECT_EQ(M::TargetCount(), 0);
  Tick();  // no fifth delta
  EXPECT_EQ(move->CurTime(), 1.0f);
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 40));
  // Run again after it finished: the first step writes the end value and ends it.
  rect->anchoredPosition = {};
  M::RunAction(Box(), move);
  Tick();
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 40));
  EXPECT_TRUE(move->IsEnd());
}

TEST_F(ActionTest, TransformActionsFollowTheirFormulas) {
  box->GetTransform()->SetLocalScale({1, 1, 1});
  M::RunAction(Box(), std::make_shared<ScaleBy>(Vector3(1, 1, 0), 0.5f));
  Tick();
  Tick();
  EXPECT_EQ(box->GetTransform()->LocalScale(), Vector3(2, 2, 1));

  struct Case {
    float startZ, halfwayZ;
  } cases[] = {{0, 315}, {270, 90}};  // to -90: from 0 through -45, from 270 through 90
  for (const Case& c : cases) {
    box->GetTransform()->SetLocalEulerAngles({0, 0, c.startZ});
    M::RunAction(Box(), std::make_shared<RotateTo>(Vector3(0, 0, -90), 1.0f));
    Tick();
    Tick();
    EXPECT_NEAR(box->GetTransform()->LocalEulerAngles().z, c.halfwayZ, 1e-3) << c.startZ;
    Tick();
    Tick();
    EXPECT_NEAR(box->GetTransform()->LocalEulerAngles().z, 270, 1e-3);
  }

  // Without a rect transform: the warning, and the action ends while starting.
  SceneObject* plain = SceneObject::Create("plain");
  auto move = std::make_shared<MoveBy>(Vector2(5, 5), 1.0f);
  M::RunAction(ActionTarget(plain), move);
  EXPECT_TRUE(move->IsEnd());
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "MoveTo Action Need RectTransform component."));
  Tick();
  EXPECT_EQ(M::TargetCount(), 0);
}

TEST_F(ActionTest, FadesStartAndEndAtTheirAlphas) {
  auto* image = box->GetComponent<engine::Image>();
  struct Case {
    std::shared_ptr<UIAction> action;
    float before, start, end;
  } cases[] = {{std::make_shared<FadeIn>(0.5f), 0.5f, 0, 1},
               {std::make_shared<FadeTo>(0.5f, 0.5f), 1, 0, 0.5f},
               {std::make_shared<FadeOut>(0.5f), 0.7f, 0.7f, 0}};
  for (auto& c : cases) {
    image->GetCanvasRenderer()->SetAlpha(c.before);
    M::RunAction(Box(), c.action);
    EXPECT_FLOAT_EQ(image->GetCanvasRenderer()->GetAlpha(), c.start);
    Tick();
    Tick();
    EXPECT_FLOAT_EQ(image->GetCanvasRenderer()->GetAlpha(), c.end);
    EXPECT_TRUE(c.action->IsEnd());
  }
  // A group is added where there is none.
  EXPECT_EQ(box->GetComponent<engine::CanvasGroup>(), nullptr);
  M::RunAction(Box(), std::make_shared<FadeInAll>(0.5f));
  ASSERT_NE(box->GetComponent<engine::CanvasGroup>(), nullptr);
  EXPECT_FLOAT_EQ(box->GetComponent<engine::CanvasGroup>()->alpha, 0);
  Tick();
  EXPECT_FLOAT_EQ(box->GetComponent<engine::CanvasGroup>()->alpha, 0.5f);

  // A colour action without a graphic warns, writes nothing and takes its time.
  SceneObject* bare = SceneObject::Create("bare");
  auto colour = std::make_shared<ColorTo>(engine::Color::Red(), 0.5f);
  M::RunAction(ActionTarget(bare), colour);
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "MoveTo Action Need Text ,Image,RawImage component."));
  Tick();
  EXPECT_FALSE(colour->IsEnd());
  Tick();
  EXPECT_TRUE(colour->IsEnd());
}

TEST_F(ActionTest, BezierTrackFollowAndImitate) {
  auto world = std::make_shared<BezirAction>(Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(50, 100, 0), 1.0f, true);
  auto copy = std::static_pointer_cast<BezirAction>(world->Clone());
  M::RunAction(Box(), world);
  Tick(0.5);
  EXPECT_NEAR(box->GetTransform()->Position().x, 50, 1e-3);
  EXPECT_NEAR(box->GetTransform()->Position().y, 50, 1e-3);
  Tick(0.5);
  M::RunAction(Box(), copy);
  Tick(1.0);
  EXPECT_NEAR(box->GetTransform()->Position().x, 100, 1e-3);  // the clone moves the world position too

  // A track whose curve ends below 1 never brings the inner action to its end.
  auto track = std::make_shared<TrackInfo>();
  track->SetName("half");
  track->RouteCurve = std::make_shared<engine::Curve>(engine::Curve::FromPoints({{0, 0}, {1, 0.5f}}));
  TrackMgr::Register(track);
  rect->anchoredPosition = {};
  auto inner = std::make_shared<MoveTo>(Vector2(100, 0), 1.0f);
  auto tracked = std::make_shared<TrackAction>(inner, "half");
  M::RunAction(Box(), tracked);
  for (int i = 0; i < 8; ++i) Tick();
  EXPECT_NEAR(rect->anchoredPosition.x, 50, 1e-3);
  EXPECT_FALSE(tracked->IsEnd());
  auto unknown = std::make_shared<TrackAction>(std::make_shared<MoveTo>(Vector2(1, 1), 1.0f), "nothing");
  M::RunAction(Box(), unknown);
  Tick();
  EXPECT_TRUE(unknown->IsEnd());

  // Follow at 10 px per step toward a goal 25 px away: 10, 10, 5.
  SceneObject* follower = MakeImage("F", canvas, 100, 100);
  SceneObject* goal = MakeImage("G", canvas, 125, 100);
  auto follow = std::make_shared<FollowAction>(ActionTarget(goal), 10.0f);
  M::RunAction(ActionTarget(follower), follow);
  const float xs[] = {110, 120, 125};
  for (float x : xs) {
    EXPECT_FALSE(follow->IsEnd());
    Tick();
    EXPECT_NEAR(follower->GetTransform()->Position().x, x, 1e-3);
  }
  EXPECT_TRUE(follow->IsEnd());
  auto onGoal = std::make_shared<FollowAction>(ActionTarget(goal), 10.0f);
  M::RunAction(ActionTarget(follower), onGoal);
  Tick();
  EXPECT_TRUE(onGoal->IsEnd());

  // Imitate copies the changes, and stops when the imitated object goes.
  auto imitate = std::make_shared<ImitateAction>(ActionTarget(goal));
  M::RunAction(ActionTarget(follower), imitate);
  goal->GetTransform()->SetLocalPosition(goal->GetTransform()->LocalPosition() + Vector3(3, 4, 0));
  Tick();
  EXPECT_NEAR(follower->GetTransform()->Position().x, 128, 1e-3);
  engine::Object::DestroyImmediate(goal);
  Tick();
  EXPECT_TRUE(imitate->IsEnd());
}

TEST_F(ActionTest, SequencesGroupsAndRepeatsStepTheirChildren) {
  int calls = 0;
  int callStep = 0, step = 0;
  auto seq = std::make_shared<Sequence>();
  seq->AddAction(std::make_shared<MoveTo>(Vector2(100, 0), 1.0f));
  seq->AddAction(std::make_shared<CallFunc>([&] {
    ++calls;
    callStep = step;
  }));
  auto second = std::make_shared<MoveTo>(Vector2(100, 100), 1.0f);
  seq->AddAction(second);
  M::RunAction(Box(), seq);
  for (step = 1; step <= 10; ++step) {
    Tick();
    if (step == 1) {
      EXPECT_EQ(rect->anchoredPosition, Vector2(0, 0));  // only started
    }
    if (step == 5) {
      EXPECT_EQ(rect->anchoredPosition, Vector2(100, 0));
    }
    EXPECT_EQ(seq->IsEnd(), step == 10) << step;
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(callStep, 6);
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 100));

  // A 0.5 s fade beside a 1 s move.
  rect->anchoredPosition = {};
  auto group = std::make_shared<Together>();
  auto fade = std::make_shared<FadeIn>(0.5f);
  auto move = std::make_shared<MoveTo>(Vector2(40, 0), 1.0f);
  group->AddAction(fade);
  group->AddAction(move);
  M::RunAction(Box(), group);
  Tick();
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, 0));
  Tick();
  Tick();
  EXPECT_TRUE(fade->IsEnd());
  EXPECT_EQ(rect->anchoredPosition, Vector2(20, 0));
  Tick();
  Tick();
  EXPECT_TRUE(group->IsEnd());

  struct RepeatCase {
    int count, steps;
    bool ends;
  } repeats[] = {{3, 7, true}, {-1, 20, false}, {0, 1, true}};  // a pass: a starting step, then two
  for (const auto& r : repeats) {
    auto delay = std::make_shared<DelayAction>(0.5f);
    auto rep = std::make_shared<Repeat>(delay, r.count);
    M::RunAction(Box(), rep);
    for (int i = 0; i < r.steps; ++i) {
      EXPECT_FALSE(rep->IsEnd() && r.count != 0) << r.count << " at " << i;
      Tick();
    }
    EXPECT_EQ(rep->IsEnd(), r.ends) << r.count;
    M::RemoveTargetAllAction(Box());
    Tick();
  }
  auto empty = std::make_shared<Sequence>();
  M::RunAction(Box(), empty);
  Tick();
  EXPECT_TRUE(empty->IsEnd());
}

TEST_F(ActionTest, BindDelayInstantAndClones) {
  rect->anchoredPosition = {};
  auto src = std::make_shared<MoveTo>(Vector2(100, 0), 1.0f);
  auto bound = std::make_shared<DelayAction>(0.5f);
  auto bind = std::make_shared<BindAction>(src, bound);
  SceneObject* other = MakeImage("O", canvas, 10, 10);
  M::RunAction(ActionTarget(other), bound);
  M::RunAction(Box(), bind);
  Tick();
  EXPECT_EQ(rect->anchoredPosition, Vector2(25, 0));
  Tick();  // the bound action (stepped first) ends: the source stops where it stands
  EXPECT_TRUE(bound->IsEnd());
  EXPECT_TRUE(bind->IsEnd());
  EXPECT_TRUE(src->IsEnd());
  EXPECT_EQ(rect->anchoredPosition, Vector2(25, 0));

  auto zero = std::make_shared<DelayAction>(0.0f);
  M::RunAction(Box(), zero);
  Tick();
  EXPECT_TRUE(zero->IsEnd());
  auto half = std::make_shared<Sequence>();
  auto delay = std::make_shared<DelayAction>(0.5f);
  half->AddAction(delay);
  M::RunAction(Box(), half);
  Tick();  // started
  Tick();
  EXPECT_FALSE(delay->IsEnd());
  Tick();
  EXPECT_TRUE(delay->IsEnd());

  M::RunAction(Box(), std::make_shared<PositionSet>(Vector3(10, 20, 0)));
  EXPECT_EQ(rect->anchoredPosition, Vector2(10, 20));  // before RunAction returned
  M::RunAction(Box(), std::make_shared<AlphaSet>(0.25f));
  EXPECT_FLOAT_EQ(box->GetComponent<engine::Image>()->GetCanvasRenderer()->GetAlpha(), 0.25f);

  // A half-played sequence clones into clones of its remaining children.
  auto seq = std::make_shared<Sequence>();
  seq->AddAction(std::make_shared<DelayAction>(0.25f));
  seq->AddAction(std::make_shared<MoveTo>(Vector2(0, 0), 1.0f));
  M::RunAction(Box(), seq);
  Tick();
  Tick();
  auto clone = std::static_pointer_cast<Sequence>(seq->Clone());
  EXPECT_EQ(clone->Remaining(), 1u);
  EXPECT_EQ(seq->Remaining(), 1u);
}

TEST_F(ActionTest, TheRunnersOrderPausesRemovalsAndTimeScales) {
  std::vector<std::string> order;
  auto callA = std::make_shared<CallFunc>([&] { order.push_back("a"); });
  auto callB = std::make_shared<CallFunc>([&] { order.push_back("b"); });
  std::shared_ptr<CallFunc> late = std::make_shared<CallFunc>([&] { order.push_back("late"); });
  auto callC = std::make_shared<CallFunc>([&] {
    order.push_back("c");
    M::RunAction(ActionTarget(box), late);  // waits for the next update
  });
  M::RunAction(Box(), callA);
  M::RunAction(Box(), callB);
  M::RunAction(Box(), callC);
  Tick();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(M::ReadyCount(), 1u);
  Tick();
  EXPECT_EQ(order.back(), "late");

  // Pause and continue: a timed action resumes from its elapsed time.
  rect->anchoredPosition = {};
  auto move = std::make_shared<MoveTo>(Vector2(100, 0), 1.0f);
  M::RunAction(Box(), move);
  Tick();
  M::PauseAction(Box());
  Tick();
  Tick();
  EXPECT_EQ(rect->anchoredPosition, Vector2(25, 0));
  M::ContinueAction(Box());
  Tick();
  EXPECT_EQ(rect->anchoredPosition, Vector2(50, 0));

  // Removing a target's actions: one paused step, then gone; a fresh run goes on.
  auto fresh = std::make_shared<MoveBy>(Vector2(0, 10), 1.0f);
  M::RemoveTargetAllAction(Box());
  M::RunAction(Box(), fresh);
  Tick();
  EXPECT_EQ(rect->anchoredPosition, Vector2(50, 2.5f));
  EXPECT_EQ(M::ActionCount(Box()), 1u);

  // A destroyed target's actions are gone after the next update.
  const ActionTarget doomed(MakeImage("D", canvas, 10, 10));
  M::RunAction(doomed, std::make_shared<DelayAction>(5.0f));
  M::PauseAction(doomed);
  Tick();
  engine::Object::DestroyImmediate(doomed.Get());
  Tick();
  EXPECT_EQ(M::ActionCount(doomed), 0u);

  // Time scale 0: unscaled actions move, scaled ones stand; a clone runs on scaled time.
  M::Init();
  engine::Time::SetTimeScale(0);
  auto scaled = std::make_shared<DelayAction>(1.0f);
  auto unscaled = std::make_shared<DelayAction>(1.0f);
  unscaled->SetUnScaleTime(true);
  auto clone = std::static_pointer_cast<DelayAction>(unscaled->Clone());
  M::RunAction(Box(), scaled);
  M::RunAction(Box(), unscaled);
  M::RunAction(Box(), clone);
  Tick();
  EXPECT_EQ(scaled->CurTime(), 0);
  EXPECT_EQ(unscaled->CurTime(), 0.25f);
  EXPECT_EQ(clone->CurTime(), 0);

  // Init while running drops everything; call actions among them never call.
  int called = 0;
  M::RunAction(Box(), std::make_shared<CallFunc>([&] { ++called; }));
  M::Init();
  Tick();
  EXPECT_EQ(called, 0);
  EXPECT_EQ(M::TargetCount(), 0);
}

TEST_F(ActionTest, StepsThatSkipLookingAtTheirTargetStillSeeItGo) {
  // Quiet frames first, so that steps and the runner rely on nothing having been destroyed.
  const ActionTarget moved(MakeImage("Moved", canvas, 10, 10));
  const ActionTarget paused(MakeImage("Paused", canvas, 10, 10));
  const ActionTarget later(MakeImage("Later", canvas, 10, 10));
  auto* movedRect = dynamic_cast<engine::RectTransform*>(moved->GetTransform());
  movedRect->anchoredPosition = {};
  auto move = std::make_shared<MoveTo>(Vector2(100, 0), 10.0f);
  M::RunAction(moved, move);
  M::RunAction(paused, std::make_shared<DelayAction>(5.0f));
  M::PauseAction(paused);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(movedRect->anchoredPosition, Vector2(7.5f, 0));

  // Destroyed between updates: the running one stops, the paused one leaves too.
  engine::Object::DestroyImmediate(moved.Get());
  engine::Object::DestroyImmediate(paused.Get());
  Tick();
  EXPECT_TRUE(move->IsEnd());
  EXPECT_EQ(move->CurTime(), 0.75f);  // no step after the target went
  EXPECT_EQ(M::ActionCount(moved), 0u);
  EXPECT_EQ(M::ActionCount(paused), 0u);

  // Destroyed by a step earlier in the same walk (a fresh table walks in run
  // order): its paused action leaves in that walk.
  M::Init();
  for (int i = 0; i < 2; ++i) Tick();
  M::RunAction(Box(), std::make_shared<CallFunc>([&] { engine::Object::DestroyImmediate(later.Get()); }));
  M::RunAction(later, std::make_shared<DelayAction>(5.0f));
  M::PauseAction(later);
  Tick();
  EXPECT_EQ(M::ActionCount(later), 0u);
  EXPECT_EQ(M::TargetCount(), 0);
}

TEST_F(ActionTest, InitAndUpdateFromInsideAStepAreSafe) {
  // Init from a step (the loading screen's creation): nothing of the old
  // table steps again, and the runner works normally afterwards.
  SceneObject* other = MakeImage("Other", canvas, 10, 10);
  auto sameTarget = std::make_shared<DelayAction>(1.0f);
  auto otherTarget = std::make_shared<DelayAction>(1.0f);
  auto after = std::make_shared<DelayAction>(1.0f);
  auto init = std::make_shared<CallFunc>([&] {
    M::Init();
    M::RunAction(Box(), after);
    M::RemoveAction(after);  // the fresh table holds nothing yet
  });
  M::RunAction(Box(), init);
  M::RunAction(Box(), sameTarget);
  M::RunAction(ActionTarget(other), otherTarget);
  Tick();
  EXPECT_EQ(sameTarget->CurTime(), 0);
  EXPECT_EQ(otherTarget->CurTime(), 0);
  EXPECT_EQ(M::TargetCount(), 0);
  EXPECT_EQ(M::ReadyCount(), 1u);
  Tick();
  EXPECT_EQ(after->CurTime(), 0.25f);
  EXPECT_EQ(M::ActionCount(Box()), 1u);
  M::AddAction({ActionTarget(other), otherTarget});  // outside an update: straight into the table
  EXPECT_EQ(M::ActionCount(ActionTarget(other)), 1u);

  // An update from a step is ignored: every action steps once a frame.
  M::Init();
  auto steady = std::make_shared<DelayAction>(1.0f);
  M::RunAction(Box(), std::make_shared<CallFunc>([] { M::Update(); }));
  M::RunAction(Box(), steady);
  Tick();
  EXPECT_EQ(steady->CurTime(), 0.25f);
  EXPECT_EQ(M::ActionCount(Box()), 1u);
}

TEST_F(ActionTest, ATrackActionStartsItsInnerActionOnEachRunsTarget) {
  auto track = std::make_shared<TrackInfo>();
  track->SetName("linear");
  track->RouteCurve = std::make_shared<engine::Curve>(engine::Curve::FromPoints({{0, 0}, {1, 1}}));
  TrackMgr::Register(track);
  rect->anchoredPosition = {};
  auto inner = std::make_shared<MoveTo>(Vector2(100, 0), 0.5f);
  auto tracked = std::make_shared<TrackAction>(inner, "linear");
  M::RunAction(Box(), tracked);
  for (int i = 0; i < 3; ++i) Tick();  // the start, then two quarters
  EXPECT_TRUE(tracked->IsEnd());
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 0));

  // A clone shares the ended inner action; run on another object, it moves that one.
  SceneObject* other = MakeImage("Other", canvas, 10, 10);
  auto* otherRect = dynamic_cast<engine::RectTransform*>(other->GetTransform());
  otherRect->anchoredPosition = {};
  auto clone = tracked->Clone();
  M::RunAction(ActionTarget(other), clone);
  Tick();
  Tick();
  EXPECT_TRUE(clone->IsEnd());
  EXPECT_EQ(otherRect->anchoredPosition, Vector2(100, 0));
  EXPECT_EQ(inner->GetTarget().Get(), other);

  // Run again itself, on a third object: the same.
  SceneObject* third = MakeImage("Third", canvas, 10, 10);
  auto* thirdRect = dynamic_cast<engine::RectTransform*>(third->GetTransform());
  thirdRect->anchoredPosition = {};
  M::RunAction(ActionTarget(third), tracked);
  Tick();
  Tick();
  EXPECT_EQ(thirdRect->anchoredPosition, Vector2(100, 0));
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 0));
}

TEST_F(ActionTest, ClonesOfTheTransformActionsCopyWhatTheirRowsName) {
  // Each starts from 20 (x, z angle or scale 2), runs half its second, and
  // its clone is stepped a quarter without a new start: the start value and
  // elapsed time it uses are the ones its clone copied (or the defaults).
  auto x = [this] { return rect->anchoredPosition.x; };
  auto z = [this] { return box->GetTransform()->LocalEulerAngles().z; };
  auto scale = [this] { return box->GetTransform()->LocalScale().x; };
  struct Case {
    const char* name;
    std::shared_ptr<UIAction> action;
    std::function<float()> read;
    float afterClone;
  } cases[] = {
      {"MoveTo", std::make_shared<MoveTo>(Vector2(100, 0), 1.0f), x, 80},  // start and elapsed
      {"MoveBy", std::make_shared<MoveBy>(Vector2(100, 0), 1.0f), x, 25},  // neither
      {"RotateTo", std::make_shared<RotateTo>(Vector3(0, 0, 100), 1.0f), z, 25},
      {"RotateBy", std::make_shared<RotateBy>(Vector3(0, 0, 100), 1.0f), z, 45},  // start only
      {"ScaleTo", std::make_shared<ScaleTo>(Vector3(3, 3, 1), 1.0f), scale, 2.75f},
      {"ScaleBy", std::make_shared<ScaleBy>(Vector3(2, 2, 0), 1.0f), scale, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    M::Init();
    rect->anchoredPosition = {20, 0};
    box->GetTransform()->SetLocalEulerAngles({0, 0, 20});
    box->GetTransform()->SetLocalScale({2, 2, 1});
    M::RunAction(Box(), c.action);
    Tick(0.5);
    auto clone = c.action->Clone();
    M::Init();
    M::AddAction({Box(), clone});
    Tick(0.25);
    EXPECT_NEAR(c.read(), c.afterClone, 1e-3);
  }
}

TEST_F(ActionTest, OneActionRunOnTwoTargetsLeavesNoEntryBehind) {
  SceneObject* other = MakeImage("Other", canvas, 10, 10);
  auto delay = std::make_shared<DelayAction>(0.5f);
  M::RunAction(Box(), delay);
  M::RunAction(ActionTarget(other), delay);
  Tick();
  Tick();
  EXPECT_TRUE(delay->IsEnd());
  EXPECT_EQ(M::TargetCount(), 0);
}

TEST_F(ActionTest, AFailingCallbackIsLoggedAndOnlyItsActionLeaves) {
  auto bad = std::make_shared<CallFunc>([]() { throw std::runtime_error("callback failed"); });
  auto good = std::make_shared<DelayAction>(1.0f);
  M::RunAction(Box(), bad);
  M::RunAction(Box(), good);
  Tick();
  EXPECT_TRUE(bad->IsEnd());
  EXPECT_EQ(M::ActionCount(Box()), 1u);
  EXPECT_EQ(good->CurTime(), 0.25f);
}

TEST_F(ActionTest, SkewAndTimeScaleActions) {
  SceneObject* skewed = MakeImage("Skew", canvas, 300, 300);
  auto* image = skewed->AddComponent<UISkewImage>();
  M::RunAction(ActionTarget(skewed), std::make_shared<SkewTo>(Vector3(0, 10, 0), Vector3(10, 10, 0), Vector3(), Vector3(), 0.5f));
  Tick();
  EXPECT_EQ(image->OffsetLeftTop(), Vector3(0, 5, 0));
  EXPECT_TRUE(image->IsVerticesDirty() || image->MeshFillCount() > 0);
  auto noSkew = std::make_shared<SkewTo>(Vector3(), Vector3(), Vector3(), Vector3(), 1.0f);
  M::RunAction(Box(), noSkew);
  EXPECT_TRUE(noSkew->IsEnd());
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "MoveTo Action Need UISkewImage component."));

  auto ts = std::make_shared<TimeScaleTo>(0.5f, 0.5f);
  ts->SetUnScaleTime(true);
  M::RunAction(Box(), ts);
  Tick();
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.75f);
  Tick();
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.5f);
}

TEST_F(ActionTest, ScriptsBuildASequenceWithALuaCallback) {
  engine::lua::LuaEnv env;
  env.DoString(R"(
    calls = 0
    local box = engine.SceneObject.Find("Canvas/Box")
    local seq = KXW.Sequence.New()
    seq:AddAction(KXW.MoveTo.New(40, 0, 0.5))
    seq:AddAction(KXW.CallFunc.New(function() calls = calls + 1 end))
    seq:AddAction(KXW.MoveTo.New(40, 40, 0, 0.5))
    KXW.UIActionMgr.RunAction(box, seq)
    KXW.UIActionMgr.RunAction(box, KXW.Repeat.New(KXW.ScaleBy.New(0.1, 0.1, 0, 0.25), 3))
    KXW.UIActionMgr.RunAction(box, KXW.PositionSet.New(0, 0))
  )");
  for (int i = 0; i < 8; ++i) Tick();
  auto r = env.DoString("return calls");
  EXPECT_EQ(r[0].AsNumber(), 1);
  EXPECT_EQ(rect->anchoredPosition, Vector2(40, 40));
  EXPECT_NEAR(box->GetTransform()->LocalScale().x, 1.3f, 1e-4);
}

}  // namespace
}  // namespace KXW
