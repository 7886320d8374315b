#pragma once
// Timelines: an asset of ordered output tracks of ordered clips, played by a
// PlayableDirector component. Each play copies every clip's behaviour
// template with the clip's values ("created"); each evaluation tells a clip's
// behaviour "play" when the clip starts covering the time or the director
// resumes, "pause" when it stops covering it or the director pauses, and
// "process frame" with the track's bound object while it covers the time.
// A track type may make a mixer with one input per clip. Built in: the
// activation track, whose bound object is active while a clip covers the
// time and goes back to its earlier state when the director stops.
//
// The asset format, a data-asset kind "timeline" (JSON):
//   {"duration": 4,                       optional: the latest clip end
//    "tracks": [{"type": "activation", "name": "Show", "binding": "logger",
//                "clips": [{"type": "activation", "displayName": "on", "start": 1, "duration": 2,
//                           "fields": {...}}]}]}
// Track and clip types are registered by name; clip fields go through the
// component field codecs, and {"exposed": "key"} names an entry of the
// director's reference table. Checked: known types, finite times, start and
// duration >= 0, at most 1,000 tracks and 10,000 clips; an error names the
// track and clip and loads nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/collections/Event.h"
#include "engine/prefab/ComponentType.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class PlayableDirector;
struct TimelineClip;

// What a clip's behaviour is told about the evaluation.
struct FrameInfo {
  PlayableDirector* director = nullptr;
  const TimelineClip* clip = nullptr;  // null for a mixer
  double time = 0.0;                   // the clip's own time (the director's for a mixer)
  double duration = 0.0;               // the clip's (the timeline's for a mixer)
  int inputCount = 0;                  // a mixer's inputs
};

class PlayableBehaviour {
 public:
  virtual ~PlayableBehaviour() = default;
  virtual void OnBehaviourCreated(const FrameInfo& info) { (void)info; }
  virtual void OnBehaviourPlay(const FrameInfo& info) { (void)info; }
  virtual void OnBehaviourPause(const FrameInfo& info) { (void)info; }
  virtual void ProcessFrame(const FrameInfo& info, Object* boundObject) {
    (void)info;
    (void)boundObject;
  }
  virtual std::shared_ptr<PlayableBehaviour> Copy() const = 0;
};

template <class Self>
class PlayableBehaviourOf : public PlayableBehaviour {
 public:
  std::shared_ptr<PlayableBehaviour> Copy() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// A clip field naming an entry of the playing director's reference table.
template <class T>
struct ExposedReference {
  std::string key;
  T* Resolve(const PlayableDirector& director) const;
};

struct TimelineClip {
  std::string type;
  std::string displayName;
  double start = 0.0;
  double duration = 0.0;
  std::shared_ptr<PlayableBehaviour> behaviourTemplate;  // null: no behaviour
  double End() const { return start + duration; }
};

struct TimelineTrack {
  std::string type;
  std::string name;
  std::string binding;  // a reference-table key, when the director binds nothing by the track's name
  std::vector<TimelineClip> clips;
};

class TimelineAsset : public DataAsset {
 public:
  static constexpr size_t kMaxTracks = 1000;
  static constexpr size_t kMaxClips = 10000;

  std::vector<TimelineTrack> tracks;
  double duration = 0.0;

  // Throws prefab::DescriptionError naming the track and clip.
  static std::shared_ptr<TimelineAsset> Parse(std::string_view json);
  static void RegisterAssetKind();  // also done before the first scene
};

class TimelineTypes {
 public:
  using Factory = std::function<std::shared_ptr<PlayableBehaviour>()>;
  using FieldReader = std::function<void(PlayableBehaviour&, const prefab::Json&)>;

  template <class B>
  class ClipType {
   public:
    explicit ClipType(const std::string& name) : name_(name) {
      Add(name, [] { return std::make_shared<B>(); });
    }
    template <class M, class C>
    ClipType& Field(const std::string& field, M C::*member) {
      AddField(name_, field, [member, field](PlayableBehaviour& b, const prefab::Json& j) {
        prefab::FieldCodec<M>::Read(j, static_cast<B&>(b).*member, prefab::ReferenceMap{});
      });
      return *this;
    }

   private:
    std::string name_;
  };

  // A track type takes clips of the listed types; with a mixer factory its
  // tracks make a mixer behaviour.
  static void RegisterTrack(const std::string& name, std::vector<std::string> clipTypes, Factory mixer = nullptr);
  static bool HasTrack(const std::string& name);
  static bool TrackTakes(const std::string& track, const std::string& clip);
  static std::shared_ptr<PlayableBehaviour> MakeMixer(const std::string& track);
  static bool HasClip(const std::string& name);
  // A clip type's behaviour with the fields set; throws for a field it does not know.
  static std::shared_ptr<PlayableBehaviour> MakeClip(const std::string& name, const prefab::Json& fields);
  static void RegisterBuiltins();

