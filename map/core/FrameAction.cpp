/*
 * Steps an action through its own work and then its children, with nextExecutingChildActionIndex
 * as the progress: -1 before the first step, then the child to run next, and the child count once
 * all have finished.
 */
#include "map/core/FrameAction.h"

bool FrameAction::Do() {
  if (childActions.empty()) {
    DoImpl();
    // DoImpl may have added children just now; they need further steps, so the action is not
    // finished yet.
    if (childActions.empty()) return true;
    nextExecutingChildActionIndex = 0;
    return false;
  }
  if (nextExecutingChildActionIndex < 0) {
    DoImpl();
    nextExecutingChildActionIndex = 0;
    return false;
  }
  // An index past the last child means that a finished action is stepped again: this step only
  // redoes its own work, and the first child waits for the next one.
  if (nextExecutingChildActionIndex >= static_cast<int32_t>(childActions.size())) {
    OnFinish();
    nextExecutingChildActionIndex = 0;
    DoImpl();
  } else if (isEnabled()) {
    if (childActions[static_cast<size_t>(nextExecutingChildActionIndex)]->Do()) ++nextExecutingChildActionIndex;
  }
  if (nextExecutingChildActionIndex >= static_cast<int32_t>(childActions.size())) return true;
  return !isEnabled();
}

void FrameAction::OnDestroy() {
  for (const auto& child : childActions) child->OnDestroy();
  childActions.clear();
  nextExecutingChildActionIndex = -1;
  OnDestroyImpl();
}
