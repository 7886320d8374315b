/*
 * Drives the manager through frames of the engine's test player and checks how many steps routines
 * take, when names leave the table and what is logged. Small coroutines count their steps, wait on
 * a handle or a gate, or throw; the fixture gives each test an empty table and a newly woken
 * manager. Stepped frames are 0.1 s long, and their counts are set somewhat before or after the
 * moment of interest. The last test covers the singleton component base, apart from the manager.
 */
#include "core/routine/CoroutineMgr.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/dispatch/SingletonComponent.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::LogType;

// Counts its steps and waits the given seconds between them.
engine::Routine Counter(int* steps, float wait, int total) {
  // Steps before each wait, and waits after the last step too: two steps with 1 s waits keep the
  // routine in the table for about 2 s.
  for (int i = 0; i < total; ++i) {
    ++*steps;
    co_yield engine::Seconds(wait);
  }
}

engine::Routine WaitOn(std::shared_ptr<engine::RoutineHandle> h, bool* after) {
  co_yield h;
  *after = true;
}

struct Gate : IYieldObject {
  bool done = false;
  bool IsDone() override { return done; }
};

engine::Routine WaitGate(std::shared_ptr<Gate> g, int* steps) {
  ++*steps;
  co_yield g;
  ++*steps;
}

// Throws at its step after `waits` waits of a frame.
engine::Routine Throws(int waits) {
  // With 0 waits the error comes in the first step, inside the start call itself; with 2, in the
  // third step.
  for (int i = 0; i < waits; ++i) co_yield nullptr;
  throw std::runtime_error("routine failed");
}

struct CoroutineMgrTest : engine::testing::EngineTest {
  engine::SceneObject* host = nullptr;
  void SetUp() override {
    // The table is static and outlives each test. It is cleared before the component is added,
    // because clearing it afterwards would also drop the newly taken instance.
    CoroutineMgr::ResetForTests();
    host = engine::SceneObject::Create("CoroutineMgr");
    // No frame: routines can start as soon as the manager has woken.
    host->AddComponent<CoroutineMgr>();
  }
  void TearDown() override { CoroutineMgr::ResetForTests(); }
};

TEST_F(CoroutineMgrTest, FirstStepRunsAtOnceAndRoutineEndsLeavingTable) {
  int steps = 0;
  CoroutineMgr::StartCoroutine(Counter(&steps, 1.0f, 2), "X");
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(CoroutineMgr::HasCoroutine("X"));
  player.StepFrames(30, 0.1);
  EXPECT_EQ(steps, 2);
  player.StepFrames(30, 0.1);
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("X"));
}

TEST_F(CoroutineMgrTest, ARoutineEndedByAnErrorLeavesTheTable) {
  CoroutineMgr::StartCoroutine(Throws(0), "AtOnce");
  CoroutineMgr::StartCoroutine(Throws(2), "Later");
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("AtOnce"));
  EXPECT_TRUE(CoroutineMgr::HasCoroutine("Later"));
  player.StepFrames(3, 0.1);
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("Later"));
  EXPECT_TRUE(WasLogged(LogType::Exception, "routine failed"));
  logged.clear();
  int steps = 0;
  CoroutineMgr::StartCoroutine(Counter(&steps, 1.0f, 1), "Later");  // the name is free again
  EXPECT_FALSE(WasLogged(LogType::Error, "Later, 失败!"));
  EXPECT_EQ(steps, 1);
  // Even i throws during the start and odd i at the next step, so all 1200 entries must be gone
  // after two frames; the counter is then still in its 1 s wait.
  for (int i = 0; i < 1200; ++i) CoroutineMgr::StartCoroutine(Throws(i % 2));
  player.StepFrames(2, 0.1);
  EXPECT_EQ(CoroutineMgr::Count(), 1u);  // only the counter
}

