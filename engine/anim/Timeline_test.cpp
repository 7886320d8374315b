/*
 * Checks parsing and playback by running small JSON timelines whose test clips write each callback
 * as a line of text. The fixture registers the test types, builds directors and steps frames
 * through the test player. Tests then compare the collected lines, the director's time and its
 * state with values worked out from the clip times. The log and the creation counter are globals
 * shared by the behaviours, so the fixture resets them for each test.
 */
#include "engine/anim/Timeline.h"

#include <gtest/gtest.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/OpaqueAsset.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Behaviours are copied for each play and out of a test's reach, so they report through globals
// instead of their own members.
std::vector<std::string> g_log;
int g_created = 0;

// Records its callbacks as "what label time", with the bound object and the exposed target added
// to frame lines when they resolve.
struct NoteClip : PlayableBehaviourOf<NoteClip> {
  std::string label;
  ExposedReference<SceneObject> target;
  bool throwOnFrame = false;
  // Counts instead of logging, so the expected logs hold no creation lines for clips.
  void OnBehaviourCreated(const FrameInfo&) override { ++g_created; }
  void OnBehaviourPlay(const FrameInfo& i) override { g_log.push_back("play " + label + At(i)); }
  void OnBehaviourPause(const FrameInfo& i) override { g_log.push_back("pause " + label + At(i)); }
  void ProcessFrame(const FrameInfo& i, Object* bound) override {
    if (throwOnFrame) throw std::runtime_error("frame of " + label);
    std::string extra;
    if (bound) extra += " on " + bound->Name();
    // Resolved at each frame, which lets a test change the reference table in the middle of a play
    // and see the effect.
    if (SceneObject* t = target.Resolve(*i.director)) extra += " at " + t->Name();
    g_log.push_back("frame " + label + At(i) + extra);
  }
  static std::string At(const FrameInfo& i) {
    char buf[32];
    // Two decimals give stable text to compare, such as " 0.50", without floating-point noise.
    std::snprintf(buf, sizeof buf, " %.2f", i.time);
    return buf;
  }
};

struct NoteMixer : PlayableBehaviourOf<NoteMixer> {
  // Logs its input count, which is the number of clips on the track. Its frame callback stays the
  // default, so mixers add no frame lines.
  void OnBehaviourCreated(const FrameInfo& i) override { g_log.push_back("mixer of " + std::to_string(i.inputCount)); }
};

// Two clips that meet at time 1 and no written duration, so the length comes out as 2, the end of
// clip b.
const char* kTwoClips = R"({"tracks": [{"type": "test.notes", "name": "Notes", "clips": [
    {"type": "test.note", "displayName": "a", "start": 0, "duration": 1, "fields": {"label": "a"}},
    {"type": "test.note", "displayName": "b", "start": 1, "duration": 1, "fields": {"label": "b"}}]}]})";

class TimelineTest : public testing::EngineTest {
 protected:
  TimelineTest() {
    g_log.clear();
    g_created = 0;
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    TimelineTypes::ClipType<NoteClip>("test.note")
        .Field("label", &NoteClip::label)
        .Field("target", &NoteClip::target)
        .Field("throwOnFrame", &NoteClip::throwOnFrame);
    // The factory makes a NoteMixer for each test.notes track in each new graph, hence one "mixer
    // of" line per track and play.
    TimelineTypes::RegisterTrack("test.notes", {"test.note"}, [] { return std::make_shared<NoteMixer>(); });
  }
  PlayableDirector* Director(const char* json, DirectorWrapMode mode, bool playOnAwake = false) {
    SceneObject* o = SceneObject::Create("cut");
    // Kept inactive while the component is set up: enabling is what reads playOnAwake, so the
    // asset and the flags must be in place first.
    o->SetActive(false);
    auto* d = o->AddComponent<PlayableDirector>();
    d->playableAsset = TimelineAsset::Parse(json);
    d->extrapolationMode = mode;
    d->playOnAwake = playOnAwake;
    o->SetActive(true);
    return d;
  }
  // Returns the lines so far and leaves the log empty, so each check sees only what happened since
  // the last one.
  std::vector<std::string> Take() { return std::exchange(g_log, {}); }
};

