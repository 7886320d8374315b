/*
 * Runs coroutine routines and timed calls through whole player frames and checks at which point of
 * a frame each step lands. Routines and the Host component append words to one shared list,
 * gSteps, and a test compares it with the order it expects; Take empties the list, so the next
 * check sees only what happened since. Starting a routine already runs its first step, so an entry
 * or a count exists before the first frame. Later tests end routines through stops, destruction,
 * deactivation and exceptions, and the last one covers Invoke calls in game time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> gSteps;

class Host : public Behaviour {
 public:
  void Update() override { gSteps.push_back("Update"); }
  void LateUpdate() override { gSteps.push_back("LateUpdate"); }
};

// An operation finished from outside.
class Operation : public AsyncOperation {
 public:
  void Finish() { Complete(); }
  int polls = 0;
  void Poll() override { ++polls; }
};

// Both parameters are taken by value, so they live in the coroutine frame; a reference to a
// caller's temporary would dangle after the first suspension.
Routine Waits(WaitValue wait, std::string label) {
  gSteps.push_back(label + " begins");
  co_yield wait;
  gSteps.push_back(label + " resumes");
}

// Counts its own steps: one inside the start and one for each frame it then lives, so three frames
// give 4. It keeps only the pointer, so the int must outlive the last step.
Routine Counter(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame();
  }
}

Routine Inner() {
  gSteps.push_back("inner 1");
  co_yield nullptr;
  gSteps.push_back("inner 2");
}

Routine Outer() {
  gSteps.push_back("outer 1");
  co_yield Inner();
  gSteps.push_back("outer 2");
}

Routine Thrower() {
  gSteps.push_back("thrower 1");
  co_yield nullptr;
  throw std::runtime_error("step failed");
}

Routine WaitOn(std::shared_ptr<RoutineHandle> other) {
  co_await other;
  gSteps.push_back("waiter resumes");
}

// A hand-written enumerator that yields its waits from a list.
class ListEnumerator : public Enumerator {
 public:
  explicit ListEnumerator(std::vector<WaitValue> waits) : waits_(std::move(waits)) {}
  bool MoveNext() override {
    // The number is logged before it advances, and the call that finds no more waits logs too: two
    // waits give "list 0", "list 1" and "list 2".
    gSteps.push_back("list " + std::to_string(index_));
    return index_++ < waits_.size();
  }
  // After MoveNext, index_ is one past the current wait, hence the minus one; before the first
  // call and after the last there is no current wait, and nullptr stands in.
  WaitValue Current() const override { return index_ > 0 && index_ <= waits_.size() ? waits_[index_ - 1] : nullptr; }
  void Reset() override { index_ = 0; }

 private:
  std::vector<WaitValue> waits_;
  size_t index_ = 0;
};

class RoutineTest : public testing::EngineTest {
 protected:
  RoutineTest() {
    gSteps.clear();
    host = SceneObject::Create("host")->AddComponent<Host>();
    // A fixed step falls due only once game time reaches 1000 s, so the frames here, the longest
    // of them 100 s, run none.
    Time::SetFixedDeltaTime(1000.0f);
  }
  std::vector<std::string> Take() {
    auto out = gSteps;
    gSteps.clear();
    return out;
  }
  Host* host;
};

TEST_F(RoutineTest, FirstStepRunsInsideStart) {
  auto h = host->StartCoroutine(Waits(nullptr, "r"));
  EXPECT_THAT(Take(), ElementsAre("r begins"));
  EXPECT_FALSE(h->IsDone());
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("Update", "r resumes", "LateUpdate"));
  EXPECT_TRUE(h->IsDone());
  EXPECT_EQ(RoutineRunner::RunningCount(), 0u);
}

TEST_F(RoutineTest, EachWaitResumesAtItsPoint) {
  struct Case {
    const char* name;
    WaitValue wait;
    int framesBeforeResume;  // frames of 0.125 s that pass without a resume
    bool resumesAfterLateUpdate;
  } cases[] = {
      {"next frame", nullptr, 0, false},
      {"seconds", Seconds(0.5f), 3, false},  // resumes in the frame where game time reaches 0.5
      {"end of frame", EndOfFrame(), 0, true},
      {"anything else", std::make_shared<Yieldable>(), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->StartCoroutine(Waits(c.wait, "r"));
    Take();
    // For the 0.5 s wait, three frames reach 0.375 and the fourth reaches 0.5. The value 0.125 is
    // exact in binary, so no rounding shifts the frame.
    for (int i = 0; i < c.framesBeforeResume; ++i) {
      player.Step(0.125);
      EXPECT_THAT(Take(), ElementsAre("Update", "LateUpdate"));
    }
    player.Step(0.125);
    if (c.resumesAfterLateUpdate) EXPECT_THAT(Take(), ElementsAre("Update", "LateUpdate", "r resumes"));
    else EXPECT_THAT(Take(), ElementsAre("Update", "r resumes", "LateUpdate"));
  }
}

TEST_F(RoutineTest, EndOfFrameFromTheEndOfFrameWaitsForTheNextFrame) {
  struct Twice {
    static Routine Run() {
      co_yield EndOfFrame();
      gSteps.push_back("first");
      co_yield EndOfFrame();
      gSteps.push_back("second");
    }
  };
  // The second wait begins during the end-of-frame phase itself; resuming it in that same phase
  // would put "first" and "second" in one frame.
  host->StartCoroutine(Twice::Run());
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("Update", "LateUpdate", "first"));
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("Update", "LateUpdate", "second"));
}

TEST_F(RoutineTest, SecondsAreScaledGameTime) {
  host->StartCoroutine(Waits(Seconds(0.25f), "r"));
  Time::SetTimeScale(0.0f);
  // At scale 0 these 20 frames add 2.5 s of unscaled time but no game time, so the wait gets no
  // nearer to its 0.25 s.
  player.StepFrames(20, 0.125);
  EXPECT_THAT(Take(), ::testing::Not(::testing::Contains("r resumes")));
  EXPECT_FLOAT_EQ(Time::UnscaledTime(), 2.5f);
  Time::SetTimeScale(2.0f);
  player.Step(0.125);  // 0.25 of game time in one frame
  EXPECT_THAT(Take(), ElementsAre("Update", "r resumes", "LateUpdate"));
}

TEST_F(RoutineTest, OperationIsPolledUntilDone) {
  auto op = std::make_shared<Operation>();
  auto h = host->StartCoroutine(Waits(op, "r"));
  player.StepFrames(3, 0.01);
  EXPECT_EQ(op->polls, 3);
  op->Finish();
  EXPECT_FALSE(h->IsDone());
  player.Step(0.01);
  EXPECT_TRUE(h->IsDone());
  EXPECT_THAT(Take(), ::testing::Contains("r resumes"));
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndFirst) {
  host->StartCoroutine(Outer());
  EXPECT_THAT(Take(), ElementsAre("outer 1", "inner 1"));
  player.Step(0.01);  // the inner one ends and the outer goes on in the same step
  EXPECT_THAT(Take(), ElementsAre("Update", "inner 2", "outer 2", "LateUpdate"));
}

TEST_F(RoutineTest, UserEnumeratorRunsAsARoutineAndNested) {
  host->StartCoroutine(std::make_shared<ListEnumerator>(std::vector<WaitValue>{nullptr, EndOfFrame()}));
  EXPECT_THAT(Take(), ElementsAre("list 0"));
  player.Step(0.01);
  // The null wait ends after Update and the end-of-frame wait after LateUpdate, so two list steps
  // fall into one frame; the second finds the list used up and ends the routine.
  EXPECT_THAT(Take(), ElementsAre("Update", "list 1", "LateUpdate", "list 2"));
  struct Wrapper {
    static Routine Run() {
      co_yield std::make_shared<ListEnumerator>(std::vector<WaitValue>(1));  // one wait for the next frame
      gSteps.push_back("after list");
    }
  };
  host->StartCoroutine(Wrapper::Run());
  EXPECT_THAT(Take(), ElementsAre("list 0"));
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("Update", "list 1", "after list", "LateUpdate"));
}

TEST_F(RoutineTest, WaitingOnAHandleGoesOnWhenThatRoutineEndsHoweverItEnds) {
  Ref<Host> other;
  enum class End { Finishes, Stopped, OwnerDestroyed, OwnerInactive };
  for (End end : {End::Finishes, End::Stopped, End::OwnerDestroyed, End::OwnerInactive}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Needed on the first pass, and again after the pass that destroyed the previous host.
    if (!other) other = SceneObject::Create("other")->AddComponent<Host>();
    other->GetSceneObject()->SetActive(true);
    auto awaited = other->StartCoroutine(Waits(Seconds(100.0f), "awaited"));
    auto waiter = host->StartCoroutine(WaitOn(awaited));
    player.Step(0.01);
    EXPECT_FALSE(waiter->IsDone());
    switch (end) {
      case End::Finishes: player.Step(100.0); break;
      case End::Stopped: other->StopCoroutine(awaited); break;
      case End::OwnerDestroyed: Object::DestroyImmediate(other->GetSceneObject()); break;
      case End::OwnerInactive: other->GetSceneObject()->SetActive(false); break;
    }
    player.Step(0.01);
    EXPECT_TRUE(awaited->IsDone());
    EXPECT_TRUE(waiter->IsDone());
    EXPECT_THAT(Take(), ::testing::Contains("waiter resumes"));
  }
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwner) {
  int stopped = 0, all1 = 0, all2 = 0, inactive = 0, destroyed = 0, disabled = 0;
  auto h = host->StartCoroutine(Counter(&stopped));
  host->StartCoroutine(Counter(&all1));
  host->StartCoroutine(Counter(&all2));
  auto* second = SceneObject::Create("second")->AddComponent<Host>();
  second->StartCoroutine(Counter(&inactive));
  auto* third = SceneObject::Create("third")->AddComponent<Host>();
  third->StartCoroutine(Counter(&destroyed));
  auto* fourth = SceneObject::Create("fourth")->AddComponent<Host>();
  fourth->StartCoroutine(Counter(&disabled));

  player.Step(0.01);
  host->StopCoroutine(h);
  second->GetSceneObject()->SetActive(false);
  Object::Destroy(third->GetSceneObject());
  fourth->SetEnabled(false);  // a disabled behaviour's routines go on
  player.Step(0.01);
  host->StopAllCoroutines();
  second->GetSceneObject()->SetActive(true);  // reactivating does not bring them back
  player.StepFrames(3, 0.01);

  // Each count is 1 from the start plus the frames lived: the stopped and the inactive one got one
  // frame, those ended by StopAllCoroutines two, and the disabled behaviour's routine 1 + 1 + 1 +
  // 3 = 6.
  EXPECT_EQ(stopped, 2);
  EXPECT_EQ(all1, 3);
  EXPECT_EQ(all2, 3);
  EXPECT_EQ(inactive, 2);
  EXPECT_EQ(destroyed, 3);  // destroyed at the end of the second frame
  EXPECT_EQ(disabled, 6);
  EXPECT_EQ(RoutineRunner::RunningCount(), 1u);
}

TEST_F(RoutineTest, RoutineThatStopsItselfTakesNoFurtherStep) {
  struct Self {
    static Routine Run(Host* host, std::shared_ptr<RoutineHandle>* me) {
      // The start runs the first step before it returns the handle, so the caller's pointer is
      // still null then; this yield puts off reading it until the first frame.
      co_yield nullptr;
      // A stop from within a step does not cut that step short: the routine runs on to its next
      // yield and ends there.
      host->StopCoroutine(*me);
      gSteps.push_back("after stop, same step");
      co_yield nullptr;
      gSteps.push_back("never");
    }
  };
  std::shared_ptr<RoutineHandle> me;
  me = host->StartCoroutine(Self::Run(host, &me));
  player.StepFrames(3, 0.01);
  EXPECT_THAT(Take(), ::testing::Contains("after stop, same step"));
  EXPECT_TRUE(me->IsDone());
  EXPECT_THAT(gSteps, ::testing::Not(::testing::Contains("never")));
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineAndIsLogged) {
  int count = 0;
  auto bad = host->StartCoroutine(Thrower());
  host->StartCoroutine(Counter(&count));
  player.StepFrames(3, 0.01);
  EXPECT_TRUE(bad->IsDone());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(CountLogged(LogType::Exception), 1u);
  EXPECT_TRUE(WasLogged(LogType::Exception, "step failed"));

  struct Nested {
    static Routine Run() {
      co_yield Thrower();
      gSteps.push_back("never");
    }
  };
  auto nested = host->StartCoroutine(Nested::Run());
  player.StepFrames(2, 0.01);
  EXPECT_TRUE(nested->IsDone());
  EXPECT_THAT(gSteps, ::testing::Not(::testing::Contains("never")));
  // The nested failure adds one entry, not one for each level, and ends the outer routine as well.
  EXPECT_EQ(CountLogged(LogType::Exception), 2u);
}

TEST_F(RoutineTest, RoutineThatDestroysItsOwnerAndThenFailsIsLogged) {
  struct Wrecker {
    static Routine Run(Host* host) {
      // Puts the destruction into a step of the frame loop, so the runner has to finish that step
      // and log its exception after the owner was destroyed.
      co_yield nullptr;
      Object::DestroyImmediate(host->GetSceneObject());  // frees the owner but for the runner's hold
      throw std::runtime_error("failed after destroying its owner");
    }
  };
  auto h = host->StartCoroutine(Wrecker::Run(host));
  player.Step(0.01);
  EXPECT_TRUE(h->IsDone());
  EXPECT_TRUE(WasLogged(LogType::Exception, "failed after destroying its owner"));
  EXPECT_EQ(RoutineRunner::RunningCount(), 0u);
}

TEST_F(RoutineTest, ManyOwnersStopAndRestartInAnyOrder) {
  // Owners' lists and the runner's list stay in step through stops, restarts and frames.
  std::vector<Host*> hosts;
  std::vector<int> counts(60);
  std::vector<std::shared_ptr<RoutineHandle>> handles;
  for (int i = 0; i < 6; ++i) hosts.push_back(SceneObject::Create("h" + std::to_string(i))->AddComponent<Host>());
  for (int i = 0; i < 60; ++i) handles.push_back(hosts[i % 6]->StartCoroutine(Counter(&counts[i])));
  for (int i = 0; i < 60; i += 7) hosts[i % 6]->StopCoroutine(handles[i]);
  hosts[1]->StopAllCoroutines();
  player.Step(0.01);
  hosts[2]->StopAllCoroutines();
  // The first routine of index 3 still runs, so both add to one count: 4 from the first, and 1 + 2
  // = 3 from this one, which missed the first frame.
  handles[3] = hosts[3]->StartCoroutine(Counter(&counts[3]));
  player.StepFrames(2, 0.01);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    int expected = 4;
    // The cases follow the order of the stops: 14 was stopped singly and also belongs to host 2,
    // and the earlier stop leaves it at 1, not 2.
    if (i % 6 == 1) expected = 1;
    else if (i % 7 == 0) expected = 1;
    else if (i % 6 == 2) expected = 2;
    if (i == 3) expected = 4 + 3;
    EXPECT_EQ(counts[i], expected);
  }
  EXPECT_EQ(RoutineRunner::RunningCount(hosts[1]), 0u);
  EXPECT_EQ(RoutineRunner::RunningCount(hosts[0]), 10u - 2u);  // 0 and 42 were stopped
}

TEST_F(RoutineTest, StartIsRefusedOnAnInactiveOrDestroyedOwner) {
  host->GetSceneObject()->SetActive(false);
  EXPECT_EQ(host->StartCoroutine(Waits(nullptr, "r")), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "inactive"));
  Object::DestroyImmediate(host->GetSceneObject());
  auto fresh = std::make_shared<Host>();  // held, so its memory outlives its destruction
  SceneObject::Create("fresh")->AddComponent(fresh);
  Object::DestroyImmediate(fresh.get());
  EXPECT_EQ(fresh->StartCoroutine(Waits(nullptr, "r")), nullptr);
  // A refused start runs no first step either, or "r begins" would be in the list.
  EXPECT_THAT(Take(), ::testing::IsEmpty());
}

TEST_F(RoutineTest, TimedCallsRunInGameTimeAndSurviveReenabling) {
  std::vector<std::string> calls;
  host->Invoke("once", [&] { calls.push_back("once@" + std::to_string(Time::GameTime())); }, 0.25f);
  host->InvokeRepeating("tick", [&] { calls.push_back("tick@" + std::to_string(Time::GameTime())); }, 0.125f, 0.25f);
  host->Invoke("cancelled", [&] { calls.push_back("cancelled"); }, 0.125f);
  host->CancelInvoke("cancelled");
  EXPECT_TRUE(host->IsInvoking("tick"));
  EXPECT_FALSE(host->IsInvoking("cancelled"));
  host->SetEnabled(false);
  host->SetEnabled(true);
  player.StepFrames(5, 0.125);
  // The single call is due at 0.25 and the repeating one at 0.125, 0.375 and 0.625; five frames of
  // 0.125 s end at 0.625, and the cancelled call is absent.
  EXPECT_THAT(calls, ElementsAre("tick@0.125000", "once@0.250000", "tick@0.375000", "tick@0.625000"));
  host->CancelInvoke();
  EXPECT_FALSE(host->IsInvoking());

  int late = 0;
  host->InvokeRepeating("catch-up", [&] { ++late; }, 0.0f, 0.125f);
  player.Step(0.5);  // every repetition that fell due in the frame runs
  // Due at 0, 0.125, 0.25, 0.375 and 0.5, both ends included, hence five.
  EXPECT_EQ(late, 5);
  // Destroying the behaviour drops its timed calls; the further second would otherwise add eight.
  Object::DestroyImmediate(host);
  player.Step(1.0);
  EXPECT_EQ(late, 5);
}

}  // namespace
}  // namespace engine
