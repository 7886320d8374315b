/*
 * Tests the frame-action scheduler with TestAction, which logs its label on each step of its own
 * work and "~" plus the label when it is destroyed. The run tests queue labelled actions, call
 * Update or UpdateQueue and compare the log, so one comparison covers both order and release. A
 * step can cost time by advancing the engine's Clock, which lets the budget tests work without
 * sleeping. The fixture's manager and log are shared by the helpers; tests that run a table of
 * cases make a manager for each case.
 */
#include "map/core/FrameActionManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tables/TableTesting.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"
#include "map/core/FrameActionDebugger.h"

namespace {

using engine::Clock;

// A small action: records its steps and its destruction, may advance the
// clock, run extra work, keep itself alive or be disabled.
class TestAction : public FrameAction {
 public:
  std::string label;
  int32_t objectId = 0;
  FrameActionType kind = FrameActionType::AddTileObject;
  std::vector<std::string>* log = nullptr;
  int64_t costNs = 0;
  // Called within the step, after the label is logged, so a test can add children, queue more
  // work, remove the action or throw while the scheduler is in the middle of Do.
  std::function<void(TestAction&)> work;
  bool enabled = true;
  bool alive = false;
  int finishes = 0;

  void DoImpl() override {
    log->push_back(label);
    if (costNs) Clock::Advance(costNs);
    if (work) work(*this);
  }
  void OnDestroyImpl() override { log->push_back("~" + label); }
  void OnFinish() override { ++finishes; }
  std::string debugInfo() const override { return label; }
  std::string name() const override { return "TestAction"; }
  bool isEnabled() const override { return enabled; }
  bool keepAlive() const override { return alive; }
  int64_t key() const override { return MakeKeyHelper(objectId, kind); }
  FrameActionType type() const override { return kind; }
};

class FrameActionManagerTest : public engine::testing::EngineTest {
 protected:
  KXW::testing::DRecords records;
  FrameActionManager manager;
  std::vector<std::string> log;

  ~FrameActionManagerTest() override { FrameActionQueue::ResetNodePoolForTests(); }