// Steps each wrap mode past the end at 2 and checks what remains: a held time, a stopped director
// or a wrapped time.
TEST_F(TimelineTest, WrapModesHoldLoopAndNone) {
  PlayableDirector* hold = Director(kTwoClips, DirectorWrapMode::Hold);
  EXPECT_EQ(hold->Duration(), 2.0);
  int stops = 0;
  hold->stopped.Add([&](PlayableDirector*) { ++stops; });
  hold->Play();
  player.StepFrames(5, 0.5);  // 0, 0.5, 1, 1.5, 2
  player.StepFrames(2, 0.5);  // held at 2
  EXPECT_EQ(hold->Time(), 2.0);
  EXPECT_EQ(hold->State(), PlayState::Playing);
  auto log = Take();
  // Frames five, six and seven all evaluate time 2, which is 1.00 in clip b's own time.
  EXPECT_EQ(std::count(log.begin(), log.end(), "frame b 1.00"), 3);  // keeps processing at the end
  EXPECT_EQ(stops, 0);
  // Ends this director so that it does not run along in the steps below, and brings stops to 1.
  hold->Stop();

  PlayableDirector* none = Director(kTwoClips, DirectorWrapMode::None);
  none->stopped.Add([&](PlayableDirector*) { ++stops; });
  none->Play();
  // The fifth frame reaches 2 and stops the director; the other three find it gone from the
  // running list, so stopped is not raised again.
  player.StepFrames(8, 0.5);
  EXPECT_EQ(stops, 2);  // the hold's stop, then none's own, once
  EXPECT_FALSE(none->HasGraph());
  EXPECT_EQ(none->State(), PlayState::Paused);

  PlayableDirector* loop = Director(kTwoClips, DirectorWrapMode::Loop);
  loop->Play();
  player.StepFrames(6, 0.5);  // 0, .5, 1, 1.5, 2 -> 0, 0.5
  EXPECT_DOUBLE_EQ(loop->Time(), 0.5);
  EXPECT_EQ(loop->State(), PlayState::Playing);
}

// Follows one play through pause, resume, a change of clip and stop, checking the order of
// behaviour callbacks against the director's events.
TEST_F(TimelineTest, NotificationsAndCallbacksOverPauseAndResume) {
  PlayableDirector* d = Director(kTwoClips, DirectorWrapMode::Hold);
  std::vector<std::string> events;
  d->played.Add([&](PlayableDirector*) { g_log.push_back("<played>"); });
  d->paused.Add([&](PlayableDirector*) { g_log.push_back("<paused>"); });
  d->stopped.Add([&](PlayableDirector*) { g_log.push_back("<stopped>"); });
  d->Play();
  // The mixer is created while Play builds the graph, before the played event. No clip has played
  // yet, as evaluation waits for the first step.
  EXPECT_EQ(Take(), (std::vector<std::string>{"mixer of 2", "<played>"}));
  // The first step evaluates the start time whatever its delta; the next one moves to 0.5.
  player.Step(0.0);
  player.Step(0.5);
  EXPECT_EQ(Take(), (std::vector<std::string>{"play a 0.00", "frame a 0.00", "frame a 0.50"}));
  d->Pause();
  player.Step(0.5);  // paused: nothing advances
  d->Resume();
  // On pause and on resume the clips are told first and the event follows. No frame line stands
  // between them because the step in the middle did nothing.
  EXPECT_EQ(Take(), (std::vector<std::string>{"pause a 0.50", "<paused>", "play a 0.50", "<played>"}));
  player.Step(0.75);
  // 0.5 plus 0.75 gives 1.25. Clip a comes first in the track, so its pause, with a time past its
  // own duration, precedes the play of b at 1.25 - 1 = 0.25.
  EXPECT_EQ(Take(), (std::vector<std::string>{"pause a 1.25", "play b 0.25", "frame b 0.25"}));
  d->Stop();
  // The pause still carries the time of the stop, because the time goes back to its initial value
  // only after the clips are told.
  EXPECT_EQ(Take(), (std::vector<std::string>{"pause b 0.25", "<stopped>"}));
  EXPECT_EQ(d->Time(), 0.0);
}

