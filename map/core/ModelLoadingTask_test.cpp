/*
 * Checks the loading queue's order, refusal, cancelling and frame budget without real time or real
 * models. Each TimedTask advances a simulated clock that the queue reads, records its id through
 * the callback and counts its OnDestroy calls. The fixture registers objects 1 to 12, because Load
 * skips the callback for an id the map does not know.
 */
#include "map/core/ModelLoadingTask.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "map/core/BaseObject.h"
#include "map/core/Map.h"

namespace {

using KXW::Map::BaseObject;

class LoadedThing : public BaseObject {
 public:
  explicit LoadedThing(int32_t id) : BaseObject(id, KXW::Map::ObjectFlag::kAddToObjectList) {}
  void OnDestroy() override {}
};

// A task that takes simulated time on the queue's clock.
class TimedTask : public ModelLoadingTask {
 public:
  // The id is recorded in the callback, not in LoadImpl, so the list shows which callbacks were
  // reached and in what order.
  TimedTask(int32_t id, float priority, double* now, double seconds, std::vector<int32_t>* ran, int* destroyed)
      : ModelLoadingTask(id, [ran, id](const std::shared_ptr<ModelBase>&, bool) { ran->push_back(id); }, priority),
        mNow(now),
        mSeconds(seconds),
        mDestroyed(destroyed) {}
  void OnDestroy() override { ++*mDestroyed; }

 protected:
  // The null model makes Load report failure, but the callback still runs and the id is still
  // recorded.
  std::shared_ptr<ModelBase> LoadImpl() override {
    *mNow += mSeconds;
    return nullptr;
  }

 private:
  double* mNow;
  double mSeconds;
  int* mDestroyed;
};

class ModelLoadingTaskTest : public engine::testing::EngineTest {
 protected:
  ModelLoadingTaskTest() {
    queue.SetClock([this] { return now; });
    for (int32_t id = 1; id <= 12; ++id) things.push_back(std::make_shared<LoadedThing>(id));
  }
  // This body runs before the member map is destroyed, so currentMap is cleared while the map
  // still exists.
  ~ModelLoadingTaskTest() override { Map::currentMap = nullptr; }
  void Add(int32_t id, float priority, double seconds = 0) {
    queue.AddTask(std::make_shared<TimedTask>(id, priority, &now, seconds, &ran, &destroyed));
  }

  Map map{false};
  ModelLoadingTaskManager queue;
  std::vector<std::shared_ptr<LoadedThing>> things;
  double now = 0;
  std::vector<int32_t> ran;
  int destroyed = 0;
};

// Insertion puts 4 ahead of 3 at priority 3, and 7, 6, 5 in that order at priority 0. The tasks
// take no simulated time, so one Update drains the queue.
TEST_F(ModelLoadingTaskTest, RunsByPriorityNewestFirstAmongEquals) {
  Add(1, 5);
  Add(2, 1);
  Add(3, 3);
  Add(4, 3);
  Add(5, 0);
  Add(6, 0);
  Add(7, 0);
  queue.SetLoadingTimeThreshold(1000);
  queue.Update();
  EXPECT_EQ(ran, (std::vector<int32_t>{7, 6, 5, 2, 4, 3, 1}));
  EXPECT_EQ(destroyed, 7) << "tasks that ran go back to their pool";
  EXPECT_EQ(queue.taskCount(), 0u);
}

TEST_F(ModelLoadingTaskTest, RefusedAndCancelledTasks) {
  Add(1, 2);
  Add(2, 2);
  Add(1, 0);  // refused: the queued one keeps its place
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(queue.ContainsTask(1));
  queue.CancelTask(2);
  queue.CancelTask(9);
  // One refusal plus one cancel; id 9 was not queued, so cancelling it adds nothing.
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(queue.ContainsTask(2));
  Add(3, 2);
  queue.Update();
  queue.Update();
  // Tasks 1 and 3 share priority 2, and 3 was added later, so it runs first. The refused task of
  // priority 0 did not move 1 forward.
  EXPECT_EQ(ran, (std::vector<int32_t>{3, 1}));
}

TEST_F(ModelLoadingTaskTest, BudgetPerFrame) {
  // 1 ms tasks at a 2 ms budget: two a frame.
  for (int32_t id = 1; id <= 5; ++id) Add(id, static_cast<float>(id), 0.001);
  queue.Update();
  EXPECT_EQ(ran.size(), 2u);
  queue.Update();
  EXPECT_EQ(ran.size(), 4u);
  // A 10 ms task still runs, alone.
  Add(10, 0, 0.010);
  queue.Update();
  // Task 10 has the lowest priority value and goes before the waiting 5. Its 10 ms exceed the 2 ms
  // budget, so 5 stays queued.
  EXPECT_EQ(ran, (std::vector<int32_t>{1, 2, 3, 4, 10}));

  struct Case {
    int64_t ms;
    double seconds;
  };
  for (Case c : {Case{0, 0.001}, Case{1, 0.001}, Case{2, 0.002}, Case{10, 0.010}}) {
    queue.SetLoadingTimeThreshold(c.ms);
    EXPECT_DOUBLE_EQ(queue.loadTimeThreshold(), c.seconds) << c.ms;
  }
}

TEST_F(ModelLoadingTaskTest, DestroyedObjectGetsNoCallback) {
  Add(4, 0);
  map.DestroyObject(4);
  queue.Update();
  EXPECT_TRUE(ran.empty());
  // The task is still removed from the queue and destroyed, though its callback was skipped.
  EXPECT_EQ(destroyed, 1);

  // A map object without object data: the model cannot be made.
  bool called = false, success = true;
  // Object 5 exists, so Load gets past its first check, but LoadedThing is no IMapObjectData and
  // LoadImpl returns null. Starting success at true proves that the callback wrote the false.
  auto task = MapObjectModelLoadingTask::Require(
      5, [&](const std::shared_ptr<ModelBase>& m, bool ok) { called = true, success = ok && m; }, 1, 0);
  // Counted after Require has taken the task out, so its return shows as exactly one more.
  const size_t idle = MapObjectModelLoadingTask::Pool().IdleCount();
  EXPECT_TRUE(map.loadingTaskManager().AddTask(task));
  map.Update();
  EXPECT_TRUE(called);
  EXPECT_FALSE(success);
  EXPECT_EQ(MapObjectModelLoadingTask::Pool().IdleCount(), idle + 1);
}

}  // namespace
