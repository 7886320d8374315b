#pragma once
// For tests of the cut-scene types: a scene, the types registered, a probe
// clip that notes the director's time on each evaluated frame, and
// directors over timeline texts. Include it from tests only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/CustomTimelineDriver.h"
#include "map/overlays/TimelineExports.h"

namespace Timeline::testing {

inline std::vector<double>& ProbeTimes() {
  static std::vector<double> times;
  return times;
}

struct ProbeClip : engine::PlayableBehaviourOf<ProbeClip> {
  void ProcessFrame(const engine::FrameInfo& info, engine::Object*) override {
    ProbeTimes().push_back(info.time + info.clip->start);
  }
};

// A timeline of `duration` seconds with one probe clip covering all of it,
// named "whole", and one more clip "late" from `lateStart`.
inline std::string ProbeTimeline(double duration, double lateStart = 1.0) {
  return R"({"duration": )" + std::to_string(duration) + R"(, "tracks": [{"type": "test.probes", "clips": [
      {"type": "test.probe", "displayName": "whole", "start": 0, "duration": )" + std::to_string(duration) + R"(},
      {"type": "test.probe", "displayName": "late", "start": )" + std::to_string(lateStart) + R"(, "duration": 0.5}]}]})";
}

inline void RegisterTestTypes() {
  RegisterTimelineOverlayTypes();
  engine::TimelineTypes::ClipType<ProbeClip>{"test.probe"};
  engine::TimelineTypes::RegisterTrack("test.probes", {"test.probe"});
}

inline void ResetCutScenes() {
  ProbeTimes().clear();
  engine::PlayableDirector::ResetForTests();
  CustomTimelineDriver::ResetForTests();
}

// A director on a new object (under `parent` when given) over the timeline text.
inline engine::PlayableDirector* MakeDirector(const std::string& name, const std::string& json,
                                              engine::DirectorWrapMode mode, engine::SceneObject* parent = nullptr) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
  auto* d = o->AddComponent<engine::PlayableDirector>();
  d->playOnAwake = false;
  d->playableAsset = engine::TimelineAsset::Parse(json);
  d->extrapolationMode = mode;
  return d;
}

}  // namespace Timeline::testing