// With advancesByItself off, stepping neither moves nor evaluates the director; SetTime and
// Evaluate do that by hand.
TEST_F(TimelineTest, EvaluatingWithoutAdvancingProcessesOnlyCoveringClips) {
  PlayableDirector* d = Director(kTwoClips, DirectorWrapMode::Hold);
  d->advancesByItself = false;
  d->Play();
  player.StepFrames(3, 0.5);
  EXPECT_EQ(Take(), (std::vector<std::string>{"mixer of 2"}));  // nothing moves it
  d->SetTime(1.5);
  d->Evaluate();
  // Clip a gets no callback at all: it was never active, so jumping over it has nothing to end.
  EXPECT_EQ(Take(), (std::vector<std::string>{"play b 0.50", "frame b 0.50"}));
  EXPECT_EQ(d->Time(), 1.5);
}

// Evaluate must apply the wrap mode of a playing director just as a frame step does.
TEST_F(TimelineTest, ADirectorMovedByHandWrapsAtItsEnd) {
  PlayableDirector* none = Director(kTwoClips, DirectorWrapMode::None);
  PlayableDirector* hold = Director(kTwoClips, DirectorWrapMode::Hold);
  PlayableDirector* loop = Director(kTwoClips, DirectorWrapMode::Loop);
  std::vector<bool> ends;
  none->stopped.Add([&](PlayableDirector* d) { ends.push_back(d->EndedByItself()); });
  for (PlayableDirector* d : {none, hold, loop}) {
    d->advancesByItself = false;
    d->Play();
    // Half a second past the end at 2: None evaluates 2 and stops, Hold goes back to 2, Loop lands
    // on 0.5.
    d->SetTime(2.5);
    d->Evaluate();
  }
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_FALSE(none->HasGraph());
  EXPECT_EQ(hold->Time(), 2.0);
  EXPECT_DOUBLE_EQ(loop->Time(), 0.5);
  none->Play();
  none->Stop();
  // The second entry comes from a Stop by hand, for which EndedByItself is false; it shows that
  // the flag does not linger from the earlier end.
  EXPECT_EQ(ends, (std::vector<bool>{true, false}));
  hold->Pause();
  hold->SetTime(3);
  hold->Evaluate();  // paused: evaluated where it is
  EXPECT_EQ(hold->Time(), 3.0);
}

// References to objects inside the copied hierarchy must move to the copies, while one to an
// object outside keeps its target.
TEST_F(TimelineTest, AClonedDirectorReferencesItsOwnCopies) {
  PlayableDirector* d = Director(kTwoClips, DirectorWrapMode::Hold);
  SceneObject* inside = SceneObject::Create("inside");
  // Parenting under the director's object is what makes this one part of the copied hierarchy.
  inside->GetTransform()->SetParent(d->GetSceneObject()->GetTransform(), false);
  SceneObject* outside = SceneObject::Create("outside");
  d->SetReferenceValue("in", inside);
  d->SetReferenceValue("out", outside);
  d->SetGenericBinding("Notes", inside);
  SceneObject* copy = SceneObject::Instantiate(d->GetSceneObject());
  auto* c = copy->GetComponent<PlayableDirector>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetReferenceValue("in"), copy->GetTransform()->GetChild(0)->GetSceneObject());
  EXPECT_EQ(c->GetGenericBinding("Notes"), copy->GetTransform()->GetChild(0)->GetSceneObject());
  EXPECT_EQ(c->GetReferenceValue("out"), outside);
}

