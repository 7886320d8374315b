// Clip animation, animation controllers, particle systems, audio sources and timelines for scripts.

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/Timeline.h"
#include "engine/audio/AudioSource.h"
#include "engine/lua/Class.h"
#include "engine/lua/MathStack.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {
namespace {

// Registers the Animator and the types its methods exchange with scripts. A method with one
// signature is bound by its address. Where C++ offers several ways to call it, a lambda is
// registered for each form, because a member pointer carries no default arguments and is ambiguous
// for an overloaded name. A form without a lambda here is not available to scripts, even if C++
// has it.
void ExportAnimator() {
  using lua::Class;
  using A = Animator;
  // The strings are the names scripts use, so renaming a C++ enumerator leaves scripts working as
  // long as its string stays the same.
  lua::Enum<AvatarIKGoal>("engine.AvatarIKGoal")
      .Value("LeftFoot", AvatarIKGoal::LeftFoot)
      .Value("RightFoot", AvatarIKGoal::RightFoot)
      .Value("LeftHand", AvatarIKGoal::LeftHand)
      .Value("RightHand", AvatarIKGoal::RightHand);
  // The fields are read-only because a script holds a copy made at the time of the call; writing
  // to it could not affect the animator. To follow normalizedTime a script has to ask for the info
  // again.
  Class<AnimatorStateInfo>("engine.AnimatorStateInfo")
      .ReadOnlyField("name", &AnimatorStateInfo::name)
      .ReadOnlyField("shortNameHash", &AnimatorStateInfo::shortNameHash)
      .ReadOnlyField("fullPathHash", &AnimatorStateInfo::fullPathHash)
      .ReadOnlyField("normalizedTime", &AnimatorStateInfo::normalizedTime)
      .ReadOnlyField("length", &AnimatorStateInfo::length)
      .ReadOnlyField("speed", &AnimatorStateInfo::speed)
      .ReadOnlyField("loop", &AnimatorStateInfo::loop)
      .Method("IsName", &AnimatorStateInfo::IsName);
  // Moves the returned info into a shared object that Lua can keep after the call. The two lambdas
  // that use this helper capture it by value: they run long after ExportAnimator has returned,
  // when a reference to this local would dangle.
  auto info = [](AnimatorStateInfo i) { return std::make_shared<AnimatorStateInfo>(std::move(i)); };
  // Forms under one name differ in argument count or in string against integer: Play("Run", 0)
  // fits the name form and Play(hash, 0) the hash form. CrossFade has no hash form and needs a
  // duration. The argument order varies: Play takes the state and then the layer, HasState the
  // layer and then the state. SetLookAtWeight accepts one weight or all five values, nothing
  // between. The controller is passed as a shared pointer, so a script and an animator can own the
  // same one.
  Class<A>("engine.Animator")
      .Base<Behaviour>()
      .Static("StringToHash", &A::StringToHash)
      .Method("Play", [](A& a, const std::string& s) { a.Play(s); })
      .Method("Play", [](A& a, const std::string& s, int layer) { a.Play(s, layer); })
      .Method("Play", [](A& a, const std::string& s, int layer, float t) { a.Play(s, layer, t); })
      .Method("Play", [](A& a, int hash) { a.Play(hash); })
      .Method("Play", [](A& a, int hash, int layer) { a.Play(hash, layer); })
      .Method("Play", [](A& a, int hash, int layer, float t) { a.Play(hash, layer, t); })
      .Method("CrossFade", [](A& a, const std::string& s, float d) { a.CrossFade(s, d); })
      .Method("CrossFade", [](A& a, const std::string& s, float d, int layer) { a.CrossFade(s, d, layer); })
      .Method("CrossFade",
              [](A& a, const std::string& s, float d, int layer, float offset) { a.CrossFade(s, d, layer, offset); })
      .Method("CurrentState", [](const A& a, int layer) { return a.CurrentState(layer); })
      .Method("HasState", [](const A& a, int layer, const std::string& s) { return a.HasState(layer, s); })
      .Method("GetCurrentAnimatorStateInfo", [info](const A& a, int layer) { return info(a.GetCurrentAnimatorStateInfo(layer)); })
      .Method("GetNextAnimatorStateInfo", [info](const A& a, int layer) { return info(a.GetNextAnimatorStateInfo(layer)); })
      .Method("IsInTransition", &A::IsInTransition)
      .Property("layerCount", &A::LayerCount)
      .Method("GetLayerName", &A::GetLayerName)
      .Method("GetLayerIndex", [](const A& a, const std::string& n) { return a.GetLayerIndex(n); })
      .Method("GetLayerWeight", &A::GetLayerWeight)
      .Method("SetLayerWeight", &A::SetLayerWeight)
      .Property("speed", [](const A& a) { return a.speed; }, [](A& a, float v) { a.speed = v; })
      .Method("GetFloat", [](const A& a, const std::string& n) { return a.GetFloat(n); })
      .Method("GetFloat", [](const A& a, int h) { return a.GetFloat(h); })
      .Method("SetFloat", [](A& a, const std::string& n, float v) { a.SetFloat(n, v); })
      .Method("SetFloat", [](A& a, int h, float v) { a.SetFloat(h, v); })
      .Method("GetInteger", [](const A& a, const std::string& n) { return a.GetInteger(n); })
      .Method("GetInteger", [](const A& a, int h) { return a.GetInteger(h); })
      .Method("SetInteger", [](A& a, const std::string& n, int v) { a.SetInteger(n, v); })
      .Method("SetInteger", [](A& a, int h, int v) { a.SetInteger(h, v); })
      .Method("GetBool", [](const A& a, const std::string& n) { return a.GetBool(n); })
      .Method("GetBool", [](const A& a, int h) { return a.GetBool(h); })
      .Method("SetBool", [](A& a, const std::string& n, bool v) { a.SetBool(n, v); })
      .Method("SetBool", [](A& a, int h, bool v) { a.SetBool(h, v); })
      .Method("SetTrigger", [](A& a, const std::string& n) { a.SetTrigger(n); })
      .Method("SetTrigger", [](A& a, int h) { a.SetTrigger(h); })
      .Method("ResetTrigger", [](A& a, const std::string& n) { a.ResetTrigger(n); })
      .Method("ResetTrigger", [](A& a, int h) { a.ResetTrigger(h); })
      .Property("parameterCount", &A::ParameterCount)
      .Method("HasParameter", [](const A& a, const std::string& n) { return a.HasParameter(n); })
      .Method("GetAnimationClipNames", &A::GetAnimationClipNames)
      .Method("SetIKPosition", &A::SetIKPosition)
      .Method("SetIKRotation", &A::SetIKRotation)
      .Method("SetIKPositionWeight", &A::SetIKPositionWeight)
      .Method("SetIKRotationWeight", &A::SetIKRotationWeight)
      .Method("GetIKPosition", &A::GetIKPosition)
      .Method("GetIKRotation", &A::GetIKRotation)
      .Method("GetIKPositionWeight", &A::GetIKPositionWeight)
      .Method("GetIKRotationWeight", &A::GetIKRotationWeight)
      .Method("SetLookAtPosition", &A::SetLookAtPosition)
      .Method("GetLookAtPosition", &A::GetLookAtPosition)
      .Method("SetLookAtWeight", [](A& a, float w) { a.SetLookAtWeight(w); })
      .Method("SetLookAtWeight",
              [](A& a, float w, float body, float head, float eyes, float clamp) { a.SetLookAtWeight(w, body, head, eyes, clamp); })
      .Property("runtimeAnimatorController", [](const A& a) { return a.Controller(); },
                [](A& a, std::shared_ptr<AnimatorController> c) { a.SetController(std::move(c)); });
}

// Registers particle systems, their renderer, audio clips and audio sources. Field binds a data
// member that scripts read and write directly, while Property goes through functions; with a
// getter alone, as for isPlaying, scripts are given no way to set the value.
void ExportParticlesAndAudio() {
  using lua::Class;
  using P = ParticleSystem;
  // Play and Stop without the flag leave the treatment of children to ParticleSystem. The three
  // axis multipliers are parts of one vector, which Field cannot bind separately, so each gets a
  // getter and setter pair; setting X to 2 leaves Y and Z as they were.
  Class<P>("engine.ParticleSystem")
      .Base<Behaviour>()
      .Method("Play", [](P& p) { p.Play(); })
      .Method("Play", [](P& p, bool withChildren) { p.Play(withChildren); })
      .Method("Stop", [](P& p) { p.Stop(); })
      .Method("Stop", [](P& p, bool withChildren) { p.Stop(withChildren); })
      .Property("isPlaying", &P::IsPlaying)
      .Property("time", &P::GetTime)
      .Field("playOnAwake", &P::playOnAwake)
      .Field("duration", &P::duration)
      .Field("loop", &P::loop)
      .Field("startSize3D", &P::startSize3D)
      .Field("startSize", &P::startSize)
      .Field("startSizeMultiplier", &P::startSizeMultiplier)
      .Property("startSizeXMultiplier", [](const P& p) { return p.startSizeXYZMultiplier.x; },
                [](P& p, float v) { p.startSizeXYZMultiplier.x = v; })
      .Property("startSizeYMultiplier", [](const P& p) { return p.startSizeXYZMultiplier.y; },
                [](P& p, float v) { p.startSizeXYZMultiplier.y = v; })
      .Property("startSizeZMultiplier", [](const P& p) { return p.startSizeXYZMultiplier.z; },
                [](P& p, float v) { p.startSizeXYZMultiplier.z = v; });
  // Registers just the type name and its Renderer base, with no members of its own.
  Class<ParticleSystemRenderer>("engine.ParticleSystemRenderer").Base<Renderer>();
  // Scripts create a clip from a name and a length. The length has no setter here, so a script
  // chooses it once, at creation.
  Class<AudioClip>("engine.AudioClip")
      .Base<Object>()
      .Factory([](const std::string& name, float length) { return std::make_shared<AudioClip>(name, length); })
      .Property("length", &AudioClip::Length);
  using S = AudioSource;
  // Clip, volume, spatialBlend and time are set through the methods of AudioSource, so its own
  // code runs on each write. Pitch, loop, the distances and dopplerLevel are written straight into
  // the object. A field that later needs work done on a write must become a Property, or script
  // writes will bypass that work.
  Class<S>("engine.AudioSource")
      .Base<Behaviour>()
      .Property("clip", [](const S& s) { return s.Clip(); }, [](S& s, std::shared_ptr<AudioClip> c) { s.SetClip(std::move(c)); })
      .Property("volume", &S::Volume, &S::SetVolume)
      .Field("pitch", &S::pitch)
      .Field("loop", &S::loop)
      .Property("spatialBlend", &S::SpatialBlend, &S::SetSpatialBlend)
      .Field("minDistance", &S::minDistance)
      .Field("maxDistance", &S::maxDistance)
      .Field("dopplerLevel", &S::dopplerLevel)
      .Property("time", &S::GetTime, &S::SetTime)
      .Property("isPlaying", &S::IsPlaying)
      .Method("Play", &S::Play)
      .Method("Pause", &S::Pause)
      .Method("UnPause", &S::UnPause)
      .Method("Stop", &S::Stop);
}

// Registers the director that plays timelines, along with its enums and the asset type.
void ExportTimeline() {
  using lua::Class;
  using D = PlayableDirector;
  lua::Enum<DirectorWrapMode>("engine.DirectorWrapMode")
      .Value("Hold", DirectorWrapMode::Hold)
      .Value("Loop", DirectorWrapMode::Loop)
      .Value("None", DirectorWrapMode::None);
  // These are the only two states scripts can name; a stop is reported through the separate
  // stopped event below.
  lua::Enum<PlayState>("engine.PlayState").Value("Paused", PlayState::Paused).Value("Playing", PlayState::Playing);
  Class<TimelineAsset>("engine.TimelineAsset").Base<Object>().ReadOnlyField("duration", &TimelineAsset::duration);
  // Setting time goes through SetTime, but assigning playableAsset only stores the pointer and
  // calls no director method. Duration and state can be read, not set. Generic bindings are looked
  // up by track name and reference values by key, two separate sets of calls. Both take a plain
  // Object pointer, so the call itself hands over no ownership.
  Class<D>("engine.PlayableDirector")
      .Base<Behaviour>()
      .Field("playableAsset", &D::playableAsset)
      .Field("extrapolationMode", &D::extrapolationMode)
      .Field("playOnAwake", &D::playOnAwake)
      .Field("advancesByItself", &D::advancesByItself)
      .Field("initialTime", &D::initialTime)
      .Property("time", &D::Time, &D::SetTime)
      .Property("duration", &D::Duration)
      .Property("state", &D::State)
      .Method("Play", &D::Play)
      .Method("Pause", &D::Pause)
      .Method("Resume", &D::Resume)
      .Method("Stop", &D::Stop)
      .Method("Evaluate", &D::Evaluate)
      .Event("played", &D::played)
      .Event("paused", &D::paused)
      .Event("stopped", &D::stopped)
      .Method("SetGenericBinding", [](D& d, const std::string& track, Object* o) { d.SetGenericBinding(track, o); })
      .Method("GetGenericBinding", [](const D& d, const std::string& track) { return d.GetGenericBinding(track); })
      .Method("SetReferenceValue", [](D& d, const std::string& key, Object* o) { d.SetReferenceValue(key, o); })
      .Method("GetReferenceValue", [](const D& d, const std::string& key) { return d.GetReferenceValue(key); })
      .Method("ClearReferenceValue", [](D& d, const std::string& key) { d.ClearReferenceValue(key); });
}

// The single entry point for the animation, audio and timeline types: it registers Animation
// itself and then runs the other three functions.
void ExportAnimationTypes() {
  using lua::Class;
  // Lua names are case-sensitive, so IsPlaying(name) asks about one clip while the property
  // isPlaying uses the form without a name. Play is bound by its address, so a script passes its
  // full parameter list.
  Class<Animation>("engine.Animation")
      .Base<Behaviour>()
      .Method("Play", &Animation::Play)
      .Method("Stop", [](Animation& a) { a.Stop(); })
      .Method("Stop", [](Animation& a, std::string_view name) { a.Stop(name); })
      .Method("IsPlaying", [](const Animation& a, std::string_view name) { return a.IsPlaying(name); })
      .Property("isPlaying", [](const Animation& a) { return a.IsPlaying(); });
  // A new group of exports needs a call here too, or its types never reach scripts.
  ExportAnimator();
  ExportParticlesAndAudio();
  ExportTimeline();
}
// Passes the entry function to lua::Exports when static objects are constructed. Nothing else here
// refers to ExportAnimationTypes, so without this object none of these types would be registered.
const lua::Exports kAnimExports(&ExportAnimationTypes);
}  // namespace

}  // namespace engine
