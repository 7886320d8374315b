/*
 * Runs act sets frame by frame against the static manager and compares what their acts did with
 * expected text. A start puts a set in a queue, the next frame moves it into the main map under
 * its cookie, and a cancel moves it on to the independent list. Recording acts write to one shared
 * log, which is emptied before a step so that the text holds just that step. The manager's state
 * is static, so the fixtures reset it before and after a test. Other tests load the table from
 * packed assets, drive the manager from Lua, read the trace and check acts against the map zoom.
 */
#include "act/ActMgr.h"

#include <gtest/gtest.h>

#include "act/ActAssets.h"
#include "act/ActExports.h"
#include "act/ActTesting.h"
#include "act/ActTrace.h"
#include "boot/bundles/BundleTesting.h"
#include "core/common/DCapture.h"
#include "engine/lua/EngineExports.h"
#include "engine/lua/LuaEnv.h"
#include "map/core/VarnholtData.h"
#include "map/overlays/OverlayTesting.h"

namespace {

using KXW::ActPropertyData;
using KXW::Act::ActMgr;
using KXW::Act::ActSet;
using namespace KXW::Act::testing;

class ActMgrTest : public AB::testing::BundleTest {
 protected:
  ActMgrTest() {
    ActMgr::ResetForTests();
    RegisterActRecord();
    ActRecord::Clear();
  }
  // The act kind is registered in static state too, so it is taken out along with the reset and
  // does not reach tests that run later in the same process.
  ~ActMgrTest() override {
    ActMgr::ResetForTests();
    ActMgr::UnregisterActKind("ActRecord");
  }

