/*
 * Runs the game's timeline clips from the callbacks of the playable graph. The base behaviour
 * splits plays into a first OnPlay and later OnResume calls, and feeds evaluated frames through an
 * accumulator into FixedProcessFrame. Trigger and sound behaviours hook into those calls and hand
 * their work to the script host or the sound facade. RegisterCustomClipTypes has to run before an
 * asset using these type names can be built.
 */
#include "map/overlays/CustomScriptBehaviour.h"

#include <exception>

#include "core/audio/SDKWwiseMgr.h"
#include "core/log/D.h"
#include "core/script/LuaHost.h"
#include "core/script/ScriptCall.h"
#include "engine/lua/LuaEnv.h"

namespace Timeline {

void CustomScriptBehaviour::Init(const engine::FrameInfo&) {
  _hasPlayed = false;
  CurrentFixedTime = 0.0;
  clipDuration = 0.0;
  fixedFrameCounter = 0.0f;
  frameCount = 0;
  fixedFrameCount = 0;
}

void CustomScriptBehaviour::OnBehaviourCreated(const engine::FrameInfo& info) { Init(info); }

void CustomScriptBehaviour::OnBehaviourPlay(const engine::FrameInfo& info) {
  if (!_hasPlayed) {
    _hasPlayed = true;
    OnPlay(info);
  } else {
    OnResume(info);
  }
}

void CustomScriptBehaviour::ProcessFrame(const engine::FrameInfo& info, engine::Object* boundObject) {
  // Counted before the sub-steps, so FirstTimeProcessFrame is already true while the first frame's
  // sub-steps run.
  ++frameCount;
  CalculateFixedFrame(info, boundObject);
}

void CustomScriptBehaviour::CalculateFixedFrame(const engine::FrameInfo& info, engine::Object* output) {
  // A fixed amount per evaluated frame, whatever time the frame covered.
  fixedFrameCounter += 0.02f;
  const float step = FixedDeltaTime();
  // The remainder carries over to the next frame: 0.02 less 1/60 leaves about 0.0033. Exactly
  // computed, the fifth frame would reach two steps, but single precision leaves it just short, so
  // the first double falls on the sixth frame.
  while (fixedFrameCounter >= step) {
    fixedFrameCounter -= step;
    FixedProcessFrame(info, step, output);
  }
}

// Overrides have to call this, or clipDuration stays 0.
void CustomScriptBehaviour::OnPlay(const engine::FrameInfo& info) { clipDuration = info.duration; }

void CustomScriptBehaviour::OnResume(const engine::FrameInfo&) {}

void CustomScriptBehaviour::FixedProcessFrame(const engine::FrameInfo&, float step, engine::Object*) {
  ++fixedFrameCount;
  CurrentFixedTime += step;
}

void TriggerBehaviour::OnPlay(const engine::FrameInfo& info) {
  CustomScriptBehaviour::OnPlay(info);
  engine::lua::LuaEnv* env = LuaHost::Env();
  if (!env) return;
  const KXW::ScriptCall call = KXW::ScriptCall::Parse(eventName);
  // Only looked up, never run as a chunk: the path comes from an asset.
  engine::lua::LuaFunction f = env->GetFunction(call.path);
  if (!f) return;
  // Holds f by reference, which is enough because the handler is called only inside this function.
  LuaTimelineTriggerEventHandlerFunc handler = [&f](const std::string& p) { f.Call(p); };
  // Keeps a script error from unwinding into the timeline; it is logged with the event name and
  // the clip plays on.
  try {
    handler(call.parameter);
  } catch (const std::exception& e) {
    D::Error("TriggerBehaviour {0}: {1}", eventName, std::string(e.what()));
  }
}

void WwiseTriggerBehaviour::OnBehaviourCreated(const engine::FrameInfo& info) {
  CustomScriptBehaviour::OnBehaviourCreated(info);
  // The clip's own reference wins, then the director's object. Without a director the emitter
  // stays empty.
  engine::SceneObject* o = info.director ? sceneObject.Resolve(*info.director) : nullptr;
  if (!o && info.director) o = info.director->GetSceneObject();
  eventObject = engine::Ref<engine::SceneObject>(o);
}

void WwiseTriggerBehaviour::OnPlay(const engine::FrameInfo& info) {
  CustomScriptBehaviour::OnPlay(info);
  Post();
}

void WwiseTriggerBehaviour::OnResume(const engine::FrameInfo& info) {
  CustomScriptBehaviour::OnResume(info);
  // A resume posts the event again, unlike TriggerBehaviour, which acts on the first play only.
  Post();
}

void WwiseTriggerBehaviour::Post() const {
  // Comes before the post because Wwise plays events on registered game objects, which is what
  // this component provides.
  KXW::SDKWwiseMgr::AddComponent(eventObject, KXW::AKWwiseComponent::AkGameObj);
  KXW::SDKWwiseMgr::PlayEvent(eventName, eventObject, {}, 1u, false);
}

void RegisterCustomClipTypes() {
  using engine::TimelineTypes;
  TimelineTypes::ClipType<CustomScriptBehaviour>{CustomScriptClip::kTypeName};
  TimelineTypes::ClipType<TriggerBehaviour>(TriggerClip::kTypeName).Field("eventName", &TriggerBehaviour::eventName);
  TimelineTypes::ClipType<WwiseTriggerBehaviour>(WwiseTriggerClip::kTypeName)
      .Field("eventName", &WwiseTriggerBehaviour::eventName)
      .Field("sceneObject", &WwiseTriggerBehaviour::sceneObject);
  // The factory returns a new mixer on each call, so tracks share none.
  TimelineTypes::RegisterTrack(CustomScriptTrack::kTypeName,
                               {CustomScriptClip::kTypeName, TriggerClip::kTypeName, WwiseTriggerClip::kTypeName},
                               [] { return std::make_shared<CustomScriptMixerBehaviour>(); });
}

}  // namespace Timeline
