/*
 * Turns JSON text into a timeline asset and plays it on a director. Parse checks tracks and clips
 * against a registry of named types, so custom types must be registered before a timeline that
 * uses them is parsed. Play builds a graph holding fresh copies of the clip behaviours. StepAll
 * then moves each running director's time, applies its wrap mode at the end and evaluates the
 * clips at the new time. Behaviour callbacks may stop the director that calls them, so build and
 * evaluation keep their own hold on the graph and quit once it is no longer the current one.
 */
#include "engine/anim/Timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ActiveList.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

struct TrackType {
  std::vector<std::string> clips;
  TimelineTypes::Factory mixer;
};
struct ClipTypeEntry {
  TimelineTypes::Factory make;
  std::map<std::string, TimelineTypes::FieldReader> fields;
};
struct Registry {
  std::map<std::string, TrackType> tracks;
  std::map<std::string, ClipTypeEntry> clips;
};
// A function-local static is built on first use, so registrations made while other files' globals
// are being initialised still find a live registry.
Registry& Types() {
  static Registry r;
  return r;
}

// Never destroyed: directors still alive at exit leave it during static destruction.
anim::ActiveList<PlayableDirector>& Running() {
  static auto* list = new anim::ActiveList<PlayableDirector>();
  return *list;
}

using prefab::DescriptionError;
using prefab::Json;

// The activation track's clips carry no behaviour of their own: the track
// does the work.
struct ActivationClip : PlayableBehaviourOf<ActivationClip> {};

}  // namespace

// ---- types ----

void TimelineTypes::RegisterTrack(const std::string& name, std::vector<std::string> clipTypes, Factory mixer) {
  // Registering a name again replaces both its clip list and its mixer.
  Types().tracks[name] = {std::move(clipTypes), std::move(mixer)};
}
bool TimelineTypes::HasTrack(const std::string& name) { return Types().tracks.count(name) != 0; }
bool TimelineTypes::TrackTakes(const std::string& track, const std::string& clip) {
  auto it = Types().tracks.find(track);
  return it != Types().tracks.end() &&
         std::find(it->second.clips.begin(), it->second.clips.end(), clip) != it->second.clips.end();
}
// Null stands for an unknown track type as well as for one without a mixer; callers treat a null
// mixer as nothing to run.
std::shared_ptr<PlayableBehaviour> TimelineTypes::MakeMixer(const std::string& track) {
  auto it = Types().tracks.find(track);
  return it != Types().tracks.end() && it->second.mixer ? it->second.mixer() : nullptr;
}
bool TimelineTypes::HasClip(const std::string& name) { return Types().clips.count(name) != 0; }
// Only the factory is replaced, so registering a clip type again keeps the field readers it
// already has.
void TimelineTypes::Add(const std::string& name, Factory factory) { Types().clips[name].make = std::move(factory); }
void TimelineTypes::AddField(const std::string& clip, const std::string& field, FieldReader read) {
  Types().clips[clip].fields[field] = std::move(read);
}

// Makes a new behaviour and lets the registered reader of each JSON key write into it. A null
// "fields" means defaults only; another non-object value is refused.
std::shared_ptr<PlayableBehaviour> TimelineTypes::MakeClip(const std::string& name, const Json& fields) {
  auto it = Types().clips.find(name);
  if (it == Types().clips.end()) throw DescriptionError("unknown clip type " + name);
  auto b = it->second.make();
  if (!fields.is_null() && !fields.is_object()) throw DescriptionError("\"fields\" must be an object");
  if (fields.is_object())
    for (const auto& [key, value] : fields.items()) {
      auto f = it->second.fields.find(key);
      if (f == it->second.fields.end()) throw DescriptionError("a " + name + " clip has no field " + key);
      try {
        // A reader may throw its own kind of exception. Rewrapping it as a DescriptionError adds
        // the field name and lets Parse, which catches just that type around this call, add the
        // track and clip.
        f->second(*b, value);
      } catch (const std::exception& e) {
        throw DescriptionError("field " + key + ": " + e.what());
      }
    }
  return b;
}

