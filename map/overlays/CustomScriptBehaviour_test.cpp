/*
 * Drives directors built from small JSON timelines by hand, 0.02 s per frame, and checks what the
 * clips did. The timeline creates the behaviours itself, so results are read through side
 * channels: a global note list for sub-steps and plays, a recording sound manager, a Lua table
 * filled by test functions, and the captured log. The fixture sets up the type registry, the
 * script host and the sound manager before any director is made, and takes the last two down
 * again.
 */
#include "map/overlays/CustomScriptBehaviour.h"

#include <gtest/gtest.h>

#include <tuple>

#include "core/audio/SDKWwiseMgr.h"
#include "core/common/DCapture.h"
#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/runtime/EngineTesting.h"
#include "map/overlays/TimelineTesting.h"

namespace Timeline {
namespace {

using engine::DirectorWrapMode;
using engine::PlayableDirector;

// Global because the timeline makes and copies the behaviours, leaving a test no instance to read.
// The fixture clears it for each test.
std::vector<std::string> g_notes;

// Notes the frame of each sub-step, and plays and resumes.
struct StepNotes : CustomScriptBehaviourOf<StepNotes> {
  void OnPlay(const engine::FrameInfo& info) override {
    CustomScriptBehaviour::OnPlay(info);
    g_notes.push_back("play");
  }
  void OnResume(const engine::FrameInfo& info) override {
    CustomScriptBehaviour::OnResume(info);
    g_notes.push_back("resume");
  }
  void FixedProcessFrame(const engine::FrameInfo& info, float step, engine::Object* output) override {
    CustomScriptBehaviour::FixedProcessFrame(info, step, output);
    // Notes the frame, not the sub-step, so two equal neighbours mean one frame that made two
    // sub-steps.
    g_notes.push_back(std::to_string(frameCount));
  }
};

}  // namespace
}  // namespace Timeline

namespace KXW {
namespace {

// Records what the sound clips ask of the sound manager.
class SoundRecorder : public IWwiseMgr {
 public:
  std::vector<std::string> calls;

 protected:
  // Swallows every operation the overloads below don't match. For equal conversions C++ prefers a
  // non-template, so those overloads win only while their parameter types fit exactly; a changed
  // signature would land here silently.
  template <class... A>
  void Note(std::string_view, const A&...) {}
  void Note(std::string_view name, const GameObj& go, AKWwiseComponent kind) {
    // The name is checked because other operations could have the same parameters.
    if (name == "AddComponent")
      calls.push_back("add " + std::to_string(static_cast<int>(kind)) + " to " + (go ? go->Name() : "nothing"));
  }
  void Note(std::string_view, const std::string& eventName, const GameObj& go, const CustomizeEventCallback&,
            uint32_t flags, bool, const std::string&, const std::string&) {
    calls.push_back("post " + eventName + " on " + (go ? go->Name() : "nothing") + " flags " + std::to_string(flags));
  }
// Overrides one operation. ARGS arrives with its parentheses, so it completes the forward_as_tuple
// call, and apply spreads the tuple into Note. R() also compiles when R is void.
#define KXW_RECORD(R, NAME, PARAMS, ARGS)                                                          \
  R Do##NAME PARAMS override {                                                                     \
    std::apply([this](const auto&... a) { Note(#NAME, a...); }, std::forward_as_tuple ARGS);       \
    return R();                                                                                    \
  }
  KXW_WWISE_OPERATIONS(KXW_RECORD)
#undef KXW_RECORD
};

}  // namespace
}  // namespace KXW

namespace Timeline {
namespace {

class CustomClipTest : public engine::testing::EngineTest {
 protected:
  CustomClipTest() {
    g_notes.clear();
    testing::ResetCutScenes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    testing::RegisterTestTypes();
    engine::TimelineTypes::ClipType<StepNotes>{"test.steps"};
    engine::TimelineTypes::RegisterTrack("test.steps", {"test.steps"});
    LuaHost::CheckInstance();
    // Answers any script name with an empty main, so the host starts without script files.
    LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { return "function main() end"; });
    LuaMgr::Init("");
    // The recorder is a member, so it already exists when this body runs; the destructor unhooks
    // it before it is destroyed.
    KXW::IWwiseMgr::SetMgr(&sound);
    KXW::SDKWwiseMgr::PlayAudio = true;
  }
  ~CustomClipTest() override {
    KXW::IWwiseMgr::SetMgr(nullptr);
    LuaHost::ResetForTests();
  }

  // A director that only moves when told, over one clip of `type` covering 0 to 10 s.
  static PlayableDirector* Driven(const std::string& type, const std::string& fields = "{}") {
    // The note-taking clip has a track type of its own; the game's clips go on the real custom
    // script track.
    const std::string track = type == "test.steps" ? "test.steps" : CustomScriptTrack::kTypeName;
    // The fields are pasted in unescaped, so they must be a valid JSON object.
    PlayableDirector* d = testing::MakeDirector("cut", R"({"tracks": [{"type": ")" + track + R"(", "clips": [
        {"type": ")" + type + R"(", "start": 0, "duration": 10, "fields": )" + fields + "}]}]}",
                                                DirectorWrapMode::Hold);
    // Time then moves only through Frame, which keeps the number of evaluated frames exact.
    d->advancesByItself = false;
    return d;
  }
  static void Frame(PlayableDirector* d) {
    d->SetTime(d->Time() + 0.02);
    d->Evaluate();
  }
  static std::string Script(const std::string& code) { return LuaMgr::DoString("return " + code).at(0).AsString(); }

  KXW::SoundRecorder sound;
  KXW::testing::DCapture dlog;
};

