#pragma once
// Posts a sound event on a named actor's node and runs for its "time"
// against a live time that starts at 1.5 s.
#include <memory>
#include <string>

#include "act/Act.h"

namespace KXW::Act {

class Actor;

class ActSound : public Act {
 public:
  ActSound(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

 private:
  bool enable_;
  std::string eventName_;
  [[maybe_unused]] float volume_;  // read and kept
  float time_;
  [[maybe_unused]] bool loop_;  // read and kept
  std::string actorName_;
  std::shared_ptr<Actor> actor_;
  std::string debugText_;
  float liveTime_;
};

}  // namespace KXW::Act
