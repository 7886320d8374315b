#pragma once
// The map's cut-scenes by name: found under the manager when it starts or
// loaded on demand from "Assets/Res/map/world_map/timeline/", placed under a
// parent, played, paused, resumed, stopped and seeked, with play, pause, stop
// and completion reported to scripts by the cut-scene's name.
#include <string>
#include <unordered_set>

#include "engine/anim/Timeline.h"
#include "engine/collections/Dictionary.h"
#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace Timeline {

class TimelineMgr : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Timeline.TimelineMgr";
  static constexpr const char* kAssetFolder = "Assets/Res/map/world_map/timeline/";
  // Reported while the time lies this close to the end (single precision).
  static constexpr float kCompleteTolerance = 0.03f;

  using OnTimelinePlay = void(const std::string& timelineName);
  using OnTimelinePause = void(const std::string& timelineName);
  using OnTimelineStop = void(const std::string& timelineName);
  using OnTimelineComplete = void(const std::string& timelineName);

  engine::Dictionary<std::string, engine::Ref<engine::PlayableDirector>> _directors;

  engine::Event<std::string> onTimelinePlay;
  engine::Event<std::string> onTimelinePause;
  engine::Event<std::string> onTimelineStop;
  engine::Event<std::string> onTimelineComplete;

  TimelineMgr() = default;
  TimelineMgr(const TimelineMgr& other) : engine::Behaviour(other) {}

  // The start-up scan of the direct children.
  void Init();
  void PreLoadTimelineAsset(const std::string& timelineName, engine::Transform* targetTransform = nullptr);
  bool PlayByName(const std::string& timelineName, engine::Transform* targetTransform = nullptr);
  bool TryPlayByName(const std::string& timelineName, engine::Transform* targetTransform = nullptr) {
    return PlayByName(timelineName, targetTransform);
  }
  void Jump2SpecifiedTime(const std::string& timelineName, int timeStamp, bool isOffset);
  void PauseByName(const std::string& timelineName, bool hide);
  void ResumeByName(const std::string& timelineName);
  void StopByName(const std::string& timelineName);
  void PauseAll();
  void StopAll();
  void Print();
  void Destroy();
  // The per-frame completion check.
  void Update() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TimelineMgr>(); }

 protected:
  void Start() override { Init(); }

 private:
  engine::PlayableDirector* Registered(const std::string& name) const;
  // Loads, names, places and registers a cut-scene; null when nothing loads
  // or the object holds no director.
  engine::PlayableDirector* LoadAndRegister(const std::string& name, engine::Transform* target);
  void Register(const std::string& name, engine::PlayableDirector* d);
  void OnPlayed(engine::PlayableDirector* d);
  void OnPaused(engine::PlayableDirector* d);
  void OnStopped(engine::PlayableDirector* d);

  // Directors (by instance id) whose completion was reported during their current play.
  std::unordered_set<int> completed_;
};

}  // namespace Timeline