  // One frame of delta dt; what the acts did in it.
  std::string Step(float dt = 0.5f) {
    // Emptying the log first drops what was recorded between frames, for example by a cancel. A
    // test that wants those entries reads Log() before it steps.
    ActRecord::Clear();
    Frame(dt);
    return Log();
  }
  static std::string Log() {
    std::string out;
    for (const auto& l : ActRecord::log) out += (out.empty() ? "" : ", ") + l;
    return out;
  }
  // Looks in the main map alone, so null can also mean that the set is still queued or already in
  // the independent list. The pointer does not own the set.
  static ActSet* Main(const std::string& cookie) {
    const auto* s = ActMgr::DriveMapMain().Find(cookie);
    return s ? s->get() : nullptr;
  }
  bool DLogged(std::string_view text) {
    // Taking the messages empties the capture, so they are kept in dmessages and a test can ask
    // for several texts in turn. Nothing is dropped from it, so a match may stem from any earlier
    // point of the test.
    for (auto& m : dcapture.TakeMessages()) dmessages.push_back(std::move(m));
    for (const auto& m : dmessages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  // Number of updates an act gets before it ends. With 3 the log shows three updates and then the
  // end; the tests use -1 for acts that go on until they are cancelled.
  static ActPropertyData Steps(int n) { return {"steps", std::to_string(n), "int"}; }
  static ActPropertyData StartFinished() { return {"start_finished", "true", "bool"}; }

  KXW::testing::DCapture dcapture;
  std::vector<std::string> dmessages;
};

// The run of one set as frames of what its acts did.
TEST_F(ActMgrTest, SetsCreateTheirActsAsTriggersFireAndEndWhenNothingIsLeft) {
  struct Case {
    const char* what;
    std::vector<ActSpec> acts;
    std::map<std::string, std::string> args;
    std::vector<std::string> frames;  // from the frame that moves the set into the main map
  };
  // Frames are 0.5 long and the first one only moves the set in, so live time is 0.5 in the second
  // and 1.5 in the fourth. A time act at 1 is not made when live time equals 1.0 but at 1.5. A
  // point act is made once its time is reached: argument 1.0 plus offset 0.5 gives 1.5, the fourth
  // frame. Running acts are stepped before new ones are made, the latest first, hence "update c,
  // end b".
  const std::vector<Case> cases = {
      {"time acts strictly after their time, equal times on consecutive updates",
       {{"0", "a"}, {"1", "b"}, {"1", "c"}},
       {},
       {"", "new a, start a", "update a", "end a, new b, start b", "update b, new c, start c", "update c, end b",
        "end c", ""}},
      {"a time act finished at start ends without a step",
       {{"0", "a", {StartFinished()}}},
       {},
       {"", "new a, start a", "end a", ""}},
      {"a point act finished at start is stepped once",
       {{"#p", "a", {StartFinished()}}},
       {{"p", "0.25"}},
       {"", "new a, start a", "update a", "end a", ""}},
      {"a point offset counts from the argument",
       {{"#hit,0.5", "a"}},
       {{"hit", "1.0"}},
       {"", "", "", "new a, start a", "update a", "end a", ""}},
      {"a point offset without the argument counts from 0",
       {{"#hit,0.5", "a"}},
       {},
       {"", "new a, start a", "update a", "end a", ""}},
      {"several point acts in one update", {{"#p", "a"}, {"#p,0.1", "b"}},
       {},
       {"", "new a, start a, new b, start b", "update b, update a", "end b, end a", ""}},
      {"an empty set ends at its first main update", {}, {}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActMgr::ResetForTests();
    FileActSets({MakeActSet("s", c.acts)});
    ASSERT_TRUE(ActMgr::StartActSet("s", "k", c.args));
    // Starting only queues the set. No act exists until a frame has moved it into the main map and
    // a further one has stepped it.
    EXPECT_EQ(ActMgr::StartQueue().size(), 1u);
    for (size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(Step(), c.frames[i]) << "frame " << i;
    // One frame more than listed, for the set to leave the map. The empty set needs it: its single
    // listed frame moves it in, and this one is its first main update.
    Step();
    EXPECT_EQ(Main("k"), nullptr) << "ended and dropped";
    EXPECT_EQ(ActMgr::LiveActCount(), 0);
  }
}

TEST_F(ActMgrTest, EventActsWaitForTheirEventAndItsCount) {
  FileActSets({MakeActSet("e", {{"OnHit", "a", {StartFinished()}}, {"OnMiss", "b"}})});
  ActMgr::StartActSet("e", "k");
  Step();
  ActSet* set = Main("k");
  ASSERT_TRUE(set);
  ActRecord::Clear();
  // The act is made inside this call, not in the next frame, which is why the log is read without
  // a step. An event no act waits for adds nothing to it.
  set->TriggerEvent("OnHit", nullptr);
  set->TriggerEvent("Nobody", nullptr);
  EXPECT_EQ(Log(), "new a, start a");
  // An event act that finished at its start still gets one update, as point acts do; a time act
  // would go straight to its end.
  EXPECT_EQ(Step(), "update a");
  EXPECT_EQ(Step(), "end a");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Main("k"), set) << "event counts unknown: the set stays";
  // OnHit has already fired once, so a maximum of 1 is met at once. The set still waits, because
  // OnMiss has no maximum yet.
  set->SetTriggerEventMaxCount("OnHit", 1);
  Step();
  EXPECT_EQ(Main("k"), set) << "one event still unknown";
  // A name no act of the set uses is reported and does not help the set to end.
  set->SetTriggerEventMaxCount("Nobody", 1);
  EXPECT_TRUE(DLogged("不存在的TriggerEventName, AS = e, Event = Nobody"));
  // A maximum of 0 says the event will not come, so the act waiting for it no longer holds the
  // set.
  set->SetTriggerEventMaxCount("OnMiss", 0);
  Step();
  EXPECT_EQ(Main("k"), nullptr) << "both counts met";

  // Event-only sets stay until cancelled, and then run on in the independent list.
  ActMgr::StartActSet("e", "k2");
  Step();
  Step();
  ASSERT_TRUE(Main("k2"));
  ActMgr::CancelActSet("k2");
  EXPECT_EQ(Main("k2"), nullptr);
  ASSERT_EQ(ActMgr::DriveListIndependent().size(), 1u);
  Step();
  EXPECT_EQ(ActMgr::DriveListIndependent().size(), 1u);
}

TEST_F(ActMgrTest, CancelledSetsEndStopWhenCancelActsAndCreateOnlyFlaggedOnes) {
  // The values after the properties are, in order, whether the act stops when its set is cancelled
  // and whether it may still be made after that. Further ones, used below, are the hide zoom and
  // the act kind.
  FileActSets({MakeActSet("c", {{"0", "stop", {Steps(-1)}, true},
                                {"0", "keep", {Steps(-1)}},
                                {"1", "skipped"},
                                {"1", "flagged", {}, false, true},
                                {"#p,0.5", "point"}})});
  ActMgr::StartActSet("c", "k", {{"p", "0.25"}});
  Step();
  EXPECT_EQ(Step(), "new stop, start stop");
  // Time acts are made one per update, so "keep" comes a frame after "stop" though both are due at
  // 0. The point act is due at 0.25 + 0.5 = 0.75 and is made here, at live time 1.0.
  EXPECT_EQ(Step(), "update stop, new keep, start keep, new point, start point");
  ActRecord::Clear();
  ActMgr::CancelActSet("k");
  // The cancel ends the flagged act within the call. The other two run on with the set in the
  // independent list.
  EXPECT_EQ(Log(), "cancel stop");
  EXPECT_EQ(Main("k"), nullptr);
  ASSERT_EQ(ActMgr::DriveListIndependent().size(), 1u);
  EXPECT_TRUE(ActMgr::DriveListIndependent()[0]->IsCanceled);
  EXPECT_EQ(Step(), "update point, update keep") << "the skipped act is passed over";
  // "flagged" has the same time as "skipped" but comes one frame later, because passing over an
  // act uses up that update's turn.
  EXPECT_EQ(Step(), "end point, update keep, new flagged, start flagged");
  EXPECT_EQ(Step(), "update flagged, update keep");
  EXPECT_EQ(Step(), "end flagged, update keep");
  ActRecord::Clear();
  ActMgr::DestroyAllActSet();
  // Destroying all sets also ends acts that a plain cancel leaves running.
  EXPECT_EQ(Log(), "cancel keep");
  EXPECT_TRUE(ActMgr::DriveListIndependent().empty());
  EXPECT_EQ(ActMgr::LiveActCount(), 0);
}

TEST_F(ActMgrTest, StartsUnderACookieReplaceTheSetAndUnknownNamesChangeNothing) {
  FileActSets({MakeActSet("a", {{"0", "a1", {Steps(-1)}, true}, {"0", "a2", {Steps(3)}}}), MakeActSet("b", {{"0", "b1"}})});
  ActMgr::StartActSet("a", "k");
  Step();
  Step();
  Step();
  ActSet* first = Main("k");
  ASSERT_TRUE(first);
  // A start with an unknown name fails without touching the set that already runs under the
  // cookie.
  EXPECT_FALSE(ActMgr::StartActSet("nope", "k"));
  EXPECT_TRUE(DLogged("[ActMgr] 获取指定AS信息失败，asn = nope"));
  EXPECT_EQ(Main("k"), first);
  ActRecord::Clear();
  EXPECT_TRUE(ActMgr::StartActSet("b", "k"));
  // The old set is cancelled by the start itself, before any frame. Until the next step the cookie
  // has no set in the main map, since the new one is still queued.
  EXPECT_EQ(Log(), "cancel a1");
  EXPECT_EQ(Main("k"), nullptr);
  EXPECT_EQ(Step(), "update a2") << "the old set's other act runs on; the new one enters the map";
  ASSERT_TRUE(Main("k"));
  EXPECT_EQ(Main("k")->ActSetDataName(), "b");
  EXPECT_EQ(Step(), "update a2, new b1, start b1");
  EXPECT_EQ(Step(), "update a2, update b1");
  // "a2" was given 3 steps and has had its third update in the frame before, so it ends here, next
  // to the new set's act.
  EXPECT_EQ(Step(), "end a2, end b1");

  // A cancel in the frame of the start finds nothing: the set runs.
  ActMgr::StartActSet("a", "q");
  ActMgr::CancelActSet("q");
  Step();
  EXPECT_TRUE(Main("q"));

  // Two starts under one cookie in one frame: the later runs, the earlier is cancelled.
  ActMgr::StartActSet("a", "two");
  // Neither set is in the main map yet, so this start has nothing to replace. The clash is settled
  // when the next frame empties the queue.
  ActMgr::StartActSet("b", "two");
  Step();
  ASSERT_TRUE(Main("two"));
  EXPECT_EQ(Main("two")->ActSetDataName(), "b");
  // A reference to the manager's own list, not a copy, so the check after DestroyAllActSet below
  // reads the list as it is then.
  const auto& independent = ActMgr::DriveListIndependent();
  ASSERT_FALSE(independent.empty());
  EXPECT_EQ(independent.back()->ActSetDataName(), "a");
  EXPECT_TRUE(independent.back()->IsCanceled);

  // Sets of the queue are left to the next update.
  ActMgr::StartActSet("a", "late");
  ActMgr::DestroyAllActSet();
  EXPECT_TRUE(ActMgr::DriveMapMain().Empty());
  EXPECT_TRUE(independent.empty());
  Step();
  EXPECT_TRUE(Main("late"));
}

// An act that cancels its own set from its step, as a script call can.
class CancelSelf : public KXW::Act::Act {
 public:
  CancelSelf(ActSet& set, KXW::Act::PropertiesParameter& para) : Act(set, para) {}
  bool Update(const KXW::Act::TimeDeltaInfo&) override {
    ActRecord::log.push_back("cancelling");
    // The set is being walked while this runs. Its act is flagged to stop on cancel, so End is
    // called from inside this Update and "cancelled" follows "cancelling" in the log.
    ActMgr::CancelActSet(BindActionSet->Cookie);
    // This start only joins the queue, so the main map does not gain an entry while it is walked.
    ActMgr::StartActSet("s", "other");
    ActMgr::Update();  // refused within a step
    return false;
  }
  void End(bool isCancel) override {
    Act::End(isCancel);
    ActRecord::log.push_back(isCancel ? "cancelled" : "ended");
  }
};

// Checks that a cancel, a start and a nested update made by an act leave the walk over the other
// sets intact. The first frame moves both sets in, the second makes their first acts and the third
// runs the cancelling act.
TEST_F(ActMgrTest, ACancelFromAnActDuringTheWalkMovesTheSetAtOnce) {
  ActMgr::RegisterActKind("CancelSelf", [](ActSet& s, KXW::Act::PropertiesParameter& p) {
    return std::make_shared<CancelSelf>(s, p);
  });
  FileActSets({MakeActSet("s", {{"0", "", {}, true, false, 0, "CancelSelf"}, {"0", "after", {Steps(-1)}}}),
               MakeActSet("t", {{"0", "t1", {Steps(-1)}}})});
  ActMgr::StartActSet("s", "k");
  ActMgr::StartActSet("t", "k3");
  Step();
  Step();
  EXPECT_EQ(Step(), "cancelling, cancelled, update t1") << "cancelled: the next act is passed over";
  EXPECT_TRUE(DLogged("[ActMgr] Update called while the act sets are stepped; ignored."));
  EXPECT_EQ(Main("k"), nullptr);
  ASSERT_TRUE(Main("k3")) << "the other set's walk went on";
  ASSERT_TRUE(Main("other")) << "the set started from the act entered after the walk";
  ASSERT_EQ(ActMgr::DriveListIndependent().size(), 1u);
  EXPECT_EQ(ActMgr::DriveListIndependent()[0]->Acts().size(), 0u) << "the cancelled act is gone";
  ActMgr::UnregisterActKind("CancelSelf");
}

TEST_F(ActMgrTest, TheTableLoadsFromTheFilterAndScriptsDriveTheManager) {
  KXW::Act::RegisterActAssetTypes();
  Write("Res/Combat/Data/a.asset", R"({"type": "KXW.ActSetData", "fields": {"Name": "a", "AllActData": [
      {"type": "ActRecord", "RawProperties": [{"name": "asset", "value": "x.prefab", "type": "string"},
                                              {"name": "name", "value": "#who", "type": "string"}]},
      {"type": "ActRecord", "Enable": false, "RawProperties": [{"name": "sub_asset", "value": "y", "type": "string"}]}]}})");
  // A second asset with the same set name: the table is keyed by name, so the set loaded first
  // stays and this one is reported.
  Write("Res/Combat/Data/a2.asset", R"({"type": "KXW.ActSetData", "fields": {"Name": "a"}})");
  Write("Res/Combat/Data/b.asset", R"({"type": "KXW.ActSetData", "fields": {"Name": "b"}})");
  // The filter mixes a good entry, a path with no asset behind it, a repeated set name and an
  // entry marked excluded.
  Write("Res/Combat/Data/ActFilter.asset", R"({"type": "KXW.Act.ActAssetFilter", "fields": {"assets": [
      {"path": "Assets/Res/Combat/Data/a.asset"}, {"path": "Assets/Res/Combat/Data/missing.asset"},
      {"path": "Assets/Res/Combat/Data/a2.asset"}, {"path": "Assets/Res/Combat/Data/b.asset", "excluded": true}]}})");
  // The assets have to be packed and the bundles initialized before Init, which loads the filter
  // and its sets through them.
  Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "data.ab", "assets": ["Res/Combat/Data"]}]})"));
  Run(AB::Bundles::Initialize(false, false));

  ActMgr::Init("Assets/Res/Combat/Data/ActFilter.asset", nullptr);
  EXPECT_TRUE(DLogged("[ActMgr] Failed to load 'Assets/Res/Combat/Data/missing.asset', it was ignored."));
  EXPECT_TRUE(DLogged("[ActMgr] Act set 'a' of 'Assets/Res/Combat/Data/a2.asset' is already loaded from "
                      "'Assets/Res/Combat/Data/a.asset', it was ignored."));
  // Set b is in the table although its filter entry is marked excluded; the mark does not keep it
  // from being loaded here.
  EXPECT_EQ(ActMgr::GetAllActSetDataName(), (std::vector<std::string>{"a", "b"}));
  // Set a has two acts, but the disabled one is not filed, so the time list holds one.
  EXPECT_EQ(ActMgr::GetActSetData("a")->ActDataListTime.size(), 1u) << "parsed on load";
  RegisterActRecord();
  engine::lua::LuaEnv env;
  // The update between start and cancel matters: a cancel does not find a set that is still
  // queued. Here the set is already in the main map and so moves to the independent list.
  auto r = env.DoString(R"(
    local M = KXW.Act.ActMgr
    local started = M.StartActSet("a", "c1", {who = "lua"})
    local unknown = M.StartActSet("zzz", "c2")
    M.Update()
    local set = nil
    M.CancelActSet("c1")
    return started, unknown, M.GetAllAssetPaths("a"), M.GetAllAssetPaths("none"), M.ContainsActSetData("b"),
           M.GetActSetData("b").Name
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_FALSE(r[1].ToBool());
  // A "#" follows each path. The "y" belongs to the disabled act, so disabled acts count for the
  // asset paths even though they do not run.
  EXPECT_EQ(r[2].AsString(), "x.prefab#y#");
  EXPECT_EQ(r[3].AsString(), "");
  EXPECT_TRUE(r[4].ToBool());
  EXPECT_EQ(r[5].AsString(), "b");
  ASSERT_EQ(ActMgr::DriveListIndependent().size(), 1u) << "moved in by the update, cancelled from the script";
  ActRecord::Clear();
  ActSet* set = ActMgr::DriveListIndependent()[0].get();
  set->IsCanceled = false;  // let it create its act, to read the script's argument
  Frame(0.5f);
  // The act's name property is "#who", an external key. The script passed who = "lua", so the act
  // is recorded as "lua".
  EXPECT_EQ(Log(), "new lua, start lua");

  ActMgr::Clear();
  EXPECT_FALSE(ActMgr::ContainsActSetData("a"));
  EXPECT_FALSE(ActMgr::StartActSet("a", "c3"));
  // Asking for the names brings them back after Clear, while the lookup and the start just above
  // did not.
  EXPECT_EQ(ActMgr::GetAllActSetDataName().size(), 2u) << "the name list reloads by itself";
  EXPECT_TRUE(DLogged("Skill config data load finished."));
}