// Runs on every Parse and again at startup. Repeating it is allowed because the entries are
// written over under the same names.
void TimelineTypes::RegisterBuiltins() {
  ClipType<ActivationClip>("activation");
  RegisterTrack("activation", {"activation"});
}

// ---- the asset ----

std::shared_ptr<TimelineAsset> TimelineAsset::Parse(std::string_view source) {
  TimelineTypes::RegisterBuiltins();
  // With exceptions turned off, malformed text gives a discarded value, so bad syntax and a
  // non-object root end in the same error below.
  const Json j = Json::parse(source.begin(), source.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw DescriptionError("a timeline is a JSON object");
  // Unknown keys are refused rather than ignored, so a misspelt key shows up as an error instead
  // of a silent default.
  for (const auto& item : j.items())
    if (item.key() != "tracks" && item.key() != "duration")
      throw DescriptionError("a timeline has no key \"" + item.key() + "\"");
  auto asset = std::make_shared<TimelineAsset>();
  const Json tracks = j.value("tracks", Json::array());
  if (!tracks.is_array()) throw DescriptionError("\"tracks\" must be a list");
  if (tracks.size() > kMaxTracks) throw DescriptionError("more than 1000 tracks");
  size_t clipCount = 0;
  double end = 0.0;
  // A missing key gives an empty string. The contains test has to come first because operator[] on
  // a const Json needs the key to exist.
  auto text = [](const Json& o, const char* key, const std::string& where) {
    if (!o.contains(key)) return std::string();
    if (!o[key].is_string()) throw DescriptionError(where + ": \"" + key + "\" must be a text");
    return o[key].get<std::string>();
  };
  // A missing time counts as 0. Negative and non-finite values are refused here, so later
  // comparisons with start and End() need no such checks.
  auto time = [](const Json& o, const char* key, const std::string& where) {
    if (!o.contains(key)) return 0.0;
    const Json& v = o[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
      throw DescriptionError(where + ": \"" + key + "\" must be a finite time of 0 or more");
    return v.get<double>();
  };
  for (size_t t = 0; t < tracks.size(); ++t) {
    const Json& tj = tracks[t];
    // The location text grows as more is known: "track 0" becomes "track 0 (N)" once the name is
    // read, and each clip adds its own part to a copy.
    std::string where = "track " + std::to_string(t);
    if (!tj.is_object()) throw DescriptionError(where + " is not an object");
    TimelineTrack track;
    track.type = text(tj, "type", where);
    track.name = text(tj, "name", where);
    if (!track.name.empty()) where += " (" + track.name + ")";
    track.binding = text(tj, "binding", where);
    // A track without a type arrives here with an empty string and is refused like an unknown one,
    // unless that name was registered.
    if (!TimelineTypes::HasTrack(track.type)) throw DescriptionError(where + ": unknown track type \"" + track.type + "\"");
    for (const auto& item : tj.items())
      if (item.key() != "type" && item.key() != "name" && item.key() != "binding" && item.key() != "clips")
        throw DescriptionError(where + ": unknown key \"" + item.key() + "\"");
    const Json clips = tj.value("clips", Json::array());
    if (!clips.is_array()) throw DescriptionError(where + ": \"clips\" must be a list");
    for (size_t c = 0; c < clips.size(); ++c) {
      const Json& cj = clips[c];
      std::string at = where + ", clip " + std::to_string(c);
      // The count runs across all tracks and is raised before the clip is read, so the 10,001st
      // clip is refused whatever it contains.
      if (++clipCount > kMaxClips) throw DescriptionError(at + ": the timeline holds more than 10000 clips");
      if (!cj.is_object()) throw DescriptionError(at + " is not an object");
      TimelineClip clip;
      clip.type = text(cj, "type", at);
      clip.displayName = text(cj, "displayName", at);
      if (!clip.displayName.empty()) at += " (" + clip.displayName + ")";
      for (const auto& item : cj.items())
        if (item.key() != "type" && item.key() != "displayName" && item.key() != "start" && item.key() != "duration" &&
            item.key() != "fields")
          throw DescriptionError(at + ": unknown key \"" + item.key() + "\"");
      clip.start = time(cj, "start", at);
      clip.duration = time(cj, "duration", at);
      if (!TimelineTypes::TrackTakes(track.type, clip.type))
        throw DescriptionError(at + ": a " + track.type + " track takes no " + clip.type + " clip");
      try {
        // The null Json passed for a missing "fields" key is what MakeClip takes as no fields
        // given.
        clip.behaviourTemplate = TimelineTypes::MakeClip(clip.type, cj.contains("fields") ? cj["fields"] : Json());
      } catch (const DescriptionError& e) {
        throw DescriptionError(at + ": " + e.what());
      }
      // Tracks the latest clip end as the default length: clips ending at 1 and 2 give 2, and a
      // timeline without clips gives 0.
      end = std::max(end, clip.End());
      track.clips.push_back(std::move(clip));
    }
    asset->tracks.push_back(std::move(track));
  }
  // A written duration wins even when it is shorter than the latest clip end.
  asset->duration = j.contains("duration") ? time(j, "duration", "the timeline") : end;
  return asset;
}

void TimelineAsset::RegisterAssetKind() {
  TimelineTypes::RegisterBuiltins();
  DataAssetKinds::Register("timeline", [](std::span<const uint8_t> bytes) -> std::shared_ptr<Object> {
    // The view only borrows the bundle's bytes. That is enough because Parse copies what it keeps
    // into the asset before returning.
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
}

namespace {
// The asset kind and the component have to be known before a scene that uses them loads, hence the
// phase.
const StartupHook kTimelineKindHook(StartupPhase::BeforeFirstScene, "Timeline types", [] { RegisterTimelineTypes(); });
}  // namespace

// ---- the director ----

struct PlayableDirector::Graph {
  struct Clip {
    const TimelineClip* def;
    std::shared_ptr<PlayableBehaviour> behaviour;
    // True from the play callback until the clip stops covering the time or the graph is torn
    // down. Pause leaves it set, which is how Resume knows whom to notify.
    bool active = false;
  };
  struct Track {
    const TimelineTrack* def;
    std::vector<Clip> clips;
    std::shared_ptr<PlayableBehaviour> mixer;
    bool activation = false;
    Ref<SceneObject> shown;  // the activation track's object, and its state before the play
    bool wasActive = false;
  };
  // Replacing playableAsset during a play would otherwise free the tracks and clips that the def
  // pointers refer to.
  std::shared_ptr<TimelineAsset> asset;  // kept while the graph lives
  std::vector<Track> tracks;
};

namespace {
// Runs one behaviour callback and turns an exception into a log entry, so a failing clip does not
// keep the others from running. Returns false when the callback threw.
template <class F>
bool Guarded(const char* what, F f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    LogCaughtException(e, std::string("a timeline behaviour's ") + what);
  } catch (...) {
    LogUnknownException(std::string("a timeline behaviour's ") + what);
  }
  return false;
}
}  // namespace

// Copies settings and tables but not the play: the new director has no graph, is not playing and
// stands at initialTime. The asset itself is shared.
PlayableDirector::PlayableDirector(const PlayableDirector& other)
    : Behaviour(other),
      playableAsset(other.playableAsset),
      extrapolationMode(other.extrapolationMode),
      playOnAwake(other.playOnAwake),
      advancesByItself(other.advancesByItself),
      initialTime(other.initialTime),
      time_(other.initialTime),
      bindings_(other.bindings_),
      references_(other.references_) {}

PlayableDirector::~PlayableDirector() { Running().Remove(this); }

void PlayableDirector::OnEnable() {
  // The graph test keeps a director that is disabled and enabled again mid-play from being started
  // or resumed by the enable.
  if (playOnAwake && !graph_) Play();
}

// Nothing is torn down: StepAll skips directors that are not active and enabled, so a disabled one
// freezes and later goes on from the same time.
void PlayableDirector::OnDisable() {}

void PlayableDirector::OnDestroy() {
  Running().Remove(this);
  TearDown(false);  // nothing further is raised
}

// A non-finite time is ignored. The new time takes effect at the next evaluation, and nothing is
// clamped here.
void PlayableDirector::SetTime(double t) { time_ = std::isfinite(t) ? t : time_; }

// The binding set by track name comes first; when it yields null, the track's own key is looked up
// in the reference table.
Object* PlayableDirector::Bound(const TimelineTrack& track) const {
  if (Object* o = GetGenericBinding(track.name)) return o;
  return track.binding.empty() ? nullptr : GetReferenceValue(track.binding);
}

// Creates the graph in two passes: first the copies and the activation state, then the creation
// callbacks. Does nothing when a graph exists or no asset is set.
void PlayableDirector::Build() {
  if (graph_ || !playableAsset) return;
  auto g = std::make_shared<Graph>();
  g->asset = playableAsset;
  for (const TimelineTrack& t : playableAsset->tracks) {
    Graph::Track track{&t, {}, TimelineTypes::MakeMixer(t.type), t.type == "activation", {}, false};
    if (track.activation)
      if (auto* o = dynamic_cast<SceneObject*>(Bound(t))) {
        // The object is fixed here for the whole play, together with the state to restore. A later
        // change of binding does not move the activation track to another object.
        track.shown = Ref<SceneObject>(o);
        track.wasActive = o->ActiveSelf();
      }
    for (const TimelineClip& c : t.clips)
      track.clips.push_back({&c, c.behaviourTemplate ? c.behaviourTemplate->Copy() : nullptr, false});
    g->tracks.push_back(std::move(track));
  }
  // Set before the callbacks, so a behaviour that asks the director during its creation already
  // finds the graph.
  graph_ = g;
  for (Graph::Track& t : g->tracks) {
    for (Graph::Clip& c : t.clips) {
      if (!c.behaviour) continue;
      const FrameInfo info{this, c.def, 0.0, c.def->duration, 0};
      Guarded("creation", [&] { c.behaviour->OnBehaviourCreated(info); });
      // The callback may have stopped the director. The local pointer keeps the old graph alive,
      // but its remaining behaviours must not be told of a creation any more.
      if (graph_ != g) return;
    }
    if (t.mixer) {
      const FrameInfo info{this, nullptr, 0.0, Duration(), static_cast<int>(t.clips.size())};
      Guarded("creation", [&] { t.mixer->OnBehaviourCreated(info); });
      if (graph_ != g) return;
    }
  }
}

// Ends the play: pauses the active clips if notify is set, and puts activation objects back to
// their earlier state in either case.
void PlayableDirector::TearDown(bool notify) {
  if (!graph_) return;
  // Taking the graph out of the member first makes a nested Stop from a pause callback find
  // nothing left to tear down.
  std::shared_ptr<Graph> g = std::move(graph_);
  for (Graph::Track& t : g->tracks) {
    for (Graph::Clip& c : t.clips) {
      if (!c.active || !c.behaviour) continue;
      c.active = false;
      if (notify) Guarded("pause", [&] { c.behaviour->OnBehaviourPause({this, c.def, time_ - c.def->start, c.def->duration, 0}); });
    }
    if (SceneObject* o = t.shown.Get()) o->SetActive(t.wasActive);
  }
}

// Brings the clips in line with time t, in track and clip order. For each clip it compares
// coverage with the active flag, sends play or pause on a change, then a frame while active; the
// track's mixer follows its clips.
void PlayableDirector::EvaluateAt(double t) {
  std::shared_ptr<Graph> g = graph_;
  if (!g) return;
  const double end = Duration();
  for (Graph::Track& track : g->tracks) {
    // Looked up anew at each evaluation, so a changed binding reaches the clips at the next frame.
    Object* bound = Bound(*track.def);
    bool anyCovering = false;
    for (Graph::Clip& c : track.clips) {
      if (graph_ != g) return;
      // A clip that ends with the timeline still covers its last instant.
      const bool covers = t >= c.def->start && (t < c.def->End() || (c.def->End() >= end && t <= c.def->End()));
      anyCovering = anyCovering || covers;
      if (!c.behaviour) continue;
      const FrameInfo info{this, c.def, t - c.def->start, c.def->duration, 0};
      if (covers && !c.active) {
        c.active = true;
        // A clip whose play callback throws gets no frame in this evaluation, but it stays active
        // and is processed from the next one on.
        if (!Guarded("play", [&] { c.behaviour->OnBehaviourPlay(info); })) continue;
      } else if (!covers && c.active) {
        c.active = false;
        Guarded("pause", [&] { c.behaviour->OnBehaviourPause(info); });
      }
      // The play callback just above may have stopped the director, in which case no frame may
      // follow.
      if (c.active && graph_ == g) Guarded("frame", [&] { c.behaviour->ProcessFrame(info, bound); });
    }
    if (graph_ != g) return;
    if (track.activation)
      if (SceneObject* o = track.shown.Get()) o->SetActive(anyCovering);
    if (track.mixer) {
      const FrameInfo info{this, nullptr, t, end, static_cast<int>(track.clips.size())};
      // The mixer runs whether or not a clip covers the time, and gets the director's time rather
      // than a clip's.
      Guarded("frame", [&] { track.mixer->ProcessFrame(info, bound); });
    }
  }
}

// Resumes a paused play at its current time; otherwise starts at initialTime with new behaviours.
// Without an asset, or when already playing, it does nothing.
void PlayableDirector::Play() {
  if (graph_ && !playing_) {
    Resume();
    return;
  }
  if (playing_ || !playableAsset) return;
  time_ = initialTime;
  endedByItself_ = false;
  Build();
  playing_ = true;
  // Makes the first Advance evaluate the start time itself instead of start plus one frame's
  // delta.
  justStarted_ = true;
  Running().Add(this);
  // Raised after the state is set, so handlers see a playing director.
  played.Invoke(this);
}

// Keeps the graph, the active flags and the place in the running list; Advance simply returns
// while playing_ is false.
void PlayableDirector::Pause() {
  if (!playing_) return;
  playing_ = false;
  if (graph_)
    for (Graph::Track& t : graph_->tracks)
      for (Graph::Clip& c : t.clips)
        if (c.active && c.behaviour)
          Guarded("pause", [&] { c.behaviour->OnBehaviourPause({this, c.def, time_ - c.def->start, c.def->duration, 0}); });
  paused.Invoke(this);
}

void PlayableDirector::Resume() {
  if (playing_ || !graph_) return;
  playing_ = true;
  for (Graph::Track& t : graph_->tracks)
    for (Graph::Clip& c : t.clips)
      if (c.active && c.behaviour)
        Guarded("play", [&] { c.behaviour->OnBehaviourPlay({this, c.def, time_ - c.def->start, c.def->duration, 0}); });
  played.Invoke(this);
}

void PlayableDirector::Stop() { Halt(false); }

// Common end of Stop and of reaching the end. With neither a graph nor a play it raises no event.
void PlayableDirector::Halt(bool atEnd) {
  if (!graph_ && !playing_) return;
  endedByItself_ = atEnd;
  playing_ = false;
  Running().Remove(this);
  // Must come before the time is reset, because the pause callbacks report the time at which the
  // play stopped.
  TearDown(true);
  time_ = initialTime;
  // Comes last so that a handler can call Play at once without its new state being overwritten
  // here.
  stopped.Invoke(this);
}

void PlayableDirector::Evaluate() {
  Build();
  if (!WrapAtEnd()) EvaluateAt(time_);
}

void PlayableDirector::Advance(float delta) {
  if (!playing_ || !advancesByItself) return;
  if (justStarted_) {
    // A director started with initialTime 0 and stepped by 0.5 is thus evaluated at 0, then 0.5,
    // then 1.
    justStarted_ = false;  // a director started this frame begins at its start time
  } else {
    time_ += delta;
  }
  if (!WrapAtEnd()) EvaluateAt(time_);
}

bool PlayableDirector::WrapAtEnd() {
  const double end = Duration();
  // A paused director is never wrapped, so it can be evaluated at a time past the end.
  if (!playing_ || time_ < end) return false;
  switch (extrapolationMode) {
    case DirectorWrapMode::Hold: time_ = end; break;
    // Keeps the overshoot: 2.5 in a timeline of 2 becomes 0.5. A length of 0 is handled apart
    // because fmod by zero gives NaN.
    case DirectorWrapMode::Loop: time_ = end > 0.0 ? std::fmod(time_, end) : 0.0; break;
    case DirectorWrapMode::None:
      // Shows the exact last instant even when the step overshot it. If a callback in here has
      // already stopped the director, Halt finds nothing to do.
      EvaluateAt(end);
      Halt(true);
      return true;
  }
  return false;
}

void PlayableDirector::StepAll(float scaledDelta) {
  Running().ForEach([scaledDelta](PlayableDirector& d) {
    // The list also holds paused and hand-driven directors; Advance is what passes over those.
    if (d.IsActiveAndEnabled()) d.Advance(scaledDelta);
  });
}

void PlayableDirector::ResetForTests() { Running().Clear(); }

// Only the objects are swapped for their counterparts; track names and keys stay the same.
void PlayableDirector::RemapReferences(const CloneMap& map) {
  for (auto& [track, ref] : bindings_) ref = map.Map(ref);
  for (auto& [key, ref] : references_) ref = map.Map(ref);
}

void PlayableDirector::SetGenericBinding(const std::string& trackName, Object* object) {
  bindings_[trackName] = Ref<Object>(object);
}
Object* PlayableDirector::GetGenericBinding(const std::string& trackName) const {
  // Uses find because operator[] would insert an empty entry for each name asked about, and is not
  // available on a const map.
  auto it = bindings_.find(trackName);
  return it == bindings_.end() ? nullptr : it->second.Get();
}
void PlayableDirector::SetReferenceValue(const std::string& key, Object* object) { references_[key] = Ref<Object>(object); }
Object* PlayableDirector::GetReferenceValue(const std::string& key) const {
  auto it = references_.find(key);
  return it == references_.end() ? nullptr : it->second.Get();
}
void PlayableDirector::ClearReferenceValue(const std::string& key) { references_.erase(key); }

std::vector<PlayableDirector::Reference> PlayableDirector::References() const {
  std::vector<Reference> out;
  // Entries whose object is null or not a SceneObject are left out, since a described reference
  // can hold only a SceneObject.
  for (const auto& [key, ref] : references_)
    if (auto* o = dynamic_cast<SceneObject*>(ref.Get())) out.push_back({key, Ref<SceneObject>(o)});
  return out;
}

// Adds to the table or overwrites by key; entries not named in the list stay, and of two with the
// same key the last wins.
void PlayableDirector::SetReferences(const std::vector<Reference>& refs) {
  for (const Reference& r : refs) SetReferenceValue(r.key, r.object.Get());
}

void RegisterTimelineTypes() {
  TimelineAsset::RegisterAssetKind();
  prefab::ComponentType<PlayableDirector>(PlayableDirector::kTypeName)
      .Field("playableAsset", &PlayableDirector::playableAsset)
      .Field("extrapolationMode", &PlayableDirector::extrapolationMode)
      .Field("playOnAwake", &PlayableDirector::playOnAwake)
      .Field("advancesByItself", &PlayableDirector::advancesByItself)
      .Field("initialTime", &PlayableDirector::initialTime)
      .Property("references", &PlayableDirector::References, &PlayableDirector::SetReferences);
}

}  // namespace engine