  std::shared_ptr<TestAction> Make(std::string label, int32_t id = 0,
                                   FrameActionType kind = FrameActionType::AddTileObject) {
    auto a = std::make_shared<TestAction>();
    a->label = std::move(label);
    a->objectId = id;
    a->kind = kind;
    a->log = &log;
    // Sets the stamp to -1. The default of 0 equals a new manager's first time stamp, so without
    // this call the action would look as if it had already run in that frame and would hold up its
    // queue.
    a->InitAction();
    return a;
  }
  std::vector<std::string> Labels(int queue) const {
    std::vector<std::string> out;
    for (auto* n = manager.GetActionQueue(queue)->frameActions().First(); n; n = n->Next())
      out.push_back(static_cast<TestAction&>(*n->Value).label);
    return out;
  }
  // Hands over the log and leaves it empty, so the next comparison sees only what happened since.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

TEST_F(FrameActionManagerTest, KeysQueuesAndStamps) {
  EXPECT_EQ(FrameAction::MakeKeyHelper(5, FrameActionType::ShowFrontTile), (int64_t{5} << 32) | 6);
  // The id -1 fills the high half with 0xFFFFFFFF, and the type 9 stays alone in the low half, so
  // a negative id does not disturb the type.
  EXPECT_EQ(FrameAction::MakeKeyHelper(-1, FrameActionType::SetObjectActive), static_cast<int64_t>(0xFFFFFFFF00000009));

  manager.Update();  // no queues: only the stamp moves
  manager.Update();
  EXPECT_EQ(manager.currentTimeStamp(), 2);
  EXPECT_EQ(manager.AddQueue("front"), 0);
  EXPECT_EQ(manager.AddQueue("grid"), 1);
  EXPECT_EQ(manager.AddQueue("front"), 0) << "one name, one queue";
  EXPECT_EQ(manager.actionQueueCount(), 2);
  EXPECT_EQ(manager.FindActionQueue("grid"), manager.GetActionQueue(1));
  EXPECT_EQ(manager.FindActionQueue("none"), nullptr);
  EXPECT_EQ(manager.GetActionQueue(2), nullptr);
  EXPECT_EQ(manager.GetActionQueue(-1), nullptr);
  // With two queues, 2 is the first invalid index. Methods that work on a queue throw for it,
  // where GetActionQueue above answers null.
  EXPECT_THROW(manager.AddAction(2, Make("x"), false), engine::ArgumentError);
  EXPECT_THROW(manager.IsQueuePaused(-1), engine::ArgumentError);
  manager.PauseQueue(1, true);
  EXPECT_TRUE(manager.IsQueuePaused(1));
  EXPECT_DOUBLE_EQ(manager.maxExecuteTimePerFrame(), 0.005);
}

TEST_F(FrameActionManagerTest, QueueOrderAndKeys) {
  int q = manager.AddQueue("q");
  FrameActionQueue& queue = *manager.GetActionQueue(q);
  manager.AddAction(q, Make("old", 1), false);
  // Each action of the batch goes to the front in turn, which reverses it: A, then B before A,
  // then C before B, with "old" behind them all.
  manager.AddActions(q, {Make("A", 2), Make("B", 3), Make("C", 4)}, true);
  EXPECT_EQ(Labels(q), (std::vector<std::string>{"C", "B", "A", "old"}));

  // An inserted action is found and removed by its own key.
  manager.InsertFrameAction(q, manager.FindActionPos(q, Make("", 3)->key()), Make("ins", 9));
  // The position given was B's node, so the new action follows B. The lookup used a throwaway
  // action with id 3, since an equal id and type make an equal key.
  EXPECT_EQ(Labels(q), (std::vector<std::string>{"C", "B", "ins", "A", "old"}));
  const int64_t ins = FrameAction::MakeKeyHelper(9, FrameActionType::AddTileObject);
  EXPECT_EQ(static_cast<TestAction*>(manager.FindAction(q, ins))->label, "ins");
  // Removal by key also destroys the action at once, as the log in the next check shows.
  EXPECT_TRUE(manager.RemoveAction(q, ins));
  EXPECT_EQ(Take(), (std::vector<std::string>{"~ins"}));
  EXPECT_FALSE(manager.HasAction(q, ins));

  manager.PromoteAction(q, manager.FindActionPos(q, Make("", 1)->key()));
  EXPECT_EQ(Labels(q), (std::vector<std::string>{"old", "C", "B", "A"}));

  // A repeated key: both queued, the key names the newer.
  manager.AddAction(q, Make("newer", 1), false);
  EXPECT_EQ(queue.frameActions().Count(), 5);
  EXPECT_EQ(static_cast<TestAction*>(manager.FindAction(q, Make("", 1)->key()))->label, "newer");

  // The older runs and is released; the key stays with the newer, which can still be cancelled.
  manager.SetMaxExecuteTimePerFrame(1.0);
  // One second is ample for these steps, so a single call drains the queue. Both actions with id 1
  // run, because the run follows the list and not the keys.
  manager.UpdateQueue(q);
  EXPECT_EQ(Take(), (std::vector<std::string>{"old", "~old", "C", "~C", "B", "~B", "A", "~A", "newer", "~newer"}));
  for (int id : {1, 2, 3, 4}) {
    EXPECT_FALSE(manager.HasAction(q, Make("", id)->key())) << id;
    EXPECT_FALSE(manager.RemoveAction(q, Make("", id)->key())) << id;
  }

  manager.SetMaxExecuteTimePerFrame(0.0);  // the run stops after each step
  manager.AddAction(q, Make("first", 1), false);
  manager.AddAction(q, Make("second", 1), false);
  manager.UpdateQueue(q);
  EXPECT_EQ(Take(), (std::vector<std::string>{"first", "~first"}));
  EXPECT_TRUE(manager.HasAction(q, Make("", 1)->key())) << "the key still names \"second\"";
  EXPECT_TRUE(manager.RemoveAction(q, Make("", 1)->key()));
  EXPECT_EQ(Take(), (std::vector<std::string>{"~second"}));
  EXPECT_TRUE(queue.frameActions().Empty());
}

TEST_F(FrameActionManagerTest, RemoveActionsOfTypeSparesARunningAction) {
  int q = manager.AddQueue("q");
  auto running = Make("running", 1, FrameActionType::ShowFrontTile);
  running->work = [this](TestAction& self) {
    // Adds the pair only once, even if DoImpl were called again for another round.
    if (self.childActions.empty()) self.AddChildActions({Make("c1"), Make("c2")});
  };
  manager.AddAction(q, running, false);
  manager.AddAction(q, Make("hide", 2, FrameActionType::HideFrontTile), false);
  manager.AddAction(q, Make("show", 3, FrameActionType::ShowFrontTile), false);
  // A zero budget ends the run after one step, which leaves the first action between its own work
  // and its first child: index 0 of 2 children.
  manager.SetMaxExecuteTimePerFrame(0.0);
  manager.Update();  // the first step adds the children: now running
  EXPECT_TRUE(running->IsRunning());
  // "running" and "show" both have this type, but only "show" has not started, so it alone is
  // removed and the call still returns true.
  EXPECT_TRUE(manager.RemoveActionsOfType(q, FrameActionType::ShowFrontTile));
  EXPECT_EQ(Labels(q), (std::vector<std::string>{"running", "hide"}));
  EXPECT_FALSE(manager.RemoveActionsOfType(q, FrameActionType::UpdateTileObject));
  // Removing the running action by key destroys it with its children.
  Take();
  EXPECT_TRUE(manager.RemoveAction(q, running->key()));
  EXPECT_EQ(Take(), (std::vector<std::string>{"~c1", "~c2", "~running"}));
  // The test's own pointer keeps the action readable after its removal. The index is back at -1,
  // so an action that is used again starts with its own work.
  EXPECT_EQ(running->nextExecutingChildActionIndex, -1);
}

// With both children enabled, the parent takes three steps within one Update: its own work sets
// the index to 0, c1 moves it to 1 and c2 to 2, which equals the child count and finishes the
// parent.
TEST_F(FrameActionManagerTest, StepsOfActionsWithChildren) {
  struct Case {
    const char* name;
    bool enabled;
    bool keepAlive;
    int frames;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      // DoImpl first, then one child per step; the parent is not finished by the step that added them.
      {"children one per step", true, false, 1, {"p", "c1", "c2", "~c1", "~c2", "~p"}},
      // A disabled action finishes at its next step without stepping a child.
      {"disabled", false, false, 1, {"p", "~c1", "~c2", "~p"}},
      // Kept alive: the whole sequence once per frame, OnFinish and DoImpl again next frame.
      {"kept alive", true, true, 2, {"p", "c1", "c2", "p", "c1", "c2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager per case starts again at stamp 0 and with no queued actions.
    FrameActionManager m;
    int q = m.AddQueue("q");
    log.clear();
    auto parent = Make("p");
    parent->enabled = c.enabled;
    parent->alive = c.keepAlive;
    parent->work = [this](TestAction& self) {
      if (self.childActions.empty()) {
        self.AddChildAction(Make("c1"));
        self.AddChildAction(Make("c2"));
      }
    };
    m.AddAction(q, parent, false);
    for (int f = 0; f < c.frames; ++f) m.Update();
    EXPECT_EQ(log, c.log);
    if (c.keepAlive) {
      // OnFinish is called when the next round begins, not when a round ends, so two rounds give
      // one call.
      EXPECT_EQ(parent->finishes, 1);
      // The first Update ran under stamp 0 and the second under stamp 1.
      EXPECT_EQ(parent->executeTimeStamp, 1);
      EXPECT_TRUE(m.HasAction(q, parent->key()));
      m.RemoveAction(q, parent->key());
    }
  }
}

TEST_F(FrameActionManagerTest, KeptAliveHeadStampedThisFrameLeavesTheQueueForTheNext) {
  int q0 = manager.AddQueue("zero");
  int q1 = manager.AddQueue("one");
  auto tick = Make("tick", 1);
  tick->alive = true;
  manager.AddAction(q0, tick, false);
  manager.AddAction(q0, Make("behind", 2), false);
  manager.AddAction(q1, Make("other", 3), false);
  // Meeting the stamped head ends only that queue's turn. Execute reports budget left over, so
  // Update goes on to queue "one".
  manager.Update();
  // tick runs, goes to the end; behind runs; tick is at the head again with this frame's stamp.
  EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "behind", "~behind", "other", "~other"}));
  // "tick" is waiting at the head with stamp 0. In the next frame, stamp 1, it runs first and
  // moves behind "late"; when "late" is gone it is at the head again with the current stamp, and
  // the queue stops.
  manager.AddAction(q0, Make("late", 4), false);
  manager.Update();
  EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "late", "~late"}));
  EXPECT_EQ(Labels(q0), (std::vector<std::string>{"tick"}));
}

