/*
 * Checks the animation, sound, script-call and timeline acts by running whole act sets frame by
 * frame. One fixture wraps a single act in a newly named set, starts it under cookie "k" and
 * counts frames until that cookie leaves the main map, so the expected numbers include the frames
 * spent making the act and closing the set. What an act did is read back from a recording sound
 * manager, the animator's call list, a script table or the log. The other fixture works with
 * timeline assets: its first test packs them into a bundle, its second names one that does not
 * exist.
 */
#include "act/acts/ActKinds.h"

#include <gtest/gtest.h>

#include "act/ActAssets.h"
#include "act/ActTesting.h"
#include "act/ActTrace.h"
#include "act/acts/ActLuaFunc.h"
#include "act/actor/ActorTesting.h"
#include "core/audio/IWwise.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/math/Random.h"

namespace KXW {
namespace {

// Keeps the sound events posted and the components asked for.
class SoundLog : public IWwiseMgr {
 public:
  // Lines stay in call order and pile up over several runs, so a test that expects silence has to
  // clear them first.
  std::vector<std::string> seen;

 protected:
  // Catches the operations that neither overload below fits exactly. Where an argument would need
  // a conversion this template is the better match, so a changed parameter type in the interface
  // would make the recording stop without a compile error.
  template <class... A>
  void Keep(std::string_view, const A&...) {}
  void Keep(std::string_view, const GameObj& go, AKWwiseComponent kind) {
    seen.push_back("component " + std::to_string(static_cast<int>(kind)) + " on " + (go ? go->Name() : "?"));
  }
  // The callback and the last two strings are left out of the line; " must" is added only when
  // mustPlay is set, so "Play_hit on X flags 1" also states that it was not.
  void Keep(std::string_view, const std::string& event, const GameObj& go, const CustomizeEventCallback&,
            uint32_t flags, bool mustPlay, const std::string&, const std::string&) {
    seen.push_back(event + " on " + (go ? go->Name() : "?") + " flags " + std::to_string(flags) +
                   (mustPlay ? " must" : ""));
  }
// Builds one override per operation of the interface: the arguments are bundled into a tuple and
// unpacked into Keep, where overload resolution picks what is recorded. R() gives a
// value-initialised result and also compiles when R is void.
#define KXW_ACT_SOUND_OP(R, NAME, PARAMS, ARGS)                                              \
  R Do##NAME PARAMS override {                                                            \
    std::apply([this](const auto&... a) { Keep(#NAME, a...); }, std::forward_as_tuple ARGS); \
    return R();                                                                           \
  }
  KXW_WWISE_OPERATIONS(KXW_ACT_SOUND_OP)
#undef KXW_ACT_SOUND_OP
};

}  // namespace
}  // namespace KXW

namespace {

using KXW::ActPropertyData;
using KXW::Act::ActMgr;
using KXW::Act::ActSet;
using KXW::Act::ActorMgr;
using KXW::Act::SpeedControlType;
using namespace KXW::Act::testing;

class ActKindsTest : public ActorTest {
 protected:
  // The managers and switches set here are shared by the whole process, so the act manager is
  // reset before anything is registered and the destructor undoes the sound and script setup.
  ActKindsTest() {
    ActMgr::ResetForTests();
    KXW::Act::RegisterActKinds();
    ActorMgr::Init();
    KXW::IWwiseMgr::SetMgr(&sounds);
    KXW::SDKWwiseMgr::PlayAudio = true;
    KXW::SDKWwiseMgr::PlayFightAudio = true;
    LuaHost::CheckInstance();
    // The same text answers whatever script name is asked for. Foo joins its arguments with "|"
    // and appends them to the global table calls, so Foo(1, 2) adds "1|2", which Calls() reads
    // back.
    LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> {
      return "function main() end calls = {} function Foo(...) calls[#calls + 1] = table.concat({...}, '|') end";
    });
    LuaMgr::Init("");
  }
  ~ActKindsTest() override {
    // The sounds member is destroyed right after this body, so the global pointer to it has to be
    // cleared here.
    KXW::IWwiseMgr::SetMgr(nullptr);
    // Restored here as well because a test may leave early while fight audio is switched off.
    KXW::SDKWwiseMgr::PlayFightAudio = true;
    LuaHost::ResetForTests();
    ActMgr::ResetForTests();
  }

