// Zoom switches over the sample map's zoom event, with the script host's
// "EventMgr.FireEvent" and ChangeEvent listeners; the pause and focus relay.
#include "map/overlays/LodLayerMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/lua/LuaEnv.h"
#include "engine/scene/Behaviour.h"
#include "map/overlays/MapUiTesting.h"
#include "testing/ScriptHost.h"

namespace KXW::Map {
namespace {

using Change = std::pair<std::string, int32_t>;

// The script host starts in the constructor, so env is set before a test body runs. Each test gets
// its own `changes`, filled by the listener that MakeMgr adds.
class LodLayerMgrTest : public testing::MapUiTest {
 protected:
  LodLayerMgrTest() {
    testing_fixtures::StartScriptHost();
    env = LuaHost::Env();
  }

  // "EventMgr.FireEvent" appends "name=level" to the global `fired`.
  void DefineFireEvent() {
    env->DoString(R"(
      fired = {}
      EventMgr = { FireEvent = function(type, id) fired[#fired + 1] = type .. "=" .. id end }
    )");
  }
  // The calls in order, joined by spaces. Without DefineFireEvent `fired` is nil, and the empty
  // table in its place gives an empty string.
  std::string Fired() {
    auto r = env->DoString("return table.concat(fired or {}, ' ')");
    return r.empty() ? "" : r[0].AsString();
  }

  // A manager on a new object with one switch per (base name, thresholds), listening into `changes`.
  LodLayerMgr* MakeMgr(std::vector<std::pair<std::string, std::vector<float>>> switches) {
    // The map subscription comes from Start or Update, so tests run a Frame() before they move the
    // zoom.
    auto* mgr = engine::SceneObject::Create("Switches")->AddComponent<LodLayerMgr>();
    for (auto& [name, thresholds] : switches) {
      auto d = std::make_shared<LodData>();
      d->name = name;
      d->LodInfo = thresholds;
      mgr->lodList.push_back(d);
    }
    mgr->ChangeEvent.Add([this](const std::string& n, int32_t l) { changes.emplace_back(n, l); });
    // Relay and the pause handlers go through instence, so the manager under test has to be the
    // singleton.
    LodLayerMgr::instence = mgr;
    return mgr;
  }

  engine::lua::LuaEnv* env = nullptr;
  std::vector<Change> changes;
};

TEST_F(LodLayerMgrTest, LevelsChangeOnlyWhenAThresholdIsCrossed) {
  LoadMap();
  DefineFireEvent();
  LodLayerMgr* mgr = MakeMgr({{"Badge", {3, 6}}, {"Idle", {}}});
  // Lets the manager subscribe to the zoom event of the map loaded above.
  Frame();
  ASSERT_TRUE(mgr->FollowsMap());

  // 2.9 is below 3, so LevelOf gives 0, which equals the initial curLod, and nothing is announced.
  MapMgr::SetZoom(2.9f);
  EXPECT_EQ(mgr->GetCurLod("BadgeLodChange"), 0);
  EXPECT_TRUE(changes.empty()) << "level 0 was the level already";
  MapMgr::SetZoom(3.0f);
  EXPECT_EQ(mgr->GetCurLod("BadgeLodChange"), 1) << "3 is not below 3";
  EXPECT_EQ(Fired(), "BadgeLodChange=1");
  EXPECT_EQ(changes, (std::vector<Change>{{"BadgeLodChange", 1}}));
  // Both zooms fail z < 3 and pass z < 6, so LevelOf gives 1 twice, the level already stored.
  MapMgr::SetZoom(4.5f);
  MapMgr::SetZoom(5.99f);
  EXPECT_EQ(changes.size(), 1u) << "no change within [3, 6)";
  MapMgr::SetZoom(6.5f);
  EXPECT_EQ(mgr->GetCurLod("BadgeLodChange"), 2);
  EXPECT_EQ(Fired(), "BadgeLodChange=1 BadgeLodChange=2");
  // From level 2 to level 0 in one step: a single announcement, with level 1 never reported.
  MapMgr::SetZoom(2.0f);
  EXPECT_EQ(changes.back(), (Change{"BadgeLodChange", 0})) << "no hysteresis: straight back to 0";

  EXPECT_EQ(mgr->GetCurLod("IdleLodChange"), 0) << "a switch without thresholds keeps its level";
  EXPECT_EQ(mgr->GetCurLod("Badge"), 0) << "callers pass the full name";
  EXPECT_EQ(mgr->GetCurLod("Unknown"), 0);
  for (const auto& c : changes) EXPECT_NE(c.first, "IdleLodChange");
}

TEST_F(LodLayerMgrTest, CreateKeepsOneLiveInstanceFromTheAsset) {
  const char* kAsset = "Assets/Res/Map/ZoomSwitches.prefab";
  LodLayerMgr* first = LodLayerMgr::Create(kAsset);
  ASSERT_TRUE(first);
  EXPECT_EQ(LodLayerMgr::instence.Get(), first);
  ASSERT_EQ(first->lodList.size(), 1u);
  EXPECT_EQ(first->lodList[0]->Name(), "SampleLodChange");
  EXPECT_EQ(LodLayerMgr::Create(kAsset), first) << "a live instance is returned as it is";

  // By id: the new one may take the freed one's address.
  const int firstId = first->GetInstanceID();
  // The manager goes with its object, so instence.Get() yields null and the next Create loads the
  // asset again.
  engine::Object::Destroy(first->GetSceneObject());
  Frame();
  LodLayerMgr* second = LodLayerMgr::Create(kAsset);
  ASSERT_TRUE(second);
  EXPECT_NE(second->GetInstanceID(), firstId) << "a destroyed singleton counts as absent";

  // Assets that give no manager: logged, nothing returned, the singleton kept.
  engine::Object::Destroy(second->GetSceneObject());
  Frame();
  LodLayerMgr::instence = nullptr;
  // Leaves instence referring to a destroyed manager. Create then gets past its check for a live
  // one, and IsDestroyed can show that the failed call did not touch the reference.
  LodLayerMgr* kept = MakeMgr({});
  engine::Object::Destroy(kept->GetSceneObject());
  Frame();
  EXPECT_FALSE(LodLayerMgr::Create("Assets/Res/Map/NoSuch.prefab"));
  EXPECT_TRUE(DLogged("LodLayerMgr.Create: nothing loads from Assets/Res/Map/NoSuch.prefab"));
  EXPECT_TRUE(LodLayerMgr::instence.IsDestroyed()) << "instence is left as it was";
  // Compared with the state before the call, so a bush that is already in the scene does not fail
  // the test.
  const size_t before = engine::SceneObject::Find("bush(Clone)") ? 1 : 0;
  EXPECT_FALSE(LodLayerMgr::Create("Assets/map/bush.prefab"));
  EXPECT_TRUE(DLogged("LodLayerMgr.Create: Assets/map/bush.prefab has no LodLayerMgr"));
  Frame();
  EXPECT_EQ(engine::SceneObject::Find("bush(Clone)") ? 1u : 0u, before) << "the loaded object is destroyed";
}

TEST_F(LodLayerMgrTest, PauseAndFocusLossGiveOneEvent) {
  LodLayerMgr* mgr = MakeMgr({});
  std::vector<bool> paused;
  mgr->AppPauseEvent.Add([&](bool p) { paused.push_back(p); });
  Frame();
  // Pause relays true and raises the event; the focus loss relays true again, equals isPaused and
  // is dropped. On the way back focus comes first, so it is the one that raises false.
  engine::Behaviour::BroadcastApplicationPause(true);
  engine::Behaviour::BroadcastApplicationFocus(false);
  EXPECT_EQ(paused, (std::vector<bool>{true}));
  engine::Behaviour::BroadcastApplicationFocus(true);
  engine::Behaviour::BroadcastApplicationPause(false);
  EXPECT_EQ(paused, (std::vector<bool>{true, false}));

  // The scripts' handler lands on the singleton's event, whichever object it is called on.
  auto* other = engine::SceneObject::Create("Other")->AddComponent<LodLayerMgr>();
  // Gives the script a manager that is not the singleton, to call the handler methods on.
  env->SetPath("other", other);
  env->DoString(R"(
    pauses = {}
    handler = function(p) pauses[#pauses + 1] = tostring(p) end
    other:SetOnAppPauseLuaCall(handler)
  )");
  EXPECT_EQ(other->AppPauseEvent.Count(), 0);
  // The C++ listener added above and the script's handler.
  EXPECT_EQ(mgr->AppPauseEvent.Count(), 2);
  // While it exists, this second manager would relay the broadcasts too and put extra entries on
  // the singleton's event.
  engine::Object::Destroy(other->GetSceneObject());
  Frame();
  engine::Behaviour::BroadcastApplicationFocus(false);
  // `handler` is kept as a global so that the same function can be passed to the removal.
  env->DoString("other = nil; LodLayerMgr.instence:ClearOnAppPauseLuaCall(handler)");
  EXPECT_EQ(mgr->AppPauseEvent.Count(), 1) << "removed by the function";
  engine::Behaviour::BroadcastApplicationFocus(true);
  // The script heard the focus loss but was removed before the return, while the C++ listener
  // heard both.
  EXPECT_EQ(env->DoString("return table.concat(pauses, ' ')")[0].AsString(), "true");
  EXPECT_EQ(paused, (std::vector<bool>{true, false, true, false}));
}

TEST_F(LodLayerMgrTest, TheScriptFunctionIsLookedUpAgainWhileMissingAndItsErrorsAreLogged) {
  LoadMap();
  LodLayerMgr* mgr = MakeMgr({{"Badge", {3, 6}}});
  Frame();
  // Start looked the function up before any script had defined EventMgr.
  EXPECT_FALSE(mgr->callFunc);
  // Level 0 to 1: Announce tries the lookup again, finds nothing and goes on to ChangeEvent.
  MapMgr::SetZoom(4);
  EXPECT_EQ(changes.size(), 1u) << "listeners hear the change without the script function";

  DefineFireEvent();
  MapMgr::SetZoom(7);
  // Only level 2 is recorded, because the change to level 1 came before the function existed.
  EXPECT_EQ(Fired(), "BadgeLodChange=2") << "found at the next level change";

  env->DoString("EventMgr.FireEvent = function() error('broken handler') end");
  // callFunc still holds the earlier function, and assigning a new one in the script does not
  // alter that. Clearing it makes Announce look the name up again and find the failing one.
  mgr->callFunc = engine::lua::LuaFunction();
  MapMgr::SetZoom(1);
  EXPECT_TRUE(DLogged("broken handler"));
  EXPECT_EQ(changes.back(), (Change{"BadgeLodChange", 0})) << "ChangeEvent is raised after a script error";
}

// The map loaded after the start, or unloaded and loaded again, is followed from the next frame.
TEST_F(LodLayerMgrTest, FollowsEachLoadedMap) {
  LodLayerMgr* mgr = MakeMgr({{"Badge", {3, 6}}});
  Frame();
  // With no map loaded, FollowMap returns early and FollowsMap is false without asking for the
  // event.
  EXPECT_FALSE(mgr->FollowsMap());
  LoadMap();
  Frame();
  EXPECT_TRUE(mgr->FollowsMap());
  MapMgr::SetZoom(4);
  ASSERT_EQ(changes.size(), 1u);

  MapMgr::UnloadMap();
  Frame();
  LoadMap();
  // Zoom 8 would be level 2, but the new map's event does not have the manager's key yet, so
  // curLod stays at 1.
  MapMgr::SetZoom(8);
  EXPECT_EQ(changes.size(), 1u) << "not yet subscribed within the loading frame";
  Frame();
  // Zoom 2 is level 0, which differs from the kept level 1, so this change is announced.
  MapMgr::SetZoom(2);
  EXPECT_EQ(changes.back(), (Change{"BadgeLodChange", 0}));
  // Update has called FollowMap on several frames; its Contains check keeps the subscription
  // single.
  EXPECT_EQ(MapMgr::ZoomChangeEvent()->Count(), 1) << "subscribed once";

  engine::Object::Destroy(mgr->GetSceneObject());
  Frame();
  EXPECT_EQ(MapMgr::ZoomChangeEvent()->Count(), 0) << "unsubscribed when destroyed";
}

TEST_F(LodLayerMgrTest, ScriptsCreateReplaceSwitchesAndListen) {
  LoadMap();
  DefineFireEvent();
  // Assigning lodList replaces the switches that came with the asset, so only Badge is left to
  // announce. Name is written as the base name and read back below with the suffix.
  env->DoString(R"(
    mgr = LodLayerMgr.Create("Assets/Res/Map/ZoomSwitches.prefab")
    local d = LodData.New()
    d.Name = "Badge"
    d.LodInfo = { 3, 6 }
    mgr.lodList = { d }
    heard = {}
    listener = function(type, level) heard[#heard + 1] = type .. ":" .. level end
    mgr.ChangeEvent:Add(listener)
  )");
  Frame();
  MapMgr::SetZoom(4);
  // From here only the script function hears changes: level 1 reaches both, level 2 reaches
  // FireEvent alone.
  env->DoString("mgr.ChangeEvent:Remove(listener)");
  MapMgr::SetZoom(7);
  auto r = env->DoString(R"(
    return table.concat(heard, " "), mgr:GetCurLod("BadgeLodChange"), LodLayerMgr.instence == mgr,
           mgr.lodList[1].Name, mgr.lodList[1]:GetLod()
  )");
  // One value for each expression in the return statement, in that order.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].AsString(), "BadgeLodChange:1");
  EXPECT_EQ(r[1].AsInteger(), 2);
  EXPECT_TRUE(r[2].ToBool());
  EXPECT_EQ(r[3].AsString(), "BadgeLodChange");
  EXPECT_EQ(r[4].AsInteger(), 2);
  EXPECT_EQ(Fired(), "BadgeLodChange=1 BadgeLodChange=2");
  // A nil written by the script clears the C++ reference as well.
  env->DoString("LodLayerMgr.instence = nil");
  EXPECT_FALSE(LodLayerMgr::instence);
}

}  // namespace
}  // namespace KXW::Map
