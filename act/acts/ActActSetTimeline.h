#pragma once
// Walks a skill timeline and starts, under a new "ActSet_" cookie, the act
// set of each enabled item whose time has come: at most one per update.
#include <memory>
#include <string>

#include "act/Act.h"
#include "act/ActSetData.h"

namespace KXW::Act {

class ActActSetTimeline : public Act {
 public:
  ActActSetTimeline(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;

 private:
  std::shared_ptr<SkillTimeline> timeline_;
  int index_ = 0;
  std::shared_ptr<SkillTimelineItem> current_;
  float elapsed_ = 0;
};

}  // namespace KXW::Act
