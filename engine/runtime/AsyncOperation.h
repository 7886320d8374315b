#pragma once
// An engine operation in progress (web, bundle, asset and scene requests
// derive from it). A routine that hands one back waits until it is done.
#include <functional>
#include <vector>

#include "engine/runtime/Enumerator.h"

namespace engine {

class AsyncOperation : public Yieldable {
 public:
  AsyncOperation() : Yieldable(Kind::Operation) {}
  // Polled once per frame by every routine waiting on it, before IsDone is
  // read; operations that drive themselves do their work here.
  virtual void Poll() {}
  virtual bool IsDone() const { return done_; }
  // 0 to 1.
  virtual float Progress() const { return IsDone() ? 1.0f : progress_; }
  int priority = 0;
  bool allowSceneActivation = true;

  // Called once when done; at once when it is done already.
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

 protected:
  void SetProgress(float p) { progress_ = p; }
  // Marks it done and calls the completion callbacks.
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0.0f;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine
