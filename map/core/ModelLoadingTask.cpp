/*
 * Queues model loads and runs them a few per frame. AddTask places a task by priority, Update runs
 * tasks from the front until the time budget is spent, and Load makes the model and passes it to
 * the callback. The manager keeps three structures in step: the ordered list, an index from id to
 * list node, and the first node of each priority. A task's id and priority must therefore stay
 * unchanged while it is queued. Once run, refused or cancelled, a task gets OnDestroy, which for
 * map object tasks means a return to their pool.
 */
#include "map/core/ModelLoadingTask.h"

#include <chrono>

#include "core/log/D.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/ModelBase.h"

ModelLoadingTask::ModelLoadingTask(int32_t taskID, Callback callback, float priority)
    : mLoadFinishedCallback(std::move(callback)), mTaskID(taskID), mPriority(priority) {
  D::Assert(static_cast<bool>(mLoadFinishedCallback), "");
}

void ModelLoadingTask::Load() {
  // The object may have been destroyed since the task was queued. The callback is then skipped
  // altogether, not called with a failure.
  if (!Map::currentMap || !Map::currentMap->FindObject(mTaskID)) {
    D::Warning("object {0} is destroyed", mTaskID);
    return;
  }
  std::shared_ptr<ModelBase> model = LoadImpl();
  if (mLoadFinishedCallback) mLoadFinishedCallback(model, model != nullptr);
}

// ---- map object tasks ----

KXW::Map::ObjectPool<MapObjectModelLoadingTask>& MapObjectModelLoadingTask::Pool() {
  static KXW::Map::ObjectPool<MapObjectModelLoadingTask> pool(1000,
                                                             [] { return std::make_shared<MapObjectModelLoadingTask>(); });
  return pool;
}

std::shared_ptr<MapObjectModelLoadingTask> MapObjectModelLoadingTask::Require(int32_t taskID, Callback callback,
                                                                              float priority, int32_t lod) {
  std::shared_ptr<MapObjectModelLoadingTask> task = Pool().Require();
  // A recycled task holds its previous id, priority and LOD, so Init sets every field again.
  task->Init(taskID, std::move(callback), priority, lod);
  return task;
}

void MapObjectModelLoadingTask::Init(int32_t taskID, Callback callback, float priority, int32_t lod) {
  mTaskID = taskID;
  mLoadFinishedCallback = std::move(callback);
  mPriority = priority;
  mLOD = lod;
}

void MapObjectModelLoadingTask::OnDestroy() {
  // The callback may hold its view; an idle task holds nothing.
  mLoadFinishedCallback = nullptr;
  // From here the pool may hand this task out again, so the callback has to be cleared before this
  // call.
  Release(shared_from_this());
}

std::shared_ptr<ModelBase> MapObjectModelLoadingTask::LoadImpl() {
  auto* data = Map::currentMap ? dynamic_cast<IMapObjectData*>(Map::currentMap->FindObject(mTaskID)) : nullptr;
  // Null when the object offers no IMapObjectData; Load then calls the callback with success
  // false.
  if (!data) return nullptr;
  return ReusableModel::Require(data->GetModelTemplateID(), mLOD, data->GetPosition(), data->GetScale(),
                                data->GetRotation());
}

// ---- the queue ----

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ModelLoadingTaskManager::~ModelLoadingTaskManager() {
  // Tasks still waiting are given up without running, so their callbacks are not called.
  for (const auto& task : mTasks) task->OnDestroy();
}

bool ModelLoadingTaskManager::AddTask(std::shared_ptr<ModelLoadingTask> task) {
  if (!task) return false;
  if (ContainsTask(task->id())) {
    // The refused task goes back to its pool, and the queued one keeps its place, priority and
    // callback.
    task->OnDestroy();
    return false;
  }
  const float p = task->priority();
  // Before the first queued task of a priority not below p: newest first among equals.
  auto next = mFirstOfPriority.lower_bound(p);
  const Node at = next == mFirstOfPriority.end() ? mTasks.end() : next->second;
  const Node node = mTasks.insert(at, std::move(task));
  mFirstOfPriority[p] = node;
  // The id is read through the node because the task pointer has been moved from.
  mContainedTasks.emplace((*node)->id(), node);
  return true;
}

// If the node is the first of its priority, its successor takes over when it has the same
// priority; otherwise the priority's entry goes. This has to precede the list erase, which
// invalidates the node.
void ModelLoadingTaskManager::Unlink(Node node) {
  const float p = (*node)->priority();
  if (auto it = mFirstOfPriority.find(p); it != mFirstOfPriority.end() && it->second == node) {
    Node after = std::next(node);
    if (after != mTasks.end() && (*after)->priority() == p) {
      it->second = after;
    } else {
      mFirstOfPriority.erase(it);
    }
  }
  mContainedTasks.erase((*node)->id());
  mTasks.erase(node);
}

void ModelLoadingTaskManager::CancelTask(int32_t taskID) {
  auto it = mContainedTasks.find(taskID);
  if (it == mContainedTasks.end()) return;
  // This copy keeps the task alive after Unlink drops the list's pointer, so that OnDestroy can
  // still run on it.
  std::shared_ptr<ModelLoadingTask> task = *it->second;
  Unlink(it->second);
  task->OnDestroy();
}

void ModelLoadingTaskManager::Update() {
  // The conditional yields a copy that lives until the method ends, so a SetClock made from a
  // callback takes effect at the next Update.
  const Clock& clock = mClock ? mClock : Clock(SteadySeconds);
  double elapsed = 0;
  int count = 0;
  while (!mTasks.empty()) {
    const double start = clock();
    std::shared_ptr<ModelLoadingTask> task = mTasks.front();
    task->Load();
    // The callback may have cancelled or re-queued ids; the task leaves only if it is still queued.
    if (auto it = mContainedTasks.find(task->id()); it != mContainedTasks.end() && *it->second == task) {
      Unlink(it->second);
      // Back to its kind's pool: nothing else holds a task that has run.
      task->OnDestroy();
    }
    elapsed += clock() - start;
    ++count;
    // Both conditions must hold, so a slow first task still completes. At a budget of 0.002 s, one
    // 10 ms task ends the frame, and so do two 1 ms tasks.
    if (elapsed >= mLoadTimeMSThresholdForOneFrame && count >= mMinimumLoadObjectCountOneFrame) break;
  }
}

void ModelLoadingTaskManager::SetLoadingTimeThreshold(int64_t timeInMS) {
  // Stored in seconds despite the field's name, to match the clock: 10 becomes 0.010, while 0 and
  // 1 both become 0.001.
  mLoadTimeMSThresholdForOneFrame = (timeInMS < 2 ? 1.0 : static_cast<double>(timeInMS)) / 1000.0;
}
