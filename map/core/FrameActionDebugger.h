#pragma once
// A scene component for inspecting the frame-action queues: listeners of its
// refresh event hear when the queues changed.
#include <vector>

#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"

class FrameActionDebugger : public engine::Behaviour {
 public:
  // Adding and removing listeners is safe from any thread.
  engine::Event<> refreshEvent;
  // Whether the display folds each queue.
  std::vector<bool> queueFoldState;

  void Refresh() {
    if (!refreshEvent.Empty()) refreshEvent.Invoke();
  }
  // The display step; this build draws nothing.
  void OnGUI() {}
};