TEST_F(FrameActionManagerTest, TheBudgetEndsTheFrameAfterTheStepThatReachesIt) {
  struct Case {
    const char* name;
    int64_t costMs;
    int stepsInFirstFrame;  // 5 ms budget, tested after each step
  };
  // Steps of 1 ms reach 5 ms exactly at the fifth. Steps of 3 ms stand at 3 after the first and at
  // 6 after the second, which ends the frame.
  const Case cases[] = {{"1 ms steps", 1, 5}, {"3 ms steps", 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameActionManager m;
    int q0 = m.AddQueue("zero");
    int q1 = m.AddQueue("one");
    log.clear();
    for (int i = 0; i < 8; ++i) {
      auto a = Make("a" + std::to_string(i), i);
      a->costNs = c.costMs * 1'000'000;
      m.AddAction(q0, a, false);
    }
    m.AddAction(q1, Make("starved", 100), false);
    const int64_t before = Clock::MonotonicNs();
    m.Update();
    const int64_t spent = Clock::MonotonicNs() - before;
    EXPECT_EQ(m.GetActionQueue(q0)->frameActions().Count(), 8 - c.stepsInFirstFrame);
    EXPECT_GE(spent, 5'000'000);
    // The longest case spends 6 ms, under its limit of 5 + 3 = 8.
    EXPECT_LT(spent, 5'000'000 + c.costMs * 1'000'000) << "never more than one step over";
    EXPECT_EQ(std::count(log.begin(), log.end(), "starved"), 0) << "queue 1 gets no step";
    // Four more frames are enough for both cases. With 1 ms steps, three actions remain and the
    // second frame has budget left after them. With 3 ms steps, six remain and take three full
    // frames, so "starved" runs in the fourth.
    for (int f = 0; f < 4; ++f) m.Update();
    EXPECT_EQ(std::count(log.begin(), log.end(), "starved"), 1) << "served once queue 0 leaves budget over";
  }
}

TEST_F(FrameActionManagerTest, WorkQueuedDuringAStepRunsInTheSameFrame) {
  int q0 = manager.AddQueue("zero");
  int q1 = manager.AddQueue("one");
  auto spawner = Make("spawner", 1);
  spawner->work = [&](TestAction&) {
    // This puts "head" in front of the running spawner, yet the spawner is the one released next:
    // Execute unlinks the node it took before the step, not whatever is first afterwards.
    manager.AddAction(q0, Make("head", 2), true);
    // Queue "one" has not had its turn in this Update yet, so the new action is picked up in the
    // same frame.
    manager.AddAction(q1, Make("elsewhere", 3), false);
  };
  manager.AddAction(q0, spawner, false);
  manager.Update();
  EXPECT_EQ(Take(), (std::vector<std::string>{"spawner", "~spawner", "head", "~head", "elsewhere", "~elsewhere"}));
}

TEST_F(FrameActionManagerTest, AThrowingStepIsLoggedAndReleasedAndTheRunGoesOn) {
  int q = manager.AddQueue("q");
  auto bad = Make("bad", 1);
  // Asks to be kept alive, to show that a failure overrules it; otherwise the action would go to
  // the end of the queue and throw again next frame.
  bad->alive = true;
  bad->work = [](TestAction&) { throw std::runtime_error("broken step"); };
  manager.AddAction(q, bad, false);
  manager.AddAction(q, Make("good", 2), false);
  manager.Update();
  EXPECT_EQ(Take(), (std::vector<std::string>{"bad", "~bad", "good", "~good"}));
  const auto lines = records.Messages();
  // One record means one failed step: the action was not tried a second time, and "good" behind it
  // ran without an error.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("broken step"), std::string::npos) << lines[0];
  EXPECT_FALSE(manager.HasAction(q, bad->key()));
}

TEST_F(FrameActionManagerTest, AStepThatRemovesItsOwnActionLeavesTheQueueSound) {
  int q = manager.AddQueue("q");
  auto self = Make("self", 1);
  // The action is destroyed inside its own step, so the run must not release it again afterwards.
  // A single "~self" in the log shows that it does not, and "next" still gets its turn.
  self->work = [&](TestAction& a) { manager.RemoveAction(q, a.key()); };
  manager.AddAction(q, self, false);
  manager.AddAction(q, Make("next", 2), false);
  manager.Update();
  EXPECT_EQ(Take(), (std::vector<std::string>{"self", "~self", "next", "~next"}));
  EXPECT_TRUE(manager.GetActionQueue(q)->frameActions().Empty());
}

TEST_F(FrameActionManagerTest, UpdateQueueKeepsTheFlagAndSetsRunOnce) {
  int q = manager.AddQueue("q");
  FrameActionQueue& queue = *manager.GetActionQueue(q);
  // Differs from the mode that UpdateQueue sets for its run, so the check below can tell a
  // restored flag from one left changed.
  queue.flag = FrameActionFlag::kRunOneAction;
  manager.AddAction(q, Make("a", 1), false);
  manager.UpdateQueue(q);
  EXPECT_EQ(queue.flag, FrameActionFlag::kRunOneAction);
  EXPECT_TRUE(queue.runOnce);
  // Running a single queue counts as a frame of its own and moves the stamp from 0 to 1.
  EXPECT_EQ(manager.currentTimeStamp(), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a", "~a"}));
}

TEST_F(FrameActionManagerTest, AnAttachedDebuggerHearsRefreshes) {
  engine::SceneObject* o = engine::SceneObject::Create("debugger");
  // Turns false once the object is destroyed, which is how the test observes the destruction at
  // the end.
  engine::Ref<engine::SceneObject> held(o);
  auto* debugger = o->AddComponent<FrameActionDebugger>();
  int refreshes = 0;
  debugger->refreshEvent.Add([&] { ++refreshes; });
  manager.SetDebugger(debugger);
  int q = manager.AddQueue("q");
  manager.AddAction(q, Make("a", 1), false);
  // Key 99 matches nothing, yet this still counts as a refresh, since RemoveAction notifies before
  // it looks for the action.
  manager.RemoveAction(q, 99);
  manager.Update();
  manager.UpdateQueue(q);  // no refresh
  // AddAction, RemoveAction and Update give one each; AddQueue and UpdateQueue give none.
  EXPECT_EQ(refreshes, 3);
  manager.OnDestroy();
  // OnDestroy only requests the destruction; it is carried out here, so the check has to come
  // after this call.
  engine::Object::ProcessPendingDestroys(0.0);
  EXPECT_FALSE(held) << "the debugger's object is destroyed";
  // The manager still works without its debugger: the reference was cleared, so nothing is
  // notified and the count stays at 3.
  manager.Update();
  EXPECT_EQ(refreshes, 3);
}

}  // namespace
