#pragma once
// Advances one director by hand from the physics step, in steps of 0.02 s
// times a speed-up multiple, with a pause deferred to the end of the next
// step. Every driver ever enabled stays in a static registry (weakly), from
// which the main driver is the first of the highest priority.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Timeline.h"
#include "engine/collections/Dictionary.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace Timeline {

class CustomTimelineDriver : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Timeline.CustomTimelineDriver";
  static constexpr int FrameRate = 50;
  static constexpr float DeltaTime = 0.02f;
  static constexpr float SMaxSpeedUpMultiple = 5.0f;

  // By instance id; entries are never removed.
  static engine::Dictionary<int, engine::Ref<CustomTimelineDriver>> MAllDrivers;

  engine::Ref<engine::PlayableDirector> mDirector;
  int Priority = 0;

  CustomTimelineDriver() = default;
  CustomTimelineDriver(const CustomTimelineDriver& other);

  static CustomTimelineDriver* MainDriver() { return GetMainTimeline(); }
  static CustomTimelineDriver* GetMainTimeline();
  // The first clip with exactly that display name, over the tracks in order.
  static const engine::TimelineClip* GetTimelineClip(const engine::TimelineAsset* asset, const std::string& name);

  float SpeedUpMultiple() const { return _mSpeedUpMultiple; }
  bool IsDirectorPlaying() const { return _mIsDirectorPlaying; }
  void SetSpeedUpMultiple(float val);
  void PauseRootDirector();
  void ResumeRootDirector();
  void PlayRootDirector();
  void PlayRootDirectorByName(const std::string& clipName);
  void RegisterOnPlayCallback(const std::function<void(engine::PlayableDirector*)>& callback);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CustomTimelineDriver>(); }
  void RemapReferences(const engine::CloneMap& map) override { mDirector = map.Map(mDirector); }

  static void ResetForTests();

 protected:
  void OnEnable() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void Evaluate();
  void Unsubscribe();

  float _mSpeedUpMultiple = 1.0f;
  bool _mIsDirectorPlaying = false;
  bool _mNeedPause = false;
  // The director this driver listens to, and its registrations there.
  engine::Ref<engine::PlayableDirector> subscribed_;
  engine::EventToken playedToken_ = 0;
  engine::EventToken pausedToken_ = 0;
  engine::EventToken stoppedToken_ = 0;
};

}  // namespace Timeline
