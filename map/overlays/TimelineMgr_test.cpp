/*
 * Drives TimelineMgr through whole frames and checks the order of the events it raises. The
 * fixture builds a manager on an inactive object and records its four events as text such as "play
 * a"; a test adds directors, calls Start to let the scan find them, acts, and compares what Take
 * returns. Cut-scenes come from MakeDirector or from templates packed into a bundle. The expected
 * times and counts rest on two rules of the frame step: the first frame after a play adds no time,
 * and the manager's check runs before the director advances.
 */
#include "map/overlays/TimelineMgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/lua/LuaEnv.h"
#include "map/overlays/TimelineTesting.h"

namespace Timeline {
namespace {

using engine::DirectorWrapMode;
using engine::PlayableDirector;
using engine::PlayState;
using engine::SceneObject;

// Ten seconds with no tracks: the tests need just a length to seek in and an end to reach.
const char* kTen = R"({"duration": 10, "tracks": []})";

// Each test gets its own manager; the resource and cut-scene state is shared, so it is reset both
// before and after.
class CutSceneTest : public AB::testing::BundleTest {
 protected:
  CutSceneTest() {
    ResourceMgr::ResetForTests();
    testing::ResetCutScenes();
    testing::RegisterTestTypes();
    root = SceneObject::Create("TimelineRoot");
    // Inactive before the component is added, so the manager does not start until Start is called
    // and children can be made first.
    root->SetActive(false);
    mgr = root->AddComponent<TimelineMgr>();
    mgr->onTimelinePlay.Add([this](const std::string& n) { events.push_back("play " + n); });
    mgr->onTimelinePause.Add([this](const std::string& n) { events.push_back("pause " + n); });
    mgr->onTimelineStop.Add([this](const std::string& n) { events.push_back("stop " + n); });
    mgr->onTimelineComplete.Add([this](const std::string& n) { events.push_back("complete " + n); });
  }
  ~CutSceneTest() override {
    ResourceMgr::ResetForTests();
    testing::ResetCutScenes();
  }

  // Starts the manager: its scan sees the children made so far.
  void Start() {
    root->SetActive(true);
    // A frame of no length runs the manager's start, and with it the scan, without moving a
    // cut-scene forward.
    player.Step(0);
  }
  // A cut-scene child of the manager.
  PlayableDirector* Child(const std::string& name, DirectorWrapMode mode, const char* json = kTen) {
    return testing::MakeDirector(name, json, mode, root);
  }
  // The cut-scene templates of the asset folder, in a bundle.
  void PackTemplates() {
    Write("Res/map/world_map/timeline/ten.timeline", kTen);
    // The director sits one level down in an object named "stage", so the tests can see that both
    // it and the loaded root end up with the cut-scene's name.
    Write("Res/map/world_map/timeline/intro.prefab", R"({"objects": [{"name": "intro", "children": [
        {"name": "stage", "components": [{"type": "engine.PlayableDirector", "fields": {
          "playableAsset": {"asset": "Assets/Res/map/world_map/timeline/ten.timeline"},
          "extrapolationMode": 0, "playOnAwake": false}}]}]}]})");
    // An object without a director, for the case where loading works but there is nothing to play.
    Write("Res/map/world_map/timeline/bare.prefab", R"({"objects": [{"name": "bare"}]})");
    // The bundle must be announced and initialized before a test asks for a template by name.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "timeline.ab", "assets": ["Res/map/world_map/timeline"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  // Empties the record, so each comparison covers just the events since the last one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  SceneObject* root = nullptr;
  TimelineMgr* mgr = nullptr;
  std::vector<std::string> events;
};

