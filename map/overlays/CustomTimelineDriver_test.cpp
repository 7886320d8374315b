/*
 * Checks the driver against a real director by running the player one physics step at a time and
 * reading the times at which the probe timeline was evaluated. Each test builds its driver through
 * the fixture, which hands over a director that does not advance by itself, so recorded times come
 * from the driver's own steps. Most checks compare differences between those times, and the rest
 * look at the director's state, its handler counts and the static registry.
 */
#include "map/overlays/CustomTimelineDriver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/common/DCapture.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "map/overlays/TimelineTesting.h"

namespace Timeline {
namespace {

using engine::DirectorWrapMode;
using engine::PlayableDirector;
using testing::ProbeTimes;

class DriverTest : public engine::testing::EngineTest {
 protected:
  DriverTest() {
    testing::ResetCutScenes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    testing::RegisterTestTypes();
    // The same length as the driver's DeltaTime, so player.Step(0.02) amounts to one FixedUpdate.
    engine::Time::SetFixedDeltaTime(0.02f);
  }
  ~DriverTest() override { testing::ResetCutScenes(); }

  // A driver on the director's own object, the director under "Guide".
  CustomTimelineDriver* Driver(int priority = 0, double duration = 10) {
    engine::SceneObject* guide = engine::SceneObject::Create("Guide");
    PlayableDirector* d = testing::MakeDirector("cut", testing::ProbeTimeline(duration), DirectorWrapMode::None, guide);
    // With its own advance off, the director's time moves only when the driver or a test sets it.
    d->advancesByItself = false;
    engine::SceneObject* o = d->GetSceneObject();
    // The object stays inactive while the driver is set up, so OnEnable first runs once mDirector
    // and Priority are in place; otherwise it would find no director to subscribe to.
    o->SetActive(false);
    auto* driver = o->AddComponent<CustomTimelineDriver>();
    driver->mDirector = engine::Ref<PlayableDirector>(d);
    driver->Priority = priority;
    o->SetActive(true);
    return driver;
  }
  // The steps of the whole clip's evaluations (the first counted from 0).
  static std::vector<double> Steps() {
    // Turns recorded times into differences: 0.02, 0.04, 0.05 become 0.02, 0.02, 0.01. The record
    // is emptied afterwards, so a later call counts its first entry from 0 again.
    std::vector<double> out;
    double last = 0.0;
    for (double t : ProbeTimes()) {
      out.push_back(t - last);
      last = t;
    }
    ProbeTimes().clear();
    return out;
  }
  static void ExpectSteps(const std::vector<double>& steps, const std::vector<double>& expected, const char* what) {
    // The sizes must match before the loop, which indexes both vectors by the length of the first.
    ASSERT_EQ(steps.size(), expected.size()) << what;
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], expected[i], 1e-6) << what << " step " << i;
  }

  KXW::testing::DCapture dlog;
};

TEST_F(DriverTest, SpeedUpMultiplesAndTheirSteps) {
  struct Case {
    float set;
    float kept;
    std::vector<double> steps;
  } cases[] = {
      {7.0f, 5.0f, {0.02, 0.02, 0.02, 0.02, 0.02}},
      {0.0f, 1.0f, {0.02}},
      {-2.0f, 1.0f, {0.02}},
      {0.5f, 0.5f, {0.01}},
      {2.5f, 2.5f, {0.02, 0.02, 0.01}},
      {2.0f, 2.0f, {0.02, 0.02}},
  };
  for (const Case& c : cases) {
    CustomTimelineDriver* driver = Driver();
    driver->SetSpeedUpMultiple(c.set);
    EXPECT_EQ(driver->SpeedUpMultiple(), c.kept) << c.set;
    driver->PlayRootDirector();
    player.Step(0.02);  // one physics step
    ExpectSteps(Steps(), c.steps, "one physics step");
    // Each case uses a fresh driver; one left alive would keep playing and add its times to the
    // next case.
    engine::Object::DestroyImmediate(driver->GetSceneObject());
  }
}

TEST_F(DriverTest, ItAddsItsStepsToTheTimeItReads) {
  CustomTimelineDriver* driver = Driver();
  PlayableDirector* d = driver->mDirector.Get();
  driver->PlayRootDirector();
  EXPECT_EQ(dlog.TakeMessages(), (std::vector<std::string>{"[Guide] start Guide"}));
  player.StepFrames(3, 0.02);
  // The driver adds to the time it reads from the director and keeps no clock of its own, so the
  // next evaluation is at 5.02.
  d->SetTime(5.0);  // a seek: the driver goes on from there
  player.Step(0.02);
  EXPECT_NEAR(ProbeTimes().back(), 5.02, 1e-6);
  // Only while its object is active.
  driver->GetSceneObject()->SetActive(false);
  // An inactive object gets no FixedUpdate, so the record must stay empty over three steps.
  ProbeTimes().clear();
  player.StepFrames(3, 0.02);
  EXPECT_TRUE(ProbeTimes().empty());
}

TEST_F(DriverTest, APauseRequestEvaluatesItsStepFirst) {
  CustomTimelineDriver* driver = Driver();
  PlayableDirector* d = driver->mDirector.Get();
  driver->PlayRootDirector();
  player.Step(0.02);
  // Called only to empty the record; the director now stands at 0.02.
  Steps();
  driver->PauseRootDirector();
  // The request merely sets a flag, so the director still plays until the next physics step has
  // been evaluated.
  EXPECT_TRUE(driver->IsDirectorPlaying());
  player.Step(0.02);
  ExpectSteps(Steps(), {0.04}, "the step before the pause");  // from 0: two steps in all
  EXPECT_EQ(d->State(), engine::PlayState::Paused);
  EXPECT_FALSE(driver->IsDirectorPlaying());
  player.StepFrames(3, 0.02);
  EXPECT_TRUE(ProbeTimes().empty());
  driver->ResumeRootDirector();
  player.Step(0.02);
  // Resuming goes on from the paused time: 0.04 plus one step.
  EXPECT_NEAR(ProbeTimes().back(), 0.06, 1e-6);
}

