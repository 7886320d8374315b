#pragma once
// A scene component for inspecting the frame-action queues: listeners of its
// refresh event hear when the queues changed.
#include <memory>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"

class FrameActionDebugger : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "FrameActionDebugger";
  FrameActionDebugger() = default;
  // A copy has the fold states and no listeners.
  FrameActionDebugger(const FrameActionDebugger& other) : engine::Behaviour(other), queueFoldState(other.queueFoldState) {}
  // Adding and removing listeners is safe from any thread.
  engine::Event<> refreshEvent;
  // Whether the display folds each queue.
  std::vector<bool> queueFoldState;

  void Refresh() {
    if (!refreshEvent.Empty()) refreshEvent.Invoke();
  }
  // The display step; this build draws nothing.
  void OnGUI() override {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<FrameActionDebugger>(); }
};
