// The ambience exports as scripts use them: NPC regions, the weather
// controller with its colour sets, and the zombies' events.
#include "map/overlays/AmbienceExports.h"

#include <gtest/gtest.h>

#include "core/script/LuaHost.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Lighting.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapMgr.h"
#include "map/overlays/AmbientZombies.h"
#include "map/overlays/NPCRegionViewer.h"
#include "map/overlays/WeatherController.h"

namespace {

using KXW::Map::MapMgr;

// Weather, region and script host state is static and outlives a test. The constructor resets the
// first two so that a test starts from defaults whatever ran before it, and the destructor resets
// all three so that nothing leaks into the next one.
class AmbienceExportsTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  AmbienceExportsTest() {
    engine::RegisterPhysicsTypes();
    // The components must be known by name before a scene is loaded or a script asks for them, so
    // the fixture registers them itself.
    RegisterMapAmbienceComponents();
    WeatherController::ResetForTests();
    KXW::Map::NPCRegionViewer::ResetForTests();
  }
  ~AmbienceExportsTest() override {
    WeatherController::ResetForTests();
    KXW::Map::NPCRegionViewer::ResetForTests();
    LuaHost::ResetForTests();
  }
};

// One script drives the region viewer and then the weather controller, and returns what it saw as
// a single string joined with bars. The checks after it read the C++ side, to show that the
// script's writes arrived there.
TEST_F(AmbienceExportsTest, ScriptsTintRegionsAndChangeTheLightOfTheSampleMapRoot) {
  Load();
  engine::lua::LuaEnv env;
  // The tile count is rounded up per axis, so a partly covered 400 unit tile still gets a level;
  // the sample map comes to 9 tiles. The levels cycle 1, 2, 0. Each viewer.visible read is stored
  // at once, because the later calls change it.
  auto r = env.DoString(R"(
    local w, h = MapMgr.GetMapSize()
    local n = math.ceil(w / 400) * math.ceil(h / 400)
    local levels = {}
    for i = 1, n do levels[i] = i % 3 end
    local viewer = KXW.Map.NPCRegionViewer
    local before = viewer.visible
    viewer.Create(levels, 2, 400, 400, 1, 1, 1, 1, 0, 0, 0, 1, false)
    local shown = viewer.visible
    viewer.SetVisible(false)
    local hidden = viewer.visible
    viewer.OnDestroy()

    local weather = engine.SceneObject.Find("MapRoot/Weather"):GetComponent("WeatherController")
    local dusk = WeatherController.LightColorSetting.New()
    dusk:skyColor(0.1, 0.2, 0.3, 1)
    weather:SetDuskColor(dusk)
    local ok = weather:ChangeLightNow(WeatherController.ELightColorType.Dusk, 0, 0)
    local r, g, b = weather:skyColor()
    local bad = weather:ChangeLightNow(3, 1, 0)
    weather:groundColor(0.5, 0.5, 0.5, 1)
    weather:ApplyColorSettings(false)
    WeatherController.DelaySetLightTime = 0.25
    return table.concat({tostring(before), tostring(shown), tostring(hidden), tostring(viewer.visible), n,
                         tostring(ok), string.format("%.1f %.1f %.1f", r, g, b), tostring(bad),
                         tostring(weather.InitComplete), weather.MapGroundCameraPath}, "|")
  )");
  ASSERT_EQ(r.size(), 1u);
  // In order: hidden before Create, shown after it, hidden by SetVisible, still hidden after
  // OnDestroy, 9 tiles. Dusk is accepted and its sky colour reads back from the controller, while
  // the colour type 3 is refused with false.
  EXPECT_EQ(r[0].AsString(),
            "false|true|false|false|9|true|0.1 0.2 0.3|false|false|MapRoot/MapCamera/CameraController/Map Ground");
  EXPECT_FLOAT_EQ(engine::RenderSettings::AmbientGroundColor().r, 0.5f);
  // The script assigned a static field, so this proves that the assignment reaches the C++
  // variable and not just a Lua table.
  EXPECT_FLOAT_EQ(WeatherController::DelaySetLightTime, 0.25f);
}

TEST_F(AmbienceExportsTest, ScriptsHearTheZombiesAndSwitchNightLights) {
  Load();
  engine::SceneObject* city = engine::SceneObject::Create("city");
  auto* z = city->AddComponent<CityZombiesBehaviour>();
  // The columns are Zoom, Speed, WalkRange and Offset. Zoom 3 lies halfway between the entries,
  // which gives speed 2, range 7 and offset 15.
  z->Configs = {{2, 1, 5, 10}, {4, 3, 9, 20}};
  engine::SceneObject* wild = engine::SceneObject::Create("wild");
  wild->AddComponent<WildZombieBehaviour>();
  engine::SceneObject* walker = engine::SceneObject::Create("walker");
  // The walker starts well outside the wild zombie's box, so the later move to the origin counts
  // as an entry.
  walker->GetTransform()->SetPosition({40, 0, 0});
  walker->AddComponent<engine::BoxCollider>();
  walker->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  engine::SceneObject* lamp = engine::SceneObject::Create("lamp");
  engine::SceneObject* bulb = engine::SceneObject::Create("bulb");
  lamp->AddComponent<MixLightOnObject>()->LightObjectList = {bulb};

  engine::lua::LuaEnv env;
  // The list heard is a global on purpose: the callbacks append to it during later steps, and a
  // separate chunk reads it at the end.
  env.DoString(R"(
    heard = {}
    local z = engine.SceneObject.Find("city"):GetComponent("CityZombiesBehaviour")
    z.OnZoomChanged:Add(function(speed, range) heard[#heard + 1] = string.format("zoom %g %g", speed, range) end)
    local c = z:GetConfig(3)
    heard[#heard + 1] = string.format("config %g %g %g %g", c.Zoom, c.Speed, c.WalkRange, c.Offset)
    local wild = engine.SceneObject.Find("wild"):GetComponent("WildZombieBehaviour")
    wild.OnZombieCollision:Add(function(other) heard[#heard + 1] = "hit " .. other.SceneObject.Name end)
    local mix = engine.SceneObject.Find("lamp"):GetComponent("MixLightOnObject")
    mix:SetLightOnEvent(function(on) heard[#heard + 1] = "light " .. tostring(on) end)
    WeatherController.TurnOnLight(true, false)
    heard[#heard + 1] = "registered " .. #WeatherController.LightOnObjects .. " " .. tostring(WeatherController.mTurnOnLight)
    return true
  )");
  EXPECT_TRUE(bulb->ActiveSelf());
  // The listeners are already attached, so the first step reports the new zoom. The later steps
  // find it unchanged and add no second line.
  MapMgr::SetZoom(3);
  player.Step(0.02);
  walker->GetTransform()->SetPosition({0, 0, 0});
  for (int i = 0; i < 3; ++i) player.Step(0.02);
  env.DoString(R"(engine.SceneObject.Find("wild"):GetComponent("WildZombieBehaviour"):SetColliderEnabled(false))");
  auto r = env.DoString("return table.concat(heard, '|')");
  ASSERT_EQ(r.size(), 1u);
  // The light callback runs inside TurnOnLight, so its entry comes before the "registered" one.
  // The zoom and hit entries need stepped frames and come last.
  EXPECT_EQ(r[0].AsString(), "config 3 2 7 15|light true|registered 1 true|zoom 2 7|hit walker");
  EXPECT_FALSE(wild->GetComponent<WildZombieBehaviour>()->collider()->Enabled());
}

}  // namespace