// Each play from a stop copies the templates again, so the counter grows by two, one for each
// clip.
TEST_F(TimelineTest, StopThenPlayMakesNewBehaviours) {
  PlayableDirector* d = Director(kTwoClips, DirectorWrapMode::Hold, true);  // plays on awake
  EXPECT_EQ(g_created, 2);
  d->Stop();
  d->Play();
  EXPECT_EQ(g_created, 4);
  d->Play();  // playing already: nothing new
  EXPECT_EQ(g_created, 4);
}

// Covers both ways to a track's bound object, and a clip field that names an entry in the
// director's table.
TEST_F(TimelineTest, BindingsAndExposedReferencesResolve) {
  // The binding "who" and the exposed "goal" are keys of the reference table, whereas "Notes" is
  // the name a generic binding goes by.
  const char* json = R"({"tracks": [{"type": "test.notes", "name": "Notes", "binding": "who", "clips": [
      {"type": "test.note", "start": 0, "duration": 1, "fields": {"label": "a", "target": {"exposed": "goal"}}}]}]})";
  PlayableDirector* d = Director(json, DirectorWrapMode::Hold);
  SceneObject* hero = SceneObject::Create("hero");
  SceneObject* flag = SceneObject::Create("flag");
  SceneObject* other = SceneObject::Create("other");
  d->SetReferenceValue("who", hero);
  d->SetReferenceValue("goal", flag);
  d->Play();
  player.Step(0.0);
  EXPECT_EQ(Take().back(), "frame a 0.00 on hero at flag");
  d->SetGenericBinding("Notes", other);  // a binding by track name wins
  player.Step(0.1);
  EXPECT_EQ(Take().back(), "frame a 0.10 on other at flag");
  d->ClearReferenceValue("goal");
  // With the key cleared the target resolves to null, so the " at" part is missing while the clip
  // goes on being processed.
  player.Step(0.1);
  EXPECT_EQ(Take().back(), "frame a 0.20 on other");
  EXPECT_EQ(d->GetReferenceValue("goal"), nullptr);
}

// The written duration of 4 outlasts the clip, which ends at 3, so the object must go inactive
// before the director stops.
TEST_F(TimelineTest, TheActivationTrackShowsAndRestores) {
  SceneObject* logger = SceneObject::Create("logger");
  logger->SetActive(false);
  PlayableDirector* d = Director(R"({"duration": 4, "tracks": [{"type": "activation", "name": "Show", "binding": "log",
      "clips": [{"type": "activation", "start": 1, "duration": 2}]}]})", DirectorWrapMode::None);
  // Has to be set before Play, because the graph picks the activation object and notes its earlier
  // state when it is built.
  d->SetReferenceValue("log", logger);
  d->Play();
  std::vector<bool> seen;
  for (int i = 0; i < 9; ++i) {
    player.Step(0.5);
    seen.push_back(logger->ActiveSelf());
  }
  // times 0 .. 4 (it starts at 0 in its first frame): active from 1 until 3, then stopped at the end,
  // back to inactive
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true, true, true, false, false, false}));
  EXPECT_FALSE(d->HasGraph());
}

// Both clips cover time 0 and the throwing one is first, so the second's frame line proves that
// evaluation went on after the exception.
TEST_F(TimelineTest, AThrowingBehaviourIsLoggedAndTheRestGoOn) {
  PlayableDirector* d = Director(R"({"tracks": [{"type": "test.notes", "clips": [
      {"type": "test.note", "start": 0, "duration": 1, "fields": {"label": "bad", "throwOnFrame": true}},
      {"type": "test.note", "start": 0, "duration": 1, "fields": {"label": "good"}}]}]})", DirectorWrapMode::Hold);
  d->Play();
  player.Step(0.0);
  EXPECT_TRUE(WasLogged(LogType::Exception, "frame of bad"));
  EXPECT_EQ(Take().back(), "frame good 0.00");
  // Destroying tears the graph down without notifying, so not even a pause line may appear in the
  // log.
  Object::DestroyImmediate(d->GetSceneObject());  // destroyed while playing: nothing further
  player.Step(0.1);
  EXPECT_TRUE(Take().empty());
}

