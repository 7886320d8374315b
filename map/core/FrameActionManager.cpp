/*
 * Owns the named queues and steps their actions under a time budget. Calls that take a queue index
 * resolve it through Queue, which throws on a bad one, and leave the list work to that queue;
 * adding, inserting and removing also notify an attached debugger. Execute does the stepping for
 * both Update and UpdateQueue. It compares the head's stamp with mCurrentTimeStamp, so both
 * callers advance that counter after the run; otherwise kept-alive actions would never run again.
 */
#include "map/core/FrameActionManager.h"

#include <exception>

#include "core/log/D.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "map/core/FrameActionDebugger.h"

FrameActionManager::FrameActionManager(bool isEditorMode) { (void)isEditorMode; }

int FrameActionManager::AddQueue(const std::string& debugName) {
  for (size_t i = 0; i < mActionQueue.size(); ++i) {
    if (mActionQueue[i]->debugName == debugName) return static_cast<int>(i);
  }
  // Queues are only appended, so an index stays valid for the manager's lifetime. Each queue is
  // held by pointer, so a reference to one survives the vector growing, even when a step adds a
  // queue during Execute.
  mActionQueue.push_back(std::make_unique<FrameActionQueue>(debugName));
  return static_cast<int>(mActionQueue.size()) - 1;
}

FrameActionQueue* FrameActionManager::FindActionQueue(const std::string& name) const {
  for (const auto& q : mActionQueue) {
    if (q->debugName == name) return q.get();
  }
  return nullptr;
}

FrameActionQueue* FrameActionManager::GetActionQueue(int index) const {
  if (index < 0 || index >= actionQueueCount()) return nullptr;
  return mActionQueue[static_cast<size_t>(index)].get();
}

FrameActionQueue& FrameActionManager::Queue(int index) const {
  FrameActionQueue* q = GetActionQueue(index);
  if (!q) throw engine::ArgumentError("frame-action queue index " + std::to_string(index) + " is out of range");
  return *q;
}

void FrameActionManager::AddAction(int layerKey, std::shared_ptr<FrameAction> action, bool addFirst) {
  Queue(layerKey).AddAction(std::move(action), addFirst);
  Refresh();
}

void FrameActionManager::AddActions(int layerKey, const std::vector<std::shared_ptr<FrameAction>>& actions,
                                    bool addFirst) {
  Queue(layerKey).AddActions(actions, addFirst);
  Refresh();
}

void FrameActionManager::InsertFrameAction(int queueIndex, FrameActionNode* pos, std::shared_ptr<FrameAction> action) {
  Queue(queueIndex).InsertAction(pos, std::move(action));
  Refresh();
}

bool FrameActionManager::RemoveAction(int layerKey, int64_t key) {
  FrameActionQueue& q = Queue(layerKey);
  Refresh();
  return q.RemoveAction(key);
}

bool FrameActionManager::RemoveActionsOfType(int index, FrameActionType type) {
  bool removed = Queue(index).RemoveActionsOfType(type);
  Refresh();
  return removed;
}

bool FrameActionManager::HasAction(int layerKey, int64_t key) const { return Queue(layerKey).HasAction(key); }

FrameAction* FrameActionManager::FindAction(int layerKey, int64_t key) const {
  return Queue(layerKey).FindAction(key);
}

FrameActionNode* FrameActionManager::FindActionPos(int layerKey, int64_t key) const {
  return Queue(layerKey).FindActionPos(key);
}

void FrameActionManager::PromoteAction(int layerKey, FrameActionNode* node) { Queue(layerKey).PromoteAction(node); }

void FrameActionManager::PauseQueue(int i, bool pause) { Queue(i).paused = pause; }

bool FrameActionManager::IsQueuePaused(int i) const { return Queue(i).paused; }

void FrameActionManager::Update() {
  double elapsed = 0.0;
  for (int i = 0; i < actionQueueCount(); ++i) {
    // The same elapsed total runs on from queue to queue, so the budget covers the whole frame;
    // once it is spent, later queues get no step.
    if (Execute(i, elapsed)) break;
  }
  Refresh();
  ++mCurrentTimeStamp;
}

void FrameActionManager::UpdateQueue(int i) {
  FrameActionQueue& q = Queue(i);
  double elapsed = 0.0;
  q.runOnce = true;
  const FrameActionFlag flag = q.flag;
  q.flag = FrameActionFlag::kRunOneFullAction;
  Execute(i, elapsed);
  // The flag is back to the caller's value after the run, while runOnce stays true.
  q.flag = flag;
  ++mCurrentTimeStamp;
}

bool FrameActionManager::Execute(int index, double& elapsed) {
  FrameActionQueue& q = *mActionQueue[static_cast<size_t>(index)];
  while (FrameActionNode* head = q.frameActions().First()) {
    // Held so that the action outlives a step that removes it from the queue.
    std::shared_ptr<FrameAction> action = head->Value;
    // A kept-alive action that finished in this frame is at the head again, so the queue waits for
    // the next frame. Without this test a lone kept-alive action would be repeated until the
    // budget ran out.
    if (action->executeTimeStamp == mCurrentTimeStamp) return false;

    mStopWatch.Start();
    bool finished = false;
    bool failed = false;
    try {
      finished = action->Do();
    } catch (const std::exception& e) {
      D::Error("frame action {0} failed: {1}", action->name(), e.what());
      // A failure counts as finished and overrules keepAlive below, so a throwing action is
      // released instead of staying at the head and failing again.
      finished = failed = true;
    } catch (...) {
      D::Error("frame action {0} failed", action->name());
      finished = failed = true;
    }
    // A step may have removed its own action, or queued others before it.
    if (finished && head->Value == action) {
      const bool keepAlive = !failed && action->keepAlive();
      std::shared_ptr<FrameActionNode> node = q.Unlink(head);
      if (keepAlive) {
        q.LinkLast(std::move(node));
        action->executeTimeStamp = mCurrentTimeStamp;
      } else {
        q.ReleaseAction(std::move(node));
      }
    }
    mStopWatch.Stop();
    elapsed += static_cast<double>(mStopWatch.ElapsedTicks()) / engine::Stopwatch::Frequency;
    mStopWatch.Reset();
    // Tested after the step, so even a budget of 0 lets one step through. With 5 ms and steps of 3
    // ms, elapsed is 0.003 and then 0.006, and the second step is the last.
    if (elapsed >= mOneFrameMaxExecuteTime) return true;
  }
  return false;
}

void FrameActionManager::Refresh() {
  if (FrameActionDebugger* d = mDebugger.Get()) d->Refresh();
}

void FrameActionManager::OnDestroy() {
  // The debugger's whole scene object goes, not just the component; clearing the reference makes
  // later Refresh calls do nothing.
  if (FrameActionDebugger* d = mDebugger.Get()) engine::Object::Destroy(d->GetSceneObject());
  mDebugger = nullptr;
}

void FrameActionManager::SetDebugger(FrameActionDebugger* debugger) { mDebugger = debugger; }
