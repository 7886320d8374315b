#pragma once
// The map's frame-action scheduler: named queues run in the order they were
// made, each strictly head first, once per frame, until every queue is empty
// or waits for the next frame, or until the frame's budget (5 ms) is spent.
// The budget is tested after each step, so a frame overruns it by at most
// one step. A queue index is the queue's handle; an invalid one raises
// engine::ArgumentError (GetActionQueue answers null instead).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/scene/Ref.h"
#include "map/core/FrameActionDebugger.h"
#include "map/core/FrameActionQueue.h"


class FrameActionManager {
 public:
  explicit FrameActionManager(bool isEditorMode = false);
  FrameActionManager(const FrameActionManager&) = delete;
  FrameActionManager& operator=(const FrameActionManager&) = delete;

  // The first queue of that name, or a new one: layers asking for one name share a queue.
  int AddQueue(const std::string& debugName);
  FrameActionQueue* FindActionQueue(const std::string& name) const;
  FrameActionQueue* GetActionQueue(int index) const;
  int actionQueueCount() const { return static_cast<int>(mActionQueue.size()); }

  double maxExecuteTimePerFrame() const { return mOneFrameMaxExecuteTime; }
  void SetMaxExecuteTimePerFrame(double seconds) { mOneFrameMaxExecuteTime = seconds; }

  void AddAction(int layerKey, std::shared_ptr<FrameAction> action, bool addFirst);
  void AddActions(int layerKey, const std::vector<std::shared_ptr<FrameAction>>& actions, bool addFirst);
  void InsertFrameAction(int queueIndex, FrameActionNode* pos, std::shared_ptr<FrameAction> action);
  bool RemoveAction(int layerKey, int64_t key);
  bool RemoveActionsOfType(int index, FrameActionType type);
  bool HasAction(int layerKey, int64_t key) const;
  FrameAction* FindAction(int layerKey, int64_t key) const;
  FrameActionNode* FindActionPos(int layerKey, int64_t key) const;
  void PromoteAction(int layerKey, FrameActionNode* node);

  void PauseQueue(int i, bool pause);
  bool IsQueuePaused(int i) const;

  // The per-frame run.
  void Update();
  // Runs one queue at once, with a budget of its own.
  void UpdateQueue(int i);

  void Refresh();
  void OnDestroy();

  // Nothing in the game attaches one; a developer tool may.
  void SetDebugger(FrameActionDebugger* debugger);
  int64_t currentTimeStamp() const { return mCurrentTimeStamp; }

 private:
  FrameActionQueue& Queue(int index) const;
  // True when the budget is spent.
  bool Execute(int index, double& elapsed);

  std::vector<std::unique_ptr<FrameActionQueue>> mActionQueue;
  engine::Stopwatch mStopWatch;
  double mOneFrameMaxExecuteTime = 0.005;
  int64_t mCurrentTimeStamp = 0;
  engine::Ref<FrameActionDebugger> mDebugger;
};