// Each case gets a new director "a" under one shared manager, so the table of names lives on from
// case to case.
TEST_F(CutSceneTest, PlayPauseResumeStopAndSeek) {
  struct Case {
    const char* what;
    DirectorWrapMode mode;
    std::function<void(PlayableDirector*)> run;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"play while playing", DirectorWrapMode::Hold,
       [this](PlayableDirector* d) {
         EXPECT_TRUE(mgr->PlayByName("a"));
         // Finds it playing and returns true without a second play, hence the single event below.
         EXPECT_TRUE(mgr->TryPlayByName("a"));
         EXPECT_EQ(d->State(), PlayState::Playing);
         EXPECT_TRUE(d->GetSceneObject()->ActiveSelf());
       },
       {"play a"}},
      {"seek", DirectorWrapMode::Hold,
       [this](PlayableDirector* d) {
         // An offset equal to the whole duration is still allowed; 11 is past it and leaves the
         // time alone.
         mgr->Jump2SpecifiedTime("a", 10, true);
         EXPECT_EQ(d->Time(), 10);
         mgr->Jump2SpecifiedTime("a", 11, true);
         EXPECT_EQ(d->Time(), 10);
         // The absolute range is now 5 to 15: 4 is ignored, the offset 4 gives 5 + 4 = 9, and 15
         // is the last time accepted.
         d->initialTime = 5;
         mgr->Jump2SpecifiedTime("a", 4, false);
         EXPECT_EQ(d->Time(), 10);
         mgr->Jump2SpecifiedTime("a", 4, true);
         EXPECT_EQ(d->Time(), 9);
         mgr->Jump2SpecifiedTime("a", 15, false);
         EXPECT_EQ(d->Time(), 15);
         mgr->Jump2SpecifiedTime("a", -1, true);
         mgr->Jump2SpecifiedTime("nobody", 1, true);
         EXPECT_EQ(d->Time(), 15);
         EXPECT_EQ(d->State(), PlayState::Paused) << "seeking leaves the play state";
       },
       {}},
      {"stop on a paused one, then resume", DirectorWrapMode::Hold,
       [this](PlayableDirector* d) {
         mgr->PlayByName("a");
         // Three frames of 0.5 s leave the time at 1.0, as the first one adds nothing. After the
         // resume below, a single frame adds its full 0.5 at once.
         player.StepFrames(3, 0.5);
         mgr->PauseByName("a", false);
         mgr->StopByName("a");
         EXPECT_FALSE(d->GetSceneObject()->ActiveSelf());
         EXPECT_EQ(d->Time(), 1.0) << "hidden, not stopped";
         // Shows the hidden object again and raises a second play event, since resuming sends the
         // director's played signal.
         mgr->ResumeByName("a");
         EXPECT_TRUE(d->GetSceneObject()->ActiveSelf());
         EXPECT_EQ(d->State(), PlayState::Playing);
         player.Step(0.5);
         EXPECT_EQ(d->Time(), 1.5);
       },
       {"play a", "pause a", "play a"}},
      {"pause without hide on a paused one", DirectorWrapMode::Hold,
       [this](PlayableDirector* d) {
         mgr->PlayByName("a");
         mgr->PauseByName("a", false);
         // Already paused, so nothing happens and hide is not applied; after the resume the same
         // call does hide it.
         mgr->PauseByName("a", true);
         EXPECT_TRUE(d->GetSceneObject()->ActiveSelf());
         mgr->ResumeByName("a");
         mgr->PauseByName("a", true);
         EXPECT_FALSE(d->GetSceneObject()->ActiveSelf());
       },
       {"play a", "pause a", "play a", "pause a"}},
      {"a held end reports every frame until hidden", DirectorWrapMode::Hold,
       [this](PlayableDirector* d) {
         mgr->PlayByName("a");
         // The time reaches 10 during the 21st frame, after that frame's check, so frames 22, 23
         // and 24 report the three completions expected below.
         player.StepFrames(24, 0.5);  // the end at the 21st
         EXPECT_EQ(d->Time(), 10);
         mgr->PauseByName("a", true);
         // Hidden now, so these frames add no completion although the time still stands at the
         // end.
         player.StepFrames(3, 0.5);
         mgr->ResumeByName("a");
         mgr->StopByName("a");
         player.StepFrames(3, 0.5);
       },
       {"play a", "complete a", "complete a", "complete a", "pause a", "play a", "stop a"}},
      {"stop all and pause all", DirectorWrapMode::Hold,
       [this](PlayableDirector* d) {
         mgr->PlayByName("a");
         mgr->PauseAll();
         EXPECT_TRUE(d->GetSceneObject()->ActiveSelf());
         // The cut-scene is paused, so it is hidden without a stop event; the stop expected below
         // comes from the second StopAll, after the resume.
         mgr->StopAll();
         EXPECT_FALSE(d->GetSceneObject()->ActiveSelf());
         mgr->ResumeByName("a");
         mgr->StopAll();
       },
       {"play a", "pause a", "play a", "stop a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayableDirector* d = Child("a", c.mode);
    // A component starts once, so the later cases call the scan directly to pick up their new
    // child.
    if (!mgr->HasStarted()) {
      Start();
    } else {
      mgr->Init();
    }
    EXPECT_FALSE(d->GetSceneObject()->ActiveSelf()) << "the scan hides what it finds";
    c.run(d);
    EXPECT_EQ(Take(), c.events);
    // Destroyed at once, so the next case's scan finds just its own "a", which then takes over the
    // old entry.
    engine::Object::DestroyImmediate(d->GetSceneObject());
  }
}

TEST_F(CutSceneTest, TheScanRegistersDirectorsInActiveChildrenByTheChildsName) {
  SceneObject* outer = SceneObject::Create("outer");
  outer->GetTransform()->SetParent(root->GetTransform(), false);
  // Comes first among the children of "outer", so a depth-first search that counted inactive
  // objects would meet its director before the one wanted.
  SceneObject* hiddenInner = SceneObject::Create("hiddenInner");
  hiddenInner->GetTransform()->SetParent(outer->GetTransform(), false);
  testing::MakeDirector("hidden", kTen, DirectorWrapMode::Hold, hiddenInner);
  hiddenInner->SetActive(false);
  PlayableDirector* deep = testing::MakeDirector("inner", kTen, DirectorWrapMode::Hold, outer);
  PlayableDirector* asleep = Child("asleep", DirectorWrapMode::Hold);
  asleep->GetSceneObject()->SetActive(false);
  SceneObject::Create("empty")->GetTransform()->SetParent(root->GetTransform(), false);
  // Played before the manager subscribes, so no play event is recorded; the scan's stop is the
  // first one.
  deep->Play();
  Start();
  // One entry out of four directors and children: the inactive ones and the empty child leave
  // none.
  EXPECT_EQ(mgr->_directors.Count(), 1);
  EXPECT_EQ(deep->GetSceneObject()->Name(), "outer");
  EXPECT_EQ(deep->State(), PlayState::Paused);
  EXPECT_FALSE(deep->GetSceneObject()->ActiveSelf());
  // The event already carries the child's name instead of "inner", so the renaming came before the
  // stop.
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop outer"}));
  EXPECT_TRUE(mgr->PlayByName("outer"));
  EXPECT_EQ(Take(), (std::vector<std::string>{"play outer"}));

  mgr->Print();
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "name is outer"));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "TimelineMgr print function invoked"));

  // The inactive child is not registered: its name loads from the asset folder, which has none.
  EXPECT_FALSE(mgr->PlayByName("asleep"));
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "goTimeline is null"));
  EXPECT_FALSE(mgr->_directors.ContainsKey("asleep"));
}