TEST_F(CoroutineMgrTest, SameNameStopsTheOlderAndLogs) {
  int older = 0, newer = 0;
  CoroutineMgr::StartCoroutine(Counter(&older, 1.0f, 5), "X");
  CoroutineMgr::StartCoroutine(Counter(&newer, 1.0f, 3), "X");
  EXPECT_TRUE(WasLogged(LogType::Error, "X, 失败!"));
  // At 2.5 s the newer routine has stepped at about 0, 1 and 2 s. The older wrapper woke after its
  // 1 s wait, found itself stopped and must not have removed the newer entry.
  player.StepFrames(25, 0.1);
  EXPECT_EQ(older, 1);
  EXPECT_EQ(newer, 3);
  EXPECT_TRUE(CoroutineMgr::HasCoroutine("X")) << "the newer one still runs after the older wrapper ended";
  player.StepFrames(40, 0.1);
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("X"));
}

TEST_F(CoroutineMgrTest, OwnerDestroyedDuringWaitEndsRoutineAndWaitersGoOn) {
  auto* owner = engine::SceneObject::Create("owner");
  int steps = 0;
  bool after = false;
  auto h = CoroutineMgr::StartCoroutine(Counter(&steps, 1.0f, 5), "owned", engine::Ref<engine::Object>(owner));
  CoroutineMgr::StartCoroutine(WaitOn(h, &after), "waiter");
  engine::Object::Destroy(owner);
  // 1.5 s covers the 1 s wait after which the wrapper notices that its owner is gone; its end then
  // releases the waiter.
  player.StepFrames(15, 0.1);
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("owned"));
  EXPECT_TRUE(after);
}

TEST_F(CoroutineMgrTest, StopByNameDuringAWaitEndsTheWrapperAfterThatWait) {
  int steps = 0;
  bool after = false;
  auto h = CoroutineMgr::StartCoroutine(Counter(&steps, 5.0f, 3), "X");
  CoroutineMgr::StartCoroutine(WaitOn(h, &after), "waiter");
  CoroutineMgr::StopCoroutine("X");
  CoroutineMgr::StopCoroutine("unknown");
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("X")) << "the name is free at once";
  player.StepFrames(45, 0.1);
  EXPECT_FALSE(after) << "the wrapper ends only when the five-second wait is over";
  player.StepFrames(10, 0.1);
  EXPECT_TRUE(after);
  EXPECT_EQ(steps, 1);
}

TEST_F(CoroutineMgrTest, StartsThatCannotRunFailWithAnError) {
  int kept = 0;
  CoroutineMgr::StartCoroutine(Counter(&kept, 1.0f, 3), "kept");
  EXPECT_EQ(CoroutineMgr::StartCoroutine(std::shared_ptr<engine::Enumerator>(), "kept"), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "no routine to start under kept"));
  EXPECT_TRUE(CoroutineMgr::HasCoroutine("kept")) << "an absent routine does not stop the one under its name";

  // Before a manager has woken there is nothing to run a routine on.
  CoroutineMgr::ResetForTests();
  int steps = 0;
  EXPECT_EQ(CoroutineMgr::StartCoroutine(Counter(&steps, 1.0f, 2), "early"), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "early"));
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("early"));
  player.StepFrames(30, 0.1);
  EXPECT_EQ(steps, 0);
}

TEST_F(CoroutineMgrTest, SuspendHoldsStepsResumeContinues) {
  int steps = 0;
  CoroutineMgr::StartCoroutine(Counter(&steps, 0.5f, 10), "S");
  CoroutineMgr::SuspendCoroutine("S");
  CoroutineMgr::ResumeCoroutine("S");
  player.StepFrames(6, 0.1);
  EXPECT_EQ(steps, 2) << "suspend then resume before the next step changes nothing";
  CoroutineMgr::SuspendCoroutine("S");
  // A wake-up during these 3 s finds the routine suspended and only waits again. After the resume,
  // 0.6 s leaves room for one 0.5 s wait, hence one more step.
  player.StepFrames(30, 0.1);
  EXPECT_EQ(steps, 2);
  CoroutineMgr::ResumeCoroutine("S");
  player.StepFrames(6, 0.1);
  EXPECT_EQ(steps, 3);
  CoroutineMgr::SuspendCoroutine("nope");
}

