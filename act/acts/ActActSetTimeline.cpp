#include "act/acts/ActActSetTimeline.h"

#include "act/ActMgr.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/Common.h"

namespace KXW::Act {

ActActSetTimeline::ActActSetTimeline(ActSet& set, PropertiesParameter& para) : Act(set, para) {
  const std::string assetName = para.GetProperty<std::string>("asset_name", "");
  // The name is the timeline's asset path; the loader logs one that is missing.
  if (!assetName.empty()) timeline_ = ResourceMgr::LoadResource<SkillTimeline>(assetName);
}

bool ActActSetTimeline::Start() {
  if (!timeline_ || timeline_->Count() == 0) return true;
  timeline_->Sort();
  elapsed_ = 0;
  index_ = 0;
  current_ = (*timeline_)[0];
  return false;
}

bool ActActSetTimeline::Update(const TimeDeltaInfo& delta) {
  if (!current_ || index_ >= timeline_->Count()) return true;
  if (elapsed_ >= current_->time) {
    if (current_->enable && !current_->actSetData.empty()) {
      // The item names its act set by asset path; the set runs under its Name.
      if (auto data = ResourceMgr::LoadResource<ActSetData>(current_->actSetData)) {
        const auto args = current_->GetExternalArgs();
        ActMgr::StartActSet(data->Name, Common::GetUniqueName("ActSet_"), {args.begin(), args.end()});
      }
    }
    if (++index_ >= timeline_->Count()) return true;
    current_ = (*timeline_)[index_];
  }
  elapsed_ += delta.DeltaTime;
  return false;
}

}  // namespace KXW::Act