// Each bad timeline must throw with a message that names the place and the cause; size limits and
// loading through a bundle follow.
TEST_F(TimelineTest, MalformedTimelinesAreRejectedWhole) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"[]", "a timeline is a JSON object"},
      {R"({"tracks": [{"type": "nope"}]})", "track 0: unknown track type \"nope\""},
      {R"({"tracks": [{"type": "test.notes", "name": "N", "clips": [{"type": "activation"}]}]})",
       "track 0 (N), clip 0: a test.notes track takes no activation clip"},
      {R"({"tracks": [{"type": "test.notes", "clips": [{"type": "test.note", "displayName": "x", "start": -1}]}]})",
       "track 0, clip 0 (x): \"start\" must be a finite time of 0 or more"},
      {R"({"tracks": [{"type": "test.notes", "clips": [{"type": "test.note", "duration": "long"}]}]})",
       "\"duration\" must be a finite time"},
      {R"({"tracks": [{"type": "test.notes", "clips": [{"type": "test.note", "fields": {"label": 3}}]}]})",
       "field label"},
      {R"({"tracks": [{"type": "test.notes", "clips": [{"type": "test.note", "fields": {"colour": 3}}]}]})",
       "has no field colour"},
      {R"({"tracks": [], "extra": 1})", "no key \"extra\""},
  };
  for (const Case& c : cases) {
    try {
      TimelineAsset::Parse(c.json);
      ADD_FAILURE() << c.json;
    } catch (const prefab::DescriptionError& e) {
      // Looks for part of the message only, so a case need not repeat the whole text, for instance
      // what a field reader adds after "field label".
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    }
  }
  std::string many = R"({"tracks": [)";
  for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + R"({"type": "activation"})";
  many += "]}";
  // 1,001 otherwise valid tracks, one more than the limit.
  EXPECT_THROW(TimelineAsset::Parse(many), prefab::DescriptionError);
  // The 10,001st clip is named like every other refusal.
  auto clips = [](const char* name, int n) {
    // Builds one activation track of n clips. Their default start and duration of 0 are valid, so
    // only the count can cause a refusal.
    std::string t = std::string(R"({"type": "activation", "name": ")") + name + R"(", "clips": [)";
    for (int i = 0; i < n; ++i) t += std::string(i ? "," : "") + R"({"type": "activation"})";
    return t + "]}";
  };
  try {
    TimelineAsset::Parse(R"({"tracks": [)" + clips("A", 5000) + "," + clips("B", 5001) + "]}");
    ADD_FAILURE() << "10001 clips accepted";
  } catch (const prefab::DescriptionError& e) {
    // 5,000 clips in A and 5,000 in B use up the limit, so the first one over it is at index 5000
    // of track B.
    EXPECT_STREQ(e.what(), "track 1 (B), clip 5000: the timeline holds more than 10000 clips");
  }
  // Exactly 10,000 clips are still accepted.
  EXPECT_NO_THROW(TimelineAsset::Parse(R"({"tracks": [)" + clips("A", 5000) + "," + clips("B", 5000) + "]}"));

  // Through a bundle: a bad timeline fails only its own load.
  TimelineAsset::RegisterAssetKind();
  BundleWriter w;
  auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // Stored as raw bytes under the kind "timeline", so the registered reader parses them when the
  // bundle loads the asset.
  w.Add("a.timeline", std::make_shared<OpaqueAsset>("", "timeline", bytes(kTwoClips)));
  w.Add("b.timeline", std::make_shared<OpaqueAsset>("", "timeline", bytes(R"({"tracks": 1})")));
  auto bundle = AssetBundle::LoadFromMemory(w.ToBytes(), "cut.ab");
  EXPECT_NE(bundle->LoadAsset<TimelineAsset>("a.timeline"), nullptr);
  // Here "tracks" is a number, so Parse throws; the bundle answers with null, and the good asset
  // beside it has loaded.
  EXPECT_EQ(bundle->LoadAsset<TimelineAsset>("b.timeline"), nullptr);
}

}  // namespace
}  // namespace engine
