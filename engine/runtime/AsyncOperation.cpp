/*
 * Hands a finished operation to its callbacks in the order they were registered, without any
 * locking.
 */
#include "engine/runtime/AsyncOperation.h"

#include "engine/runtime/Errors.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (done_) callback(*this);
  else completed_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
  if (done_) return;
  done_ = true;
  progress_ = 1.0f;
  // Taken out of the member first, so a callback that registers another cannot disturb this loop.
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& c : callbacks) {
    try {
      c(*this);
    } catch (const std::exception& e) {
      LogCaughtException(e, "AsyncOperation completion");
    }
  }
}

}  // namespace engine