  // Starts a set of one act under cookie "k" and moves it into the main map.
  ActSet* Run(const char* type, std::vector<ActPropertyData> properties, std::map<std::string, std::string> args = {}) {
    // The counter outlives the fixture, so set names differ between tests in one process and a log
    // line can be matched to its run through lastSet.
    static int n = 0;
    const std::string name = lastSet = "set" + std::to_string(++n);
    FileActSets({MakeActSet(name, {{"0", "", std::move(properties), false, false, 0, type}})});
    ActMgr::StartActSet(name, "k", std::move(args));
    // This frame is not part of what FramesToEnd returns: a result of 3 means four frames since
    // the start.
    Frame(0.1f);
    // Find gives null when the set has already left the map, so the result may be null.
    const auto* s = ActMgr::DriveMapMain().Find("k");
    return s ? s->get() : nullptr;
  }
  static bool Running() { return ActMgr::DriveMapMain().ContainsKey("k"); }
  // Frames until the set ends (at most limit); how many.
  static int FramesToEnd(float dt, int limit = 100) {
    // Counts from 1 and looks after the frame, so the frame in which the set leaves the map is
    // included; -1 means it was still running at the limit.
    for (int i = 1; i <= limit; ++i) {
      Frame(dt);
      if (!Running()) return i;
    }
    return -1;
  }
  static std::string Calls() {
    // Entries are joined with ";". A single call without arguments leaves one empty entry, which
    // reads the same as no call at all.
    auto r = LuaMgr::DoString("return table.concat(calls, ';')");
    return r.empty() ? "" : r[0].AsString();
  }
  static ActPropertyData S(const std::string& n, const std::string& v, const std::string& t = "string") {
    return {n, v, t};
  }

