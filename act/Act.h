#pragma once
// The base of every act kind and the time step handed to running sets and
// their acts.
#include <string>

namespace KXW::Act {

class ActSet;
class PropertiesParameter;

struct TimeDeltaInfo {
  TimeDeltaInfo(float sourceDeltaTime, float scalFactor, float deltaTime)
      : SourceDeltaTime(sourceDeltaTime), ScalFactor(scalFactor), DeltaTime(deltaTime) {}
  float SourceDeltaTime;
  float ScalFactor;
  float DeltaTime;
  static const TimeDeltaInfo ZERO;
};

inline const TimeDeltaInfo TimeDeltaInfo::ZERO{0, 1, 0};

// An act reads all its properties through the resolver while it is being
// constructed: the resolver moves on to the next act created.
class Act {
 public:
  Act(ActSet& set, PropertiesParameter& para);
  virtual ~Act() = default;
  Act(const Act&) = delete;
  Act& operator=(const Act&) = delete;

  ActSet* BindActionSet;
  bool StopWhenCancel = false;
  bool IsStarted = false;
  bool IsFinished = false;
  bool IsEnded = false;
  // The act class's full name, for traces.
  const std::string& NodeType() const { return nodeType_; }

  // True when the act is finished at once.
  virtual bool Start() { return false; }
  virtual void End(bool isCancel) {
    (void)isCancel;
    IsEnded = true;
  }
  // True when the act has finished.
  virtual bool Update(const TimeDeltaInfo& delta) = 0;

 private:
  std::string nodeType_;
};

}  // namespace KXW::Act