TEST_F(ActMgrTest, TheTraceRecordsSetsAndActs) {
  KXW::Act::ActTrace::Enabled = true;
  FileActSets({MakeActSet("s", {{"0", "a"}})});
  ActMgr::StartActSet("s", "k", {{"x", "1"}});
  // The first four frames move the set in, make the act, update it and end it; the fifth is spare.
  for (int i = 0; i < 5; ++i) Step();
  // The switch is static, so it is turned off again before the check, and a failing comparison
  // cannot leave it on for later tests.
  KXW::Act::ActTrace::Enabled = false;
  EXPECT_EQ(KXW::Act::ActTrace::Take(),
            (std::vector<std::string>{"act set started: s (k) {x = 1}", "act set moved into the main map: s (k) at live time 0.00",
                                      "act created: KXW.Act.ActRecord of s (k) at live time 0.50",
                                      "act ended: KXW.Act.ActRecord of s (k) at live time 1.00",
                                      "act set ended: s (k) at live time 1.50"}));
}

}  // namespace

namespace {

// A fixture of its own, because hide zooms need a map to be loaded; the manager is reset and the
// recording kind registered as in the other one.
class ActHideZoomTest : public KXW::Map::testing::OverlayTest {
 protected:
  ActHideZoomTest() {
    ActMgr::ResetForTests();
    RegisterActRecord();
    ActRecord::Clear();
  }
  ~ActHideZoomTest() override {
    ActMgr::ResetForTests();
    ActMgr::UnregisterActKind("ActRecord");
  }
  // Joins the names of the acts that were made, so "new a, start a, new c" gives "ac". Updates and
  // ends are left out, as they do not matter here.
  static std::string Created() {
    std::string out;
    for (const auto& l : ActRecord::log)
      if (l.starts_with("new ")) out += l.substr(4);
    return out;
  }
  // Runs a set whose acts hide above zooms 4 and 6 and never; which were made.
  static std::string Run() {
    ActMgr::ResetForTests();
    ActRecord::Clear();
    FileActSets({MakeActSet("z", {{"0", "a", {}, false, false, 4}, {"0", "b", {}, false, false, 6}, {"0", "c"}})});
    ActMgr::StartActSet("z", "k");
    // One frame moves the set in and three make the acts, one per update; the rest are spare.
    for (int i = 0; i < 6; ++i) Frame(0.5f);
    return Created();
  }
};

TEST_F(ActHideZoomTest, ActsAreNotMadeWhileTheMapZoomIsAboveTheirHideZoom) {
  EXPECT_EQ(Run(), "abc") << "without a map (zoom -1) every act is made";
  KXW::Map::MapMgr::SetLayerTable({});
  auto data = std::make_unique<KXW::Map::config::VarnholtData>(1800, 1800, 5, true);
  data->setting.cameraMoveRange = {10, 800};
  KXW::Map::MapMgr::Init();
  ASSERT_TRUE(KXW::Map::MapMgr::LoadMap(std::move(data), 900, 900));
  KXW::Map::MapMgr::SetZoom(5);
  // The next check means something only if the zoom really is 5, between the limits 4 and 6, so
  // the test stops here if the map did not take it.
  ASSERT_FLOAT_EQ(KXW::Map::MapMgr::GetZoom(), 5);
  EXPECT_EQ(Run(), "bc") << "above 4, below 6";
  // The map stays loaded and only the zoom changes. At 3 it is below both limits, so the same set
  // makes all its acts again.
  KXW::Map::MapMgr::SetZoom(3);
  EXPECT_EQ(Run(), "abc");
}

}  // namespace