TEST_F(DriverTest, PlayingFromANamedClip) {
  CustomTimelineDriver* driver = Driver();
  PlayableDirector* d = driver->mDirector.Get();
  const engine::TimelineClip* late = CustomTimelineDriver::GetTimelineClip(d->playableAsset.get(), "late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->start, 1.0);
  // Display names are compared exactly, including case.
  EXPECT_EQ(CustomTimelineDriver::GetTimelineClip(d->playableAsset.get(), "Late"), nullptr);
  EXPECT_EQ(CustomTimelineDriver::GetTimelineClip(nullptr, "late"), nullptr);

  // Play sets the time to the initial time; a clip's start applies to a paused director.
  driver->PlayRootDirector();
  player.Step(0.02);
  d->Pause();
  driver->PlayRootDirectorByName("late");
  // The clip's start survives the play call because the director was paused, not stopped.
  EXPECT_EQ(d->Time(), 1.0);
  ProbeTimes().clear();
  player.Step(0.02);
  EXPECT_NEAR(ProbeTimes().front(), 1.02, 1e-6);
  d->Pause();
  d->SetTime(3.0);
  // An unknown name leaves the time alone, so play continues from 3.0.
  driver->PlayRootDirectorByName("no such clip");  // from where it is
  ProbeTimes().clear();
  player.Step(0.02);
  EXPECT_NEAR(ProbeTimes().front(), 3.02, 1e-6);
}

TEST_F(DriverTest, ADrivenDirectorEndsAtItsEnd) {
  CustomTimelineDriver* driver = Driver(0, 0.1);
  PlayableDirector* d = driver->mDirector.Get();
  // Two inner steps per physics step reach 0.04 and then 0.08, so the end at 0.1 falls within the
  // third; the remaining physics steps must not start the director again.
  driver->SetSpeedUpMultiple(2);
  int stops = 0;
  d->stopped.Add([&](PlayableDirector* p) {
    ++stops;
    EXPECT_TRUE(p->EndedByItself());
  });
  driver->PlayRootDirector();
  player.StepFrames(5, 0.02);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(driver->IsDirectorPlaying());
  EXPECT_FALSE(d->HasGraph()) << "a stopped director is not evaluated again";
  EXPECT_NEAR(ProbeTimes().back(), 0.1, 1e-6);
}

TEST_F(DriverTest, TheMainDriverIsTheFirstOfTheHighestPriority) {
  // With no driver enabled yet there is nothing to choose from, and the result is null.
  EXPECT_EQ(CustomTimelineDriver::GetMainTimeline(), nullptr);
  CustomTimelineDriver* a = Driver(2);
  CustomTimelineDriver* b = Driver(2);
  // Equal priorities: the one enabled first wins.
  EXPECT_EQ(CustomTimelineDriver::MainDriver(), a);
  CustomTimelineDriver* c = Driver(3);
  EXPECT_EQ(CustomTimelineDriver::MainDriver(), c);
  engine::Object::DestroyImmediate(c->GetSceneObject());
  // The destroyed driver's entry is still in the registry but its reference is null, so the choice
  // falls back to the next live one.
  EXPECT_EQ(CustomTimelineDriver::MainDriver(), a);
  engine::Object::DestroyImmediate(a->GetSceneObject());
  EXPECT_EQ(CustomTimelineDriver::MainDriver(), b);
  EXPECT_EQ(CustomTimelineDriver::MAllDrivers.Count(), 3);  // never removed
}

TEST_F(DriverTest, EnabledTwiceItIsRegisteredAndSubscribedOnce) {
  CustomTimelineDriver* driver = Driver();
  PlayableDirector* d = driver->mDirector.Get();
  // Counted after the first enable, so the driver's own handler is already included.
  const int handlers = d->played.Count();
  driver->SetEnabled(false);
  driver->SetEnabled(true);
  EXPECT_EQ(d->played.Count(), handlers);
  EXPECT_EQ(d->stopped.Count(), 1);
  EXPECT_EQ(CustomTimelineDriver::MAllDrivers.Count(), 1);

  // A callback on play; none is refused with the assertion.
  int calls = 0;
  driver->RegisterOnPlayCallback([&](PlayableDirector* p) { calls += p == d; });
  driver->RegisterOnPlayCallback(nullptr);
  auto messages = dlog.TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  // The null callback is reported through the assertion and not added, so the play below calls
  // just the one real callback.
  EXPECT_EQ(messages[0].rfind("Assert Failed: ", 0), 0u);
  driver->PlayRootDirector();
  EXPECT_EQ(calls, 1);

  // Destroyed, it leaves the director alone.
  engine::SceneObject* keeper = engine::SceneObject::Create("keeper");
  d->GetSceneObject()->GetTransform()->SetParent(keeper->GetTransform(), false);
  // Only the component is destroyed. The director lives on, and its handler count shows that
  // OnDestroy took the driver's registrations out.
  engine::Object::DestroyImmediate(driver);
  EXPECT_EQ(d->stopped.Count(), 0);
  d->Stop();
}

}  // namespace
}  // namespace Timeline