TEST_F(CoroutineMgrTest, StopAllEmptiesTableAndNoFurtherSteps) {
  int a = 0, b = 0;
  CoroutineMgr::StartCoroutine(Counter(&a, 0.1f, 10), "A");
  CoroutineMgr::StartCoroutine(Counter(&b, 0.1f, 10));
  CoroutineMgr::StopAllCoroutines();
  EXPECT_FALSE(CoroutineMgr::HasCoroutine("A"));
  EXPECT_EQ(CoroutineMgr::Count(), 0u);
  // Without the stop, 2 s would be enough for all ten steps with their 0.1 s waits; the wrappers
  // now end at their next wake-up.
  player.StepFrames(20, 0.1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST_F(CoroutineMgrTest, AnonymousStartsGetDistinctNames) {
  int a = 0;
  CoroutineMgr::StartCoroutine(Counter(&a, 1.0f, 3));
  CoroutineMgr::StartCoroutine(Counter(&a, 1.0f, 3), "");
  EXPECT_EQ(CoroutineMgr::Count(), 2u);
}

TEST_F(CoroutineMgrTest, YieldObjectHoldsUntilDone) {
  auto gate = std::make_shared<Gate>();
  int steps = 0;
  CoroutineMgr::StartCoroutine(WaitGate(gate, &steps), "G");
  // The wrapper asks the gate again and again but does not step the routine, so five frames change
  // nothing.
  player.StepFrames(5, 0.1);
  EXPECT_EQ(steps, 1);
  gate->done = true;
  player.StepFrames(2, 0.1);
  EXPECT_EQ(steps, 2);
}

TEST_F(CoroutineMgrTest, MoreThanThousandEntriesLogsButStarts) {
  int n = 0;
  // No frame passes, so no entry leaves. The limit is tested before adding: start 1001 sees 1000
  // entries and stays quiet, start 1002 sees 1001 and logs.
  for (int i = 0; i < 1001; ++i) CoroutineMgr::StartCoroutine(Counter(&n, 10.0f, 2), "r" + std::to_string(i));
  EXPECT_FALSE(WasLogged(LogType::Error, "Coroutine数量太多!"));
  CoroutineMgr::StartCoroutine(Counter(&n, 10.0f, 2), "last");
  EXPECT_TRUE(WasLogged(LogType::Error, "Coroutine数量太多!"));
  EXPECT_TRUE(CoroutineMgr::HasCoroutine("last"));
}

TEST_F(CoroutineMgrTest, DelayCallFiresOnceAfterDelayUnlessManagerDestroyed) {
  int calls = 0;
  CoroutineMgr::DelayCall(2.0f, [&] { ++calls; });
  player.StepFrames(19, 0.1);
  EXPECT_EQ(calls, 0);
  player.StepFrames(3, 0.1);
  EXPECT_EQ(calls, 1);
  player.StepFrames(30, 0.1);
  EXPECT_EQ(calls, 1);

  CoroutineMgr::DelayCall(2.0f, [&] { ++calls; });
  // The manager's object carries the runner and is also the call's default owner, so its
  // destruction ends the pending call.
  engine::Object::Destroy(host);
  player.StepFrames(40, 0.1);
  EXPECT_EQ(calls, 1);
}

struct Settings : SingletonComponent<Settings> {};

TEST_F(CoroutineMgrTest, SingletonComponentRegistersAtWakeAndLogsWhenNeverSet) {
  Settings::CleanInstance();
  EXPECT_EQ(Settings::Instance(), nullptr);
  EXPECT_TRUE(
      WasLogged(LogType::Error, "SingletonComponent Object have no be init. type = (anonymous namespace)::Settings"));
  auto* earlier = engine::SceneObject::Create("earlier")->AddComponent<Settings>();
  EXPECT_EQ(Settings::Instance(), earlier);
  auto* go = engine::SceneObject::Create("s");
  auto* s = go->AddComponent<Settings>();
  EXPECT_EQ(Settings::Instance(), s) << "a later instance replaces the earlier one";
  engine::Object::Destroy(go);
  player.Frame();
  // The pointer is only compared here, not followed, since the component belonged to the destroyed
  // object.
  EXPECT_EQ(Settings::Instance(), s) << "a destroyed instance is still returned";
  Settings::CleanInstance();
  EXPECT_EQ(Settings::Instance(), nullptr);
}

}  // namespace