TEST_F(CustomClipTest, FiftyFramesMakeFiftyNineSubStepsWithTheFirstDoubleOnTheSixth) {
  PlayableDirector* d = Driven("test.steps");
  d->Play();
  // These frames feed 50 * 0.02 = 1 s, which would be 60 steps of 1/60 s in exact arithmetic;
  // single precision leaves the last one pending, hence 59.
  for (int i = 0; i < 50; ++i) Frame(d);
  ASSERT_EQ(g_notes.front(), "play");
  // The remaining notes are all frame numbers, as stoi below needs.
  g_notes.erase(g_notes.begin());
  EXPECT_EQ(g_notes.size(), 59u);
  std::vector<int> doubles;
  for (size_t i = 1; i < g_notes.size(); ++i)
    if (g_notes[i] == g_notes[i - 1]) doubles.push_back(std::stoi(g_notes[i]));
  EXPECT_EQ(doubles, (std::vector<int>{6, 11, 16, 21, 26, 31, 36, 41, 46}));
}

TEST_F(CustomClipTest, FirstPlayThenResumesAndTheClipDuration) {
  PlayableDirector* d = Driven("test.steps");
  d->Play();
  Frame(d);
  d->Pause();
  d->Resume();
  Frame(d);
  d->Pause();
  d->Resume();
  // The frame number goes on to 2 after the resume, since resuming doesn't reset the behaviour.
  // The last resume is noted without another frame.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"play", "1", "resume", "2", "resume"}));
  // A new play makes new behaviours, which play first again.
  d->Stop();
  d->Play();
  Frame(d);
  EXPECT_EQ(g_notes.back(), "1");
  EXPECT_EQ(g_notes[g_notes.size() - 2], "play");
}

TEST_F(CustomClipTest, TriggersCallTheScriptFunctionOnFirstPlayOnly) {
  // The brackets tell a call with an empty parameter, "[]", from no call at all, which leaves the
  // list empty.
  LuaMgr::DoString(R"(
    CutScene = { got = {} }
    function CutScene.f(p) CutScene.got[#CutScene.got + 1] = "[" .. p .. "]" end
    function CutScene.bad(p) error("boom " .. p) end
  )");
  // A path without "|" passes an empty parameter, and a second "|" ends the parameter, so "3|x"
  // arrives as "3". Paths that lead to no function are skipped quietly.
  struct Case {
    const char* eventName;
    const char* calls;
  } cases[] = {
      {"CutScene.f|3", "[3]"},
      {"CutScene.f", "[]"},
      {"CutScene.f|3|x", "[3]"},
      {"CutScene.missing|3", ""},
      {"Nowhere.at.all", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    LuaMgr::DoString("CutScene.got = {}");
    PlayableDirector* d = Driven(TriggerClip::kTypeName, std::string(R"({"eventName": ")") + c.eventName + "\"}");
    d->Play();
    Frame(d);
    d->Pause();
    d->Resume();  // no second call
    Frame(d);
    EXPECT_EQ(Script("table.concat(CutScene.got, ',')"), c.calls) << c.eventName;
    // Removes the director at once, so none is left over for the next case.
    engine::Object::DestroyImmediate(d->GetSceneObject());
  }
  // A failing function is logged; the timeline goes on.
  PlayableDirector* d = Driven(TriggerClip::kTypeName, R"({"eventName": "CutScene.bad|1"})");
  d->Play();
  Frame(d);
  bool logged = false;
  for (const std::string& m : dlog.TakeMessages()) logged = logged || m.find("boom 1") != std::string::npos;
  EXPECT_TRUE(logged);
  Frame(d);
  EXPECT_TRUE(d->HasGraph());
}

TEST_F(CustomClipTest, SoundClipsPostOnPlayAndOnEveryResume) {
  PlayableDirector* d = Driven(WwiseTriggerClip::kTypeName, R"({"eventName": "Play_intro", "sceneObject": {"exposed": "speaker"}})");
  engine::SceneObject* speaker = engine::SceneObject::Create("speaker");
  // Must be set before Play: the clip resolves its emitter when its behaviour is created, not when
  // it posts.
  d->SetReferenceValue("speaker", speaker);
  d->Play();
  Frame(d);
  d->Pause();
  d->Resume();
  Frame(d);
  // Each play or resume gives a pair, with the component asked for before the event is posted.
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"add 1 to speaker", "post Play_intro on speaker flags 1",
                                                   "add 1 to speaker", "post Play_intro on speaker flags 1"}));
  sound.calls.clear();

  // Audio off: the facade posts nothing.
  KXW::SDKWwiseMgr::PlayAudio = false;
  // Resuming still runs the clip's whole post. The component request gets through to the manager,
  // and only the event is held back by the switch.
  d->Pause();
  d->Resume();
  KXW::SDKWwiseMgr::PlayAudio = true;
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"add 1 to speaker"}));
  sound.calls.clear();

  // A reference that resolves to nothing falls back to the director's own object.
  PlayableDirector* other = Driven(WwiseTriggerClip::kTypeName, R"({"eventName": "Play_x", "sceneObject": {"exposed": "gone"}})");
  // The director and its object would otherwise both go by "cut"; a distinct name makes the
  // fallback visible in the recorded calls.
  other->GetSceneObject()->SetName("stage");
  other->Play();
  Frame(other);
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"add 1 to stage", "post Play_x on stage flags 1"}));
}

}  // namespace
}  // namespace Timeline
