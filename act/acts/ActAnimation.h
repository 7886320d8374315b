#pragma once
// Plays an animation state on a named actor; finished when a non-looping
// state reaches its end.
#include <memory>
#include <string>

#include "act/Act.h"
#include "act/ActTypes.h"

namespace KXW::Act {

class Actor;

class ActAnimation : public Act {
 public:
  ActAnimation(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;

 private:
  bool PlayStep();

  bool enable_;
  std::string actorName_;
  std::string name_;
  float resetTimePosition_;
  bool isLoop_;
  bool isRandomStart_;
  SpeedControlType speedType_;
  std::shared_ptr<Actor> actor_;
};

}  // namespace KXW::Act
