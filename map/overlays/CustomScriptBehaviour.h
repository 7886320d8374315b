#pragma once
// The game's own timeline clips. A custom script behaviour tells the clip's
// first play from a resume and turns each evaluated frame into fixed
// sub-steps of 1/60 s, fed a fixed 0.02 s per frame (not the frame's real
// time) in single precision. Trigger clips call a script function by its
// dotted path; sound clips post a sound event on a scene object.
//
// Clip and track types for timeline assets:
//   track "Timeline.CustomScriptTrack" (mixer: CustomScriptMixerBehaviour)
//     clip "Timeline.CustomScriptClip"
//     clip "Timeline.TriggerClip"       fields: eventName ("Path.To.Func|parameter")
//     clip "Timeline.WwiseTriggerClip"  fields: eventName, sceneObject ({"exposed": "key"})
#include <cstdint>
#include <functional>
#include <string>

#include "engine/anim/Timeline.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace Timeline {

class CustomScriptBehaviour : public engine::PlayableBehaviourOf<CustomScriptBehaviour> {
 public:
  double CurrentFixedTime = 0.0;
  double clipDuration = 0.0;
  float fixedFrameCounter = 0.0f;
  int64_t frameCount = 0;
  int64_t fixedFrameCount = 0;

  virtual int FixedFrameRate() const { return 60; }
  float FixedDeltaTime() const { return 1.0f / static_cast<float>(FixedFrameRate()); }
  bool FirstTimeProcessFrame() const { return frameCount == 1; }
  bool FirstTimeFixedProcessFrame() const { return fixedFrameCount == 1; }

  // Resets the fields as on creation.
  void Init(const engine::FrameInfo& playable);
  // One evaluated frame into sub-steps.
  void CalculateFixedFrame(const engine::FrameInfo& info, engine::Object* output);

  virtual void OnPlay(const engine::FrameInfo& info);
  virtual void OnResume(const engine::FrameInfo& info);
  virtual void FixedProcessFrame(const engine::FrameInfo& info, float step, engine::Object* output);

  void OnBehaviourCreated(const engine::FrameInfo& info) override;
  void OnBehaviourPlay(const engine::FrameInfo& info) override;
  void ProcessFrame(const engine::FrameInfo& info, engine::Object* boundObject) override;

 protected:
  bool _hasPlayed = false;
};

// Derived behaviours copy as themselves.
template <class Self>
class CustomScriptBehaviourOf : public CustomScriptBehaviour {
 public:
  std::shared_ptr<engine::PlayableBehaviour> Copy() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// The do-nothing mixer of a custom script track.
class CustomScriptMixerBehaviour : public engine::PlayableBehaviourOf<CustomScriptMixerBehaviour> {};

class TriggerBehaviour : public CustomScriptBehaviourOf<TriggerBehaviour> {
 public:
  using LuaTimelineTriggerEventHandlerFunc = std::function<void(const std::string&)>;

  // A script function's dotted path, optionally followed by "|" and its parameter.
  std::string eventName;

  void OnPlay(const engine::FrameInfo& info) override;
};

class WwiseTriggerBehaviour : public CustomScriptBehaviourOf<WwiseTriggerBehaviour> {
 public:
  std::string eventName;
  engine::Ref<engine::SceneObject> eventObject;
  // The clip's emitter, an entry of the playing director's reference table;
  // resolved when the clip's behaviour is made.
  engine::ExposedReference<engine::SceneObject> sceneObject;

  void OnBehaviourCreated(const engine::FrameInfo& info) override;
  void OnPlay(const engine::FrameInfo& info) override;
  void OnResume(const engine::FrameInfo& info) override;

 private:
  void Post() const;
};

// The type names under which the clips and the track are registered.
struct CustomScriptClip {
  static constexpr const char* kTypeName = "Timeline.CustomScriptClip";
};
struct TriggerClip {
  static constexpr const char* kTypeName = "Timeline.TriggerClip";
};
struct WwiseTriggerClip {
  static constexpr const char* kTypeName = "Timeline.WwiseTriggerClip";
};
struct CustomScriptTrack {
  static constexpr const char* kTypeName = "Timeline.CustomScriptTrack";
};

// Registers the track and clip types with the timeline's type registry.
void RegisterCustomClipTypes();

}  // namespace Timeline