 private:
  static void Add(const std::string& name, Factory factory);
  static void AddField(const std::string& clip, const std::string& field, FieldReader read);
};

enum class PlayState { Paused, Playing };
enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };

class PlayableDirector : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.PlayableDirector";

  PlayableDirector() = default;
  PlayableDirector(const PlayableDirector& other);
  ~PlayableDirector() override;

  std::shared_ptr<TimelineAsset> playableAsset;
  DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
  bool playOnAwake = true;
  // Off: only Evaluate and time writes move it.
  bool advancesByItself = true;
  double initialTime = 0.0;

  double Time() const { return time_; }
  void SetTime(double t);
  double Duration() const { return playableAsset ? playableAsset->duration : 0.0; }
  PlayState State() const { return playing_ ? PlayState::Playing : PlayState::Paused; }
  bool HasGraph() const { return graph_ != nullptr; }

  // From the start when stopped; resumes when paused.
  void Play();
  void Pause();
  void Resume();
  void Stop();
  // Evaluates at the current time now (building the graph when there is none).
  // A playing director whose time has reached its end applies its wrap mode
  // first, so one driven by hand ends as one that advances by itself.
  void Evaluate();
  // During the stopped notification and until the next play: whether the
  // stop came from reaching the end under wrap mode None.
  bool EndedByItself() const { return endedByItself_; }

  Event<PlayableDirector*> played;
  Event<PlayableDirector*> paused;
  Event<PlayableDirector*> stopped;

  // The reference table as described: [{"key": "logger", "object": {"ref": "Path"}}].
  struct Reference {
    std::string key;
    Ref<SceneObject> object;
  };
  std::vector<Reference> References() const;
  void SetReferences(const std::vector<Reference>& refs);

  void SetGenericBinding(const std::string& trackName, Object* object);
  Object* GetGenericBinding(const std::string& trackName) const;
  void SetReferenceValue(const std::string& key, Object* object);
  Object* GetReferenceValue(const std::string& key) const;
  void ClearReferenceValue(const std::string& key);

  std::shared_ptr<Component> Clone() const override { return CloneAs<PlayableDirector>(); }
  // A cloned cut-scene binds and references its own copies.
  void RemapReferences(const CloneMap& map) override;

  // For the animation phase: the playing directors that advance by
  // themselves, in the order they started.
  static void StepAll(float scaledDelta);
  static void ResetForTests();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Graph;
  void Build();
  void TearDown(bool notify);
  void EvaluateAt(double t);
  void Advance(float delta);
  // At or past the end while playing: holds, loops or evaluates the end and
  // stops. True when it stopped.
  bool WrapAtEnd();
  void Halt(bool atEnd);
  Object* Bound(const TimelineTrack& track) const;

  std::shared_ptr<Graph> graph_;
  double time_ = 0.0;
  bool playing_ = false;
  bool justStarted_ = false;
  bool endedByItself_ = false;
  std::map<std::string, Ref<Object>> bindings_;
  std::map<std::string, Ref<Object>> references_;
};

template <class T>
T* ExposedReference<T>::Resolve(const PlayableDirector& director) const {
  return dynamic_cast<T*>(director.GetReferenceValue(key));
}

// Registers the director and its described fields.
void RegisterTimelineTypes();

namespace prefab {
template <>
struct FieldCodec<PlayableDirector::Reference> {
  static void Read(const Json& j, PlayableDirector::Reference& out, const ReferenceMap& refs) {
    if (!j.is_object() || !j.contains("key") || !j["key"].is_string() || !j.contains("object"))
      detail::BadValue("{\"key\": \"name\", \"object\": {\"ref\": \"path\"}}", j);
    out.key = j["key"].get<std::string>();
    FieldCodec<Ref<SceneObject>>::Read(j["object"], out.object, refs);
  }
  static Json Write(const PlayableDirector::Reference& v, const ReferenceMap& refs) {
    return Json{{"key", v.key}, {"object", FieldCodec<Ref<SceneObject>>::Write(v.object, refs)}};
  }
};

template <class T>
struct FieldCodec<ExposedReference<T>> {
  static void Read(const Json& j, ExposedReference<T>& out, const ReferenceMap&) {
    auto key = j.is_object() && j.size() == 1 ? j.find("exposed") : j.end();
    if (key == j.end() || !key->is_string()) detail::BadValue("{\"exposed\": \"key\"}", j);
    out.key = key->template get<std::string>();
  }
  static Json Write(const ExposedReference<T>& v, const ReferenceMap&) { return Json{{"exposed", v.key}}; }
};
}  // namespace prefab

}  // namespace engine