TEST_F(CutSceneTest, LoadingPlacingAndPreloading) {
  PackTemplates();
  SceneObject* asleep = Child("intro", DirectorWrapMode::Hold)->GetSceneObject();
  asleep->SetActive(false);
  Start();
  SceneObject* parent = SceneObject::Create("parent");
  // Makes the scale check below count: keeping the world size under this parent would leave a
  // local scale of 0.5, not 1.
  parent->GetTransform()->SetLocalScale(engine::Vector3(2, 2, 2));

  // An inactive child of that name is not it: a fresh copy loads.
  EXPECT_TRUE(mgr->PlayByName("intro", parent->GetTransform()));
  PlayableDirector* d = mgr->_directors.Find("intro")->Get();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->GetSceneObject(), asleep);
  EXPECT_EQ(d->GetSceneObject()->Name(), "intro");
  // In the template the director's object is a child of the root, so its parent is the loaded
  // root, which is what gets placed under the target.
  SceneObject* loaded = d->GetSceneObject()->GetTransform()->Parent()->GetSceneObject();
  EXPECT_EQ(loaded->Name(), "intro");
  EXPECT_EQ(loaded->GetTransform()->Parent(), parent->GetTransform());
  EXPECT_EQ(loaded->GetTransform()->LocalScale(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(d->State(), PlayState::Playing);
  EXPECT_EQ(Take(), (std::vector<std::string>{"play intro"}));

  // A registered one moves under the target after its play starts.
  mgr->StopByName("intro");
  SceneObject* other = SceneObject::Create("other");
  // Moved away from zero so that the reset by the next call can be seen.
  d->GetSceneObject()->GetTransform()->SetLocalPosition(engine::Vector3(3, 0, 0));
  EXPECT_TRUE(mgr->PlayByName("intro", other->GetTransform()));
  // The director's own object moved; the root it was loaded with is left behind.
  EXPECT_EQ(d->GetSceneObject()->GetTransform()->Parent(), other->GetTransform());
  EXPECT_EQ(d->GetSceneObject()->GetTransform()->LocalPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop intro", "play intro"}));

  // Preloading places it under the manager, stopped and hidden; registering again replaces the entry.
  mgr->PreLoadTimelineAsset("intro");
  PlayableDirector* again = mgr->_directors.Find("intro")->Get();
  // The name was registered already, yet preloading made a new copy and gave it the entry.
  EXPECT_NE(again, d);
  EXPECT_FALSE(again->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(again->GetSceneObject()->GetTransform()->Parent()->Parent(), root->GetTransform());
  EXPECT_EQ(again->State(), PlayState::Paused);
  // The replaced director was still playing from the call above; the one that was preloaded has
  // raised no event.
  d->Stop();
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop intro"})) << "the earlier director keeps its subscriptions";

  // A template without a director: false, and the loaded object stays.
  EXPECT_FALSE(mgr->PlayByName("bare"));
  EXPECT_FALSE(mgr->_directors.ContainsKey("bare"));
  // With no target given, the object lands under the manager. No warning is expected below,
  // because the template itself did load.
  engine::Transform* bare = root->GetTransform()->Find("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(WasLogged(engine::LogType::Warning, "goTimeline is null"));

  // Destroying the manager takes the cut-scenes under it; those elsewhere stay.
  engine::Ref<PlayableDirector> preloaded(again);
  mgr->Destroy();
  // Destroy takes effect with the next frame, so one of no length is run before the checks.
  player.Step(0);
  EXPECT_FALSE(preloaded);
  // This director was moved under "other", outside the manager's object, so it lives on.
  EXPECT_TRUE(engine::Object::IsAlive(d));
  d->Play();
  d->Stop();  // its handlers reach a manager that is gone: nothing
}

TEST_F(CutSceneTest, DestroyedDirectorsAreDroppedAndAnEndIsReportedOnce) {
  PlayableDirector* a = Child("a", DirectorWrapMode::None);
  PlayableDirector* b = Child("b", DirectorWrapMode::None);
  PlayableDirector* c = Child("c", DirectorWrapMode::None);
  Start();
  mgr->PlayByName("a");
  mgr->PlayByName("b");
  mgr->PlayByName("c");
  SceneObject* away = SceneObject::Create("away");
  // Taken out from under the manager to show that the later calls reach directors through the
  // table, not through the scene.
  for (PlayableDirector* d : {a, b, c}) d->GetSceneObject()->GetTransform()->SetParent(away->GetTransform(), false);
  engine::Object::DestroyImmediate(a->GetSceneObject());
  // Drops the name of the destroyed director and pauses the other two in the same walk.
  mgr->PauseAll();
  EXPECT_FALSE(mgr->_directors.ContainsKey("a"));
  engine::Object::DestroyImmediate(b->GetSceneObject());
  // By now c is paused, so it is hidden without a stop event, and b leaves the table without one
  // too.
  mgr->StopAll();
  EXPECT_FALSE(mgr->_directors.ContainsKey("b"));
  EXPECT_EQ(Take(), (std::vector<std::string>{"play a", "play b", "play c", "pause b", "pause c"}));
  EXPECT_FALSE(c->GetSceneObject()->ActiveSelf());
  EXPECT_FALSE(mgr->PlayByName("a")) << "dropped: loads afresh, and there is no asset";

  // Wrap mode none: the frames step over the last 0.03 s, the end is still reported once, before the stop.
  mgr->PlayByName("c");
  // The last check sees 9.5, which is 0.5 from the end and outside the tolerance; the director
  // then reaches 10 and stops itself, so the report comes from the stop handler.
  player.StepFrames(22, 0.5);
  EXPECT_FALSE(c->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(Take(), (std::vector<std::string>{"play c", "complete c", "stop c"}));
  // When a frame lands on the end, that report is the only one.
  c->GetSceneObject()->SetActive(true);
  c->playOnAwake = false;
  mgr->PlayByName("c");
  // Uses up the first frame after the play, which adds no time, so the next step really advances
  // the cut-scene.
  player.Step(0);
  // 0.02 before the end, so the frame check reports it and the stop that follows finds the mark
  // and stays silent.
  c->SetTime(9.98);
  player.Step(0.5);  // the check sees 9.98, then the frame ends it
  EXPECT_EQ(Take(), (std::vector<std::string>{"play c", "complete c", "stop c"}));
  // Stopped by hand: no completion.
  mgr->PlayByName("c");
  player.Step(0.5);
  // The director did not end by itself, so the stop handler reports no completion even in wrap
  // mode none.
  mgr->StopByName("c");
  EXPECT_EQ(Take(), (std::vector<std::string>{"play c", "stop c"}));

  engine::Object::DestroyImmediate(c->GetSceneObject());
  player.Step(0.5);
  EXPECT_EQ(mgr->_directors.Count(), 0) << "the frame check drops it";
}

TEST_F(CutSceneTest, ScriptsReachTheManagerAndTheDriver) {
  LuaHost::CheckInstance();
  // Answers every script name with an empty main, so the Lua side can start without script files.
  LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { return "function main() end"; });
  LuaMgr::Init("");
  PlayableDirector* d = Child("a", DirectorWrapMode::Hold);
  auto* driver = d->GetSceneObject()->AddComponent<CustomTimelineDriver>();
  driver->mDirector = engine::Ref<PlayableDirector>(d);
  // With a single driver in the scene, GetMainTimeline in the script below must return this one.
  driver->Priority = 4;
  Start();
  // Puts the manager into a Lua global, through which the script calls it as "mgr".
  LuaHost::Env()->SetPath("mgr", mgr);
  LuaMgr::DoString(R"(
    seen = {}
    function onPlay(name) seen[#seen + 1] = "play " .. name end
    function onStop(name) seen[#seen + 1] = "stop " .. name end
    mgr.onTimelinePlay:Add(onPlay)
    mgr.onTimelineStop:Add(onStop)
    played = mgr:PlayByName("a")
    mgr:StopByName("a")
    mgr.onTimelinePlay:Remove(onPlay)
    mgr:PlayByName("a")
    mgr:Jump2SpecifiedTime("a", 4, true)
    local main = Timeline.CustomTimelineDriver.GetMainTimeline()
    main:SetSpeedUpMultiple(9)
    speed = main._mSpeedUpMultiple
    clip = Timeline.CustomTimelineDriver.GetTimelineClip(main.mDirector.playableAsset, "nothing")
    mgr:StopAll()
  )");
  // The second play is absent because onPlay was removed before it, while onStop stays and records
  // both stops.
  EXPECT_EQ(LuaMgr::DoString("return table.concat(seen, ',')").at(0).AsString(), "play a,stop a,stop a");
  EXPECT_TRUE(LuaMgr::DoString("return played").at(0).ToBool());
  // The script asked for 9 and reads back 5: the setter limits the value.
  EXPECT_EQ(LuaMgr::DoString("return speed").at(0).AsNumber(), 5.0);
  EXPECT_TRUE(LuaMgr::DoString("return clip").at(0).IsNil());
  // The script had moved the time to 4 before StopAll.
  EXPECT_EQ(d->Time(), 0.0) << "stopped: back at its initial time";
  // Clears the Lua state while the manager still exists, as the script's global and its onStop
  // handler refer to each other's side.
  LuaHost::ResetForTests();
}

}  // namespace
}  // namespace Timeline
