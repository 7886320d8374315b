#pragma once
// The model loading queue: tasks that make the models of map objects, run in
// order of priority (lowest first, newest first among equals) within a time
// budget per frame, at least one task a frame.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

#include "map/core/ObjectPool.h"

class ModelBase;

class ModelLoadingTask {
 public:
  using Callback = std::function<void(const std::shared_ptr<ModelBase>& model, bool success)>;

  ModelLoadingTask() = default;
  ModelLoadingTask(int32_t taskID, Callback callback, float priority);
  virtual ~ModelLoadingTask() = default;
  ModelLoadingTask(const ModelLoadingTask&) = delete;
  ModelLoadingTask& operator=(const ModelLoadingTask&) = delete;

  // Returns a pooled task to its pool; nothing for the base.
  virtual void OnDestroy() {}
  // Runs the task: nothing but a warning when its object is gone.
  void Load();

  int32_t id() const { return mTaskID; }
  float priority() const { return mPriority; }

 protected:
  virtual std::shared_ptr<ModelBase> LoadImpl() = 0;

  Callback mLoadFinishedCallback;
  int32_t mTaskID = 0;
  float mPriority = 0;
};

// The task of an ordinary map object: a reusable model of its template at one LOD.
class MapObjectModelLoadingTask : public ModelLoadingTask, public std::enable_shared_from_this<MapObjectModelLoadingTask> {
 public:
  static std::shared_ptr<MapObjectModelLoadingTask> Require(int32_t taskID, Callback callback, float priority,
                                                            int32_t lod);
  static void Release(const std::shared_ptr<MapObjectModelLoadingTask>& task) { Pool().Release(task); }
  static KXW::Map::ObjectPool<MapObjectModelLoadingTask>& Pool();

  void Init(int32_t taskID, Callback callback, float priority, int32_t lod);
  void OnDestroy() override;
  int32_t lod() const { return mLOD; }

 protected:
  std::shared_ptr<ModelBase> LoadImpl() override;

 private:
  int32_t mLOD = 0;
};

class ModelLoadingTaskManager {
 public:
  using Clock = std::function<double()>;  // seconds

  ModelLoadingTaskManager() = default;
  ModelLoadingTaskManager(const ModelLoadingTaskManager&) = delete;
  ModelLoadingTaskManager& operator=(const ModelLoadingTaskManager&) = delete;
  ~ModelLoadingTaskManager();

  // False, with the new task destroyed, when a task of its id is queued already.
  bool AddTask(std::shared_ptr<ModelLoadingTask> task);
  bool ContainsTask(int32_t taskID) const { return mContainedTasks.count(taskID) != 0; }
  void CancelTask(int32_t taskID);
  void Update();
  // Milliseconds; below 2 gives 1.
  void SetLoadingTimeThreshold(int64_t timeInMS);

  double loadTimeThreshold() const { return mLoadTimeMSThresholdForOneFrame; }
  size_t taskCount() const { return mTasks.size(); }
  // The stopwatch's time source; the steady clock unless a test steps its own.
  void SetClock(Clock clock) { mClock = std::move(clock); }

 private:
  using Node = std::list<std::shared_ptr<ModelLoadingTask>>::iterator;
  void Unlink(Node node);

  double mLoadTimeMSThresholdForOneFrame = 0.002;
  int mMinimumLoadObjectCountOneFrame = 1;
  Clock mClock;
  std::unordered_map<int32_t, Node> mContainedTasks;
  std::list<std::shared_ptr<ModelLoadingTask>> mTasks;
  // The first queued node of each priority: inserting walks no list.
  std::map<float, Node> mFirstOfPriority;
};
