/*
 * Drives the actor, effect and listener bindings from one Lua script and checks the ten values it
 * returns. The script works on a named actor, then takes a pooled one, returns it and takes it
 * again, adding a click handler each time. The C++ part then fires a click and reads the script's
 * global counter, so the same LuaEnv must live through both halves.
 */
#include "act/ActExports.h"

#include <gtest/gtest.h>

#include "act/actor/ActorTesting.h"
#include "engine/anim/Animation.h"
#include "engine/lua/EngineExports.h"
#include "engine/lua/LuaEnv.h"
#include "ui/framework/EventTriggerListener.h"

namespace {

using namespace KXW::Act::testing;
using KXW::Act::ActorMgr;

class ActExportsTest : public ActorTest {
 protected:
  ActExportsTest() {
  }
};

TEST_F(ActExportsTest, ScriptsDriveActorsAndTheRegistry) {
  ActorMgr::Init();
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local M = KXW.Act.ActorMgr
    local hero = M.CreateActor("hero", "Assets/Res/Combat/unit.prefab", false)
    local seen = {}
    hero.onShown = function() seen[#seen + 1] = "shown" end
    hero.onZoomChanged = function(z) seen[#seen + 1] = "zoom " .. z end
    hero:OnShow()
    hero:OnZoomChange(3)
    hero:SetAnimation("walk", KXW.Act.SpeedControlType.SCT_SHOW_TIME, 0, 0.05)
    hero:position(1, 2, 3)
    local x, y, z = hero:position()

    local pooled = M.CreateActorUsePool("Assets/Res/Combat/unit.prefab", false)
    pooled:AddComponent("KXW.EventTriggerListener")
    clicks = 0
    pooled:AddListener("onClick", function(o, data) clicks = clicks + 1 end)
    M.DeleteActorToPool(pooled, "Assets/Res/Combat/unit.prefab", 200)
    local again = M.CreateActorUsePool("Assets/Res/Combat/unit.prefab", false)
    again:AddListener("onClick", function(o, data) clicks = clicks + 10 end)
    M.Update()
    local id, fx = EffectMgr.LoadEffect("Assets/Effects/Fire/Big.prefab")
    local bad, none = EffectMgr.LoadEffect("Assets/Effects/None.prefab")
    return table.concat(seen, ","), hero:IsPlayingAnimation("walk"), x + y + z, again.Name, M.ActorCount,
           id, fx.Name, bad, none == nil, hero:GetModelComponent(engine.Animator) ~= nil
  )");
  // Stops the test on a short result, before the indexing below could run past its end.
  ASSERT_EQ(r.size(), 10u);
  // The zoom reaches Lua as a float, hence "3.0" although the script passed 3.
  EXPECT_EQ(r[0].AsString(), "shown,zoom 3.0");
  EXPECT_TRUE(r[1].ToBool());
  EXPECT_EQ(r[2].AsNumber(), 6);
  EXPECT_EQ(r[3].AsString(), "actorMgrPoolAssets/Res/Combat/unit.prefab_0");
  // The hero and one pooled actor: the second take reused the returned actor and made no third.
  EXPECT_EQ(r[4].AsNumber(), 2);
  EXPECT_EQ(r[5].AsNumber(), 0);
  EXPECT_EQ(r[6].AsString(), "assets.effects.fire.big.prefab_0");
  // A failed load gives -1 and nil, since 0 is already a valid effect id.
  EXPECT_EQ(r[7].AsNumber(), -1);
  EXPECT_TRUE(r[8].ToBool());
  EXPECT_TRUE(r[9].ToBool());

  // The pool dropped the first script's handler; the second is there.
  auto pooled = ActorMgr::GetActor("actorMgrPoolAssets/Res/Combat/unit.prefab_0");
  auto* l = pooled->GetComponent<KXW::EventTriggerListener>();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->onClick().Count(), 1);
  engine::PointerEventData data;
  l->onClick().Invoke(pooled->ActorNode(), data);
  // The first handler would add 1 and the second adds 10, so 11 would mean that the old handler
  // survived the pool.
  EXPECT_EQ(env.DoString("return clicks").at(0).AsNumber(), 10);
}

}  // namespace
