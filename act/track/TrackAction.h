#pragma once
// The UI action that runs an inner action along a track's timing curve.
#include <memory>
#include <string>

#include "act/track/TrackMgr.h"
#include "ui/framework/IntervalActions.h"

namespace KXW {

// Without an inner action or a known track it ends in its first step.
class TrackAction : public UIAction {
 public:
  TrackAction() = default;
  TrackAction(std::shared_ptr<UICostantAction> ac, const std::string& trackName);
  // The base start; the next step starts the inner action on this target.
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  float mTime = 0, mCurTime = 0, mFactTime = 0;
  // The inner action may be shared with clones or was run before: whether it
  // is started says nothing about this run.
  bool innerPending_ = true;
  std::shared_ptr<UICostantAction> mAction;
  std::shared_ptr<TrackInfo> mTrackInfo;
};

}  // namespace KXW