  KXW::SoundLog sounds;
  std::string lastSet;
};

TEST_F(ActKindsTest, AnimationActsPlayOnTheirActorAndFinishWithTheState) {
  auto hero = ActorMgr::CreateActor("hero", kUnit, false);
  engine::Animator* anim = hero->PrimaryAnimator();
  ASSERT_TRUE(anim);

  // A loop without "is_random_start" starts at a random time and never finishes.
  engine::Random::Shared().SetSeed(7);
  // A separate generator with the same seed yields the value the shared one gives first, so this
  // holds only while nothing else draws from the shared one before the act does.
  const float expected = engine::Random(7).Value();
  Run("ActAnimation", {S("target_actor", "hero"), S("name", "walk"), S("is_loop", "true", "bool")});
  Frame(0.1f);
  ASSERT_FALSE(anim->Calls().empty());
  EXPECT_EQ(anim->Calls().back().state, "walk");
  EXPECT_FLOAT_EQ(anim->Calls().back().normalizedTime, expected);
  EXPECT_EQ(FramesToEnd(0.5f, 20), -1) << "a loop ends only with its set";
  // Every run uses cookie "k", and this loop would hold it for good, so the set is cleared away
  // before the next one starts.
  ActMgr::CancelActSet("k");
  ActMgr::DestroyAllActSet();

  // "speed_factor": the named channel, a misspelt one plays on the constant channel.
  for (const auto& [factor, speed] : std::vector<std::pair<std::string, float>>{{"SCT_SHOW_TIME", 4}, {"SCT_SHOWTIME", 1}}) {
    SCOPED_TRACE(factor);
    Run("ActAnimation", {S("target_actor", "hero"), S("name", "idle"), S("speed_factor", factor)});
    Frame(0.1f);
    // The factor is changed while the act is playing, which shows that the animator follows its
    // channel and does not just take a speed at the start.
    hero->SetSpeedFactor(SpeedControlType::SCT_SHOW_TIME, 2);
    EXPECT_FLOAT_EQ(anim->speed, speed);
    hero->SetSpeedFactor(SpeedControlType::SCT_SHOW_TIME, 1);
    ActMgr::DestroyAllActSet();
  }

  // A non-looping state already playing with "reset_time_position" -1 runs on untouched; the act ends with it.
  auto clips = ActorMgr::CreateActor("clips", kClips, false);
  engine::Animator* clipAnim = clips->PrimaryAnimator();
  // Starts the state before the act exists, so the act finds it already playing; the call count
  // taken next includes this call.
  clips->SetAnimation("a", SpeedControlType::SCT_CONSTANT, 0, 0.05f);
  const size_t calls = clipAnim->Calls().size();
  Run("ActAnimation", {S("target_actor", "clips"), S("name", "a"), S("reset_time_position", "-1", "float")});
  Frame(0.1f);
  EXPECT_EQ(clipAnim->Calls().size(), calls) << "untouched";
  int frames = 0;
  // The counter is raised only while the set runs, so running out of rounds leaves 201 and fails
  // the check below. The animator is stepped by hand to bring the state to its end.
  while (Running() && frames++ < 200) {
    clipAnim->Step(0.1f);
    Frame(0.1f);
  }
  EXPECT_LT(frames, 200);
  EXPECT_GE(clips->GetCurrentNormalizedTime(), 1.0f);

  // Without an actor, or with one not loaded, the act finishes at start and plays nothing.
  Run("ActAnimation", {S("target_actor", "nobody"), S("name", "walk")});
  // Three frames after the one in Run is the count for an act that finishes at its start; the
  // script calls below give the same number.
  EXPECT_EQ(FramesToEnd(0.1f), 3);
  EXPECT_TRUE(DLogged("Actor is null, can not paly animation"));
  hero->Unload();
  const size_t heroCalls = anim->Calls().size();
  Run("ActAnimation", {S("target_actor", "hero"), S("name", "walk")});
  EXPECT_EQ(FramesToEnd(0.1f), 3);
  EXPECT_EQ(anim->Calls().size(), heroCalls);
}

TEST_F(ActKindsTest, SoundActsPostOnTheActorsNodeAndRunFromOneAndAHalfSeconds) {
  auto hero = ActorMgr::CreateActor("hero", kUnit, false);
  // "time" 3 lasts 1.5 s of act time: made at the first update, six steps of 0.25 s, the act's end, the set's.
  Run("ActSound", {S("target_actor", "hero"), S("ak_event_name", "Play_hit"), S("time", "3", "float")});
  EXPECT_EQ(FramesToEnd(0.25f), 9);
  const std::string node = hero->ActorNode()->Name();
  // The component is asked for before the event is posted, and both go to the actor's own node.
  EXPECT_EQ(sounds.seen, (std::vector<std::string>{"component 1 on " + node, "Play_hit on " + node + " flags 1"}));
  // "time" 1 finishes at its first update.
  Run("ActSound", {S("target_actor", "hero"), S("ak_event_name", "Play_hit"), S("time", "1", "float")});
  // One frame makes the act, one updates it, one ends it and one ends the set.
  EXPECT_EQ(FramesToEnd(0.25f), 4);

  // Fight audio off: nothing posted, the act still runs its time.
  sounds.seen.clear();
  KXW::SDKWwiseMgr::PlayFightAudio = false;
  Run("ActSound", {S("target_actor", "hero"), S("ak_event_name", "Play_hit"), S("time", "2", "float")});
  // "time" 2 leaves 0.5 s: the act is made, takes two steps of 0.25 s, ends, and the set ends,
  // which is five frames.
  EXPECT_EQ(FramesToEnd(0.25f), 5);
  EXPECT_TRUE(sounds.seen.empty());
  KXW::SDKWwiseMgr::PlayFightAudio = true;

  // A missing actor is asserted when the act is made and logged at its start and end.
  Run("ActSound", {S("target_actor", "ghost"), S("ak_event_name", "Play_hit")});
  FramesToEnd(0.1f);
  // With a set named "set4" this is "set4-ghost", and the first message below then ends in
  // "ghost-set4-ghost".
  const std::string debug = lastSet + "-ghost";
  EXPECT_TRUE(DLogged("[ActSound] ActSound in '" + lastSet + "' Target actor not found, id: ghost-" + debug));
  EXPECT_TRUE(DLogged("播放声音的目标对象缺失，必须加上--start:" + debug));
  EXPECT_TRUE(DLogged("播放声音的目标对象缺失，必须加上--end:" + debug));
  // Fight audio is on again here, so the silence comes from the missing actor.
  EXPECT_TRUE(sounds.seen.empty());
}

TEST_F(ActKindsTest, ScriptCallActsRunOneCallAndRefuseUnsafeSourceFromOutside) {
  struct Case {
    std::vector<ActPropertyData> properties;
    std::map<std::string, std::string> args;
    const char* calls;  // what Foo saw, or "" when nothing ran
    const char* error;
  };
  // A value such as "#a" is filled from the arguments given when the set starts, which makes it a
  // value from outside. The text "0); os.exit(1" would close the call and open another, and fails
  // as a literal; "#f" is refused although Foo exists, because the function name may not come from
  // outside.
  const std::vector<Case> cases = {
      {{S("lua_func", "Foo"), S("lua_args", "1, 2")}, {}, "1|2", nullptr},
      {{S("lua_func", "Foo")}, {}, "", nullptr},  // Foo() ran with no arguments: an empty entry
      {{S("lua_args", "1")}, {}, nullptr, nullptr},
      {{S("lua_func", "Foo"), S("lua_args", "#a")}, {{"a", "1, 'a'"}}, "1|a", nullptr},
      {{S("lua_func", "Foo"), S("lua_args", "#a")}, {{"a", "0); os.exit(1"}}, nullptr, "are not plain values"},
      {{S("lua_func", "#f")}, {{"f", "Foo"}}, nullptr, "is not a function of the act set"},
      {{S("lua_func", "Foo(1) Foo")}, {}, nullptr, "is not a function of the act set"},
      {{S("lua_func", "Foo"), S("lua_args", "'a' .. 'b'")}, {}, "ab", nullptr},  // authored: as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties.back().value);
    // Empties the table so that a case sees its own calls and not those of the case before.
    LuaMgr::DoString("calls = {}");
    Run("ActLuaFunc", c.properties, c.args);
    // Refused and executed calls take equally long, since both finish at the start.
    EXPECT_EQ(FramesToEnd(0.1f), 3);
    EXPECT_EQ(Calls(), c.calls ? c.calls : "");
    if (c.error) {
      EXPECT_TRUE(DLogged(c.error));
    }
  }
  EXPECT_TRUE(KXW::Act::ActLuaFunc::IsFunctionPath("a.b:c"));
  // A name after ":" must be the last, so the "." that follows "b" fails; in "a..b" the second dot
  // stands where an identifier has to begin.
  EXPECT_FALSE(KXW::Act::ActLuaFunc::IsFunctionPath("a:b.c"));
  EXPECT_FALSE(KXW::Act::ActLuaFunc::IsFunctionPath("a..b"));
  EXPECT_TRUE(KXW::Act::ActLuaFunc::IsLiteralList(" -1.5e3 , \"x,y\", nil, true"));
  // The text is 'a\' with one backslash, which in Lua would escape the closing quote and leave the
  // string open.
  EXPECT_FALSE(KXW::Act::ActLuaFunc::IsLiteralList("'a\\'"));
  // The empty item between the two commas is not a literal.
  EXPECT_FALSE(KXW::Act::ActLuaFunc::IsLiteralList("1,,2"));
}

class ActTimelineTest : public AB::testing::BundleTest {
 protected:
  // The asset types and act kinds are registered before a test loads assets that name them, and
  // the record's static log is cleared of earlier tests' lines.
  ActTimelineTest() {
    ActMgr::ResetForTests();
    KXW::Act::RegisterActAssetTypes();
    KXW::Act::RegisterActKinds();
    RegisterActRecord();
    ActRecord::Clear();
  }
  ~ActTimelineTest() override { ActMgr::ResetForTests(); }
};

TEST_F(ActTimelineTest, TimelineActsStartOneItemPerUpdateUnderNewCookies) {
  // The item writes the value of "who" to the record, so the log tells which timeline entry
  // started it.
  Write("Res/Combat/Data/item.asset", R"({"type": "KXW.ActSetData", "fields": {"Name": "item", "AllActData": [
      {"type": "ActRecord", "RawProperties": [{"name": "name", "value": "#who", "type": "string"}]}]}})");
  // The entries are not in time order: "b" at 0.5 stands before "a" at 0. "b" and "c" share a
  // time, so the log also shows that equal times keep their listed order.
  Write("Res/Combat/Data/skill.asset", R"({"type": "KXW.Act.SkillTimeline", "fields": {"actSets": [
      {"actSetData": "Assets/Res/Combat/Data/item.asset", "time": 0.5, "externalArgs": [{"name": "who", "value": "b"}]},
      {"actSetData": "Assets/Res/Combat/Data/item.asset", "time": 0, "externalArgs": [{"name": "who", "value": "a"}]},
      {"actSetData": "Assets/Res/Combat/Data/item.asset", "time": 0.5, "enable": false},
      {"actSetData": "Assets/Res/Combat/Data/item.asset", "time": 0.5, "externalArgs": [{"name": "who", "value": "c"}]}]}})");
  Write("Res/Combat/Data/timeline.asset", R"({"type": "KXW.ActSetData", "fields": {"Name": "timeline", "AllActData": [
      {"type": "ActActSetTimeline", "RawProperties": [{"name": "asset_name", "value": "#AssetName", "type": "string"}]}]}})");
  Write("Res/Combat/Data/ActFilter.asset", R"({"type": "KXW.Act.ActAssetFilter", "fields": {"assets": [
      {"path": "Assets/Res/Combat/Data/item.asset"}, {"path": "Assets/Res/Combat/Data/timeline.asset"}]}})");
  Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "data.ab", "assets": ["Res/Combat/Data"]}]})"));
  Run(AB::Bundles::Initialize(false, false));
  ActMgr::Init("Assets/Res/Combat/Data/ActFilter.asset", nullptr);

  ActMgr::StartActSet("timeline", "t", {{"AssetName", "Assets/Res/Combat/Data/skill.asset"}});
  KXW::Act::ActTrace::Enabled = true;
  std::vector<int> starts;
  std::vector<std::string> cookies;
  for (int i = 0; i < 10; ++i) {
    Frame(0.25f);
    int n = 0;
    for (const auto& line : KXW::Act::ActTrace::Take()) {
      // The prefix is 23 characters long, so the text from position 23 up to ")" is the cookie.
      if (!line.starts_with("act set started: item (")) continue;
      ++n;
      cookies.push_back(line.substr(23, line.find(')') - 23));
    }
    starts.push_back(n);
  }
  KXW::Act::ActTrace::Enabled = false;
  // The act is made at the second update; the item at 0 starts at its first update, the three at 0.5 on
  // consecutive updates once 0.5 s have passed, the disabled one passed over.
  EXPECT_EQ(starts, (std::vector<int>{0, 0, 1, 0, 1, 0, 1, 0, 0, 0}));
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_TRUE(cookies[0].starts_with("ActSet__")) << cookies[0];
  EXPECT_NE(cookies[0], cookies[1]);
  EXPECT_NE(cookies[1], cookies[2]);
  Frame(0.25f);
  EXPECT_FALSE(ActMgr::DriveMapMain().ContainsKey("t")) << "the timeline act finished";
  std::string who;
  // Cutting the four characters of "new " leaves the name, so the three records join to "abc".
  for (const auto& l : ActRecord::log)
    if (l.starts_with("new ")) who += l.substr(4);
  EXPECT_EQ(who, "abc");
}

TEST_F(ActTimelineTest, ATimelineThatDoesNotLoadFinishesAtStart) {
  auto set = MakeActSet("t", {{"0", "", {{"asset_name", "Assets/none.asset", "string"}}, false, false, 0, "ActActSetTimeline"}});
  FileActSets({set});
  ActMgr::StartActSet("t", "k");
  // Four frames are what an act that finishes at its start needs in all, the same as one in Run
  // and three counted after it.
  for (int i = 0; i < 4; ++i) Frame(0.5f);
  EXPECT_FALSE(ActMgr::DriveMapMain().ContainsKey("k"));
}

}  // namespace
