// Day, dusk and night lighting on a stepped clock (real time included) with
// seeded draws: start-up, blends, the night lights and the two mends (a new
// change stops a running blend; a light's last request wins).
#include "map/overlays/WeatherController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/render/Lighting.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/CameraAutoHide.h"

namespace {

using engine::Color;
using engine::RenderSettings;
using engine::Shader;
using Setting = WeatherController::LightColorSetting;

// The channels are non-zero so that a fade to the all-zero night set shows in each colour:
// half-way, the sun's green 0.9 reads 0.45 and the sky's blue 1 reads 0.5.
const Color kSun(1, 0.9f, 0.8f, 1);
const Color kSky(0.4f, 0.6f, 1, 1);
const Color kEquator(0.5f, 0.5f, 0.5f, 1);
const Color kGround(0.2f, 0.15f, 0.1f, 1);
const Color kZero(0, 0, 0, 0);

// Each test gets a scene object with a light and a controller whose start-up has run as far as its
// first wait. No ground camera exists yet, so InitComplete is still false unless the test builds
// one.
class WeatherTest : public engine::testing::EngineTest {
 protected:
  // The order matters: adding the controller runs the start-up snapshot at once, so the ambient
  // colours, the light and its colour must be in place before it.
  WeatherTest() {
    WeatherController::ResetForTests();
    // A fixed seed makes the lights' random delays the same on each run.
    engine::Random::Shared().SetSeed(3);
    RenderSettings::SetAmbientSkyColor(kSky);
    RenderSettings::SetAmbientEquatorColor(kEquator);
    RenderSettings::SetAmbientGroundColor(kGround);
    engine::SceneObject* o = engine::SceneObject::Create("Weather");
    light = o->AddComponent<engine::Light>();
    light->color = kSun;
    weather = o->AddComponent<WeatherController>();
  }
  // The registry, the on/off state and the longest delay are static, so they would otherwise carry
  // over into the next test.
  ~WeatherTest() override { WeatherController::ResetForTests(); }

  // The ground camera where the controller looks for it, its idle switch off
  // so that nothing but the blend changes the forced-render count.
  CameraAutoHide* GroundCamera(bool withController = true) {
    // Builds the four nested objects of the controller's default MapGroundCameraPath, each one
    // parented to the one before.
    engine::SceneObject* parent = nullptr;
    for (const char* name : {"MapRoot", "MapCamera", "CameraController", "Map Ground"}) {
      engine::SceneObject* o = engine::SceneObject::Create(name);
      if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
      parent = o;
    }
    if (!withController) return nullptr;
    parent->AddComponent<engine::Camera>();
    auto* hide = parent->AddComponent<CameraAutoHide>();
    hide->SetEnabled(false);
    return hide;
  }
  SpriteLightOnObject* Lamp(const char* name) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    // The renderer starts disabled, so a lit lamp proves that a switch reached it. It is added
    // before the light component, which looks for it as soon as it registers.
    o->AddComponent<engine::SpriteRenderer>()->SetEnabled(false);
    return o->AddComponent<SpriteLightOnObject>();
  }
  static bool Lit(SpriteLightOnObject* lamp) { return lamp->GetComponent<engine::SpriteRenderer>()->Enabled(); }
  void Run(double seconds, double dt = 0.05) {
    // The small tolerance absorbs rounding in the summed steps, so Run(0.3) takes six steps of
    // 0.05 and not a seventh.
    for (double t = 0; t < seconds - 1e-9; t += dt) player.Step(dt);
  }

  engine::Light* light = nullptr;
  WeatherController* weather = nullptr;
};

TEST_F(WeatherTest, StartUpTakesTheScenesLightingAsDayAndLooksForTheGroundCameraEveryTenthOfASecond) {
  // No step has been taken yet: these values come from the part of start-up that runs while the
  // component is being added.
  EXPECT_EQ(Shader::GetGlobalColor("_NightColor1"), Color::White());
  EXPECT_EQ(Shader::GetGlobalColor("_NightColorMapObject_"), Color::White());
  ASSERT_TRUE(weather->DayTimeColorSettings && weather->DuskColorSettings && weather->NightColorSettings);
  const Setting& day = *weather->DayTimeColorSettings;
  EXPECT_EQ(day.nightColor, Color::White());
  EXPECT_EQ(day.nightColorMapObject, Color::White());
  EXPECT_EQ(day.realTimeLightColor0, kSun);
  EXPECT_EQ(day.skyColor, kSky);
  EXPECT_EQ(day.equatorColor, kEquator);
  EXPECT_EQ(day.groundColor, kGround);
  // Only the day set is filled from the scene; dusk and night stay at zero until a script supplies
  // them.
  EXPECT_EQ(weather->NightColorSettings->skyColor, kZero);
  EXPECT_EQ(weather->fromColorSettings(), weather->DayTimeColorSettings);
  EXPECT_EQ(weather->realTimeLight.Get(), light);
  EXPECT_EQ(weather->lastSkyColor, kSky);
  EXPECT_FALSE(weather->InitComplete);

  GroundCamera(false);  // the object without its controller counts as missing
  Run(0.3);
  EXPECT_FALSE(weather->InitComplete);
  engine::SceneObject::Find("MapRoot/MapCamera/CameraController/Map Ground")->AddComponent<CameraAutoHide>();
  Run(0.1);
  EXPECT_FALSE(weather->InitComplete) << "the next look comes 0.1 s after the last";
  Run(0.05);
  EXPECT_TRUE(weather->InitComplete);
  EXPECT_TRUE(weather->groundCameraController());
}

TEST_F(WeatherTest, NightBlendsAllSixColoursToZeroOverThreeSecondsAndSwitchesTheLightsAfterOne) {
  std::vector<SpriteLightOnObject*> lamps{Lamp("a"), Lamp("b"), Lamp("c")};
  ASSERT_EQ(WeatherController::LightOnObjects().size(), 3u);
  const double start = engine::Time::RealtimeSinceStartupAsDouble();
  ASSERT_TRUE(weather->ChangeLightNow(2, 3, 1));
  EXPECT_TRUE(weather->isBlending());
  // Half of the 3 s fade has passed, so each colour stands midway between its day value and zero:
  // the ground's red goes from 0.2 to 0.1, the equator's from 0.5 to 0.25.
  Run(1.5);
  EXPECT_NEAR(weather->skyColor.b, 0.5f, 1e-4f);
  EXPECT_NEAR(Shader::GetGlobalColor("_NightColor1").r, 0.5f, 1e-4f);
  EXPECT_NEAR(Shader::GetGlobalColor("_LightColor0").g, 0.45f, 1e-4f);
  EXPECT_NEAR(light->color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(RenderSettings::AmbientGroundColor().r, 0.1f, 1e-4f);
  EXPECT_NEAR(RenderSettings::AmbientEquatorColor().r, 0.25f, 1e-4f);
  EXPECT_TRUE(WeatherController::TurnOnLightState()) << "switched in the first step after 1 s";
  // About 2.55 s have now passed, while the switch came shortly after 1 s, so even the longest
  // delay has run out.
  Run(1.05);  // every delay is at most 1 s of game time
  for (auto* lamp : lamps) EXPECT_TRUE(Lit(lamp)) << lamp->GetSceneObject()->Name();
  Run(0.6);  // the step that reached 1, then the routine ends
  EXPECT_EQ(RenderSettings::AmbientSkyColor(), kZero);
  EXPECT_EQ(Shader::GetGlobalColor("_NightColorMapObject_"), kZero);
  EXPECT_EQ(Shader::GetGlobalColor("_LightColor0"), kZero);
  EXPECT_EQ(light->color, kZero);
  EXPECT_FALSE(weather->isBlending());
  // The night set becomes the next starting point only because the blend ran to its end.
  EXPECT_EQ(weather->fromColorSettings(), weather->NightColorSettings);
  EXPECT_GE(engine::Time::RealtimeSinceStartupAsDouble() - start, 3.0);

  // Back to day in 2 s; the lights stay on: 5 s lies beyond the blend.
  ASSERT_TRUE(weather->ChangeLightNow(0, 2, 5));
  // The blend is over after 2 s, so its light time of 5 s is never reached and the state stays on
  // from the night change.
  Run(2.2);
  EXPECT_EQ(RenderSettings::AmbientSkyColor(), kSky);
  EXPECT_EQ(Shader::GetGlobalColor("_NightColor1"), Color::White());
  EXPECT_FALSE(weather->isBlending());
  EXPECT_TRUE(WeatherController::TurnOnLightState());
  for (auto* lamp : lamps) EXPECT_TRUE(Lit(lamp));
}

TEST_F(WeatherTest, TheLightsFollowEachAfterItsOwnDelayOfAtMostOneSecond) {
  std::vector<SpriteLightOnObject*> lamps{Lamp("a"), Lamp("b"), Lamp("c"), Lamp("d")};
  weather->ChangeLightNow(1, 3, 1);
  // In the twentieth step the blend still tests the time of the step before, 0.95 s, so the switch
  // cannot have happened yet.
  Run(1.0);
  for (auto* lamp : lamps) EXPECT_FALSE(Lit(lamp)) << "not before 1 s";
  // A value of -1 marks a lamp not yet seen lit; otherwise the entry holds the first frame in
  // which it was.
  std::vector<double> litAt(lamps.size(), -1);
  // These 25 steps cover 1.25 s, enough for the frame in which the switch happens and the longest
  // delay of 1 s after it.
  for (int frame = 0; frame < 25; ++frame) {
    player.Step(0.05);
    for (size_t i = 0; i < lamps.size(); ++i)
      if (litAt[i] < 0 && Lit(lamps[i])) litAt[i] = frame;
  }
  for (double f : litAt) EXPECT_GE(f, 0) << "all on within 1 s of the switch";
  // Two or three lamps may share a frame by chance, so the check fails only when all four do.
  EXPECT_FALSE(litAt[0] == litAt[1] && litAt[1] == litAt[2] && litAt[2] == litAt[3]) << "each its own delay";
}

TEST_F(WeatherTest, AMoodOtherThanZeroToTwoChangesNothing) {
  // The field now differs from the white still held by the shader, so the checks below would
  // notice a refused call that either reset the field or published it.
  weather->nightColor = Color(0.3f, 0.3f, 0.3f, 1);
  EXPECT_FALSE(weather->ChangeLightNow(3, 1, 0));
  EXPECT_FALSE(weather->ChangeLightNow(-1, 1, 0));
  EXPECT_FALSE(weather->isBlending());
  EXPECT_EQ(weather->nightColor, Color(0.3f, 0.3f, 0.3f, 1));
  EXPECT_EQ(Shader::GetGlobalColor("_NightColor1"), Color::White());
  weather->SetEnableAutoSimulate(true);
  EXPECT_TRUE(weather->AutoSimulate);
  // An accepted change also turns AutoSimulate off. The dusk set was never filled, so its sky
  // colour is zero.
  EXPECT_TRUE(weather->ChangeLightNow(1, 0, 0));
  EXPECT_FALSE(weather->AutoSimulate);
  EXPECT_EQ(weather->skyColor, kZero) << "a fade time of 0 takes the fraction 1 in its first step";
}

TEST_F(WeatherTest, EachBlendStepAsksTheGroundCameraForExactlyOneMoreFrame) {
  CameraAutoHide* hide = GroundCamera();
  // The camera was built after the first look, so the controller must find it on a later one
  // before blend steps can count.
  Run(0.15);
  ASSERT_TRUE(weather->InitComplete);
  weather->ChangeLightNow(2, 1, 5);
  EXPECT_EQ(hide->forceRenderFrameCnt, 1) << "the first step runs in the call";
  // The call itself made the first step and these nine frames make the rest, 0.45 s into a 1 s
  // fade, so the blend is still running at the last check.
  for (int i = 2; i <= 10; ++i) {
    player.Step(0.05);
    EXPECT_EQ(hide->forceRenderFrameCnt, i);
  }
  // Publishing the colours with false leaves the camera's count alone.
  weather->ApplyColorSettings(false);
  EXPECT_EQ(hide->forceRenderFrameCnt, 10);
}

TEST_F(WeatherTest, AfterACompletedChangeTheNextStartsFromItsTargetWhateverScriptsSetSince) {
  auto dusk = std::make_shared<Setting>();
  dusk->nightColor = Color(0.8f, 0.4f, 0.2f, 1);
  dusk->skyColor = Color(0.6f, 0.3f, 0.3f, 1);
  weather->SetDuskColor(dusk);
  EXPECT_EQ(weather->DuskColorSettings, dusk) << "the object itself";
  weather->ChangeLightNow(1, 0.5f, 10);
  // The 0.5 s fade has ended by 0.7 s, so the dusk set is now the starting point of the next
  // change.
  Run(0.7);
  ASSERT_EQ(weather->fromColorSettings(), dusk);
  weather->nightColor = Color(0, 1, 0, 1);
  weather->ChangeLightNow(2, 1, 10);
  // The first step runs in the call with no time elapsed, so the fraction is 0 and the dusk colour
  // replaces the green set by the script. That green is kept as the last value, which is why the
  // colour counts as changed.
  EXPECT_EQ(weather->nightColor, dusk->nightColor);
  EXPECT_EQ(weather->lastNightColor, Color(0, 1, 0, 1));
  EXPECT_TRUE(weather->IsColorChanged());
}

TEST_F(WeatherTest, ANewChangeStopsARunningBlendAndStartsFromTheColoursItReached) {
  weather->ChangeLightNow(2, 3, 10);
  Run(1.5);
  ASSERT_NEAR(weather->skyColor.b, 0.5f, 1e-4f);
  // The day set is the target, but the start is a snapshot of the half-way colours. The sky's blue
  // therefore goes from 0.5 to 1 within 1 s and reads 0.75 after half of it.
  weather->ChangeLightNow(0, 1, 10);
  EXPECT_NEAR(weather->skyColor.b, 0.5f, 1e-4f) << "from where the night blend stood";
  Run(0.5);
  EXPECT_NEAR(weather->skyColor.b, 0.75f, 1e-4f);
  Run(3);  // past the end the night blend would have had
  EXPECT_EQ(weather->skyColor, kSky) << "the shorter, later change to day holds";
  EXPECT_EQ(weather->fromColorSettings(), weather->DayTimeColorSettings);
  // The light time of 10 s lies beyond both fades, so neither change touched the lights.
  EXPECT_FALSE(WeatherController::TurnOnLightState());
}

TEST_F(WeatherTest, NightLightsTakeTheStateAsTheyComeAndGoAndTheLastRequestWins) {
  std::vector<bool> calls;
  // Each switch that actually takes effect is recorded in order, which lets the tests count
  // switches as well as see the final state.
  auto mix = [&calls](engine::SceneObject* o) {
    auto* m = o->AddComponent<MixLightOnObject>();
    m->SetLightOnEvent([&calls](bool on) { calls.push_back(on); });
    return m;
  };
  engine::SceneObject* bulb = engine::SceneObject::Create("bulb");
  bulb->SetActive(false);
  engine::SceneObject* holder = engine::SceneObject::Create("holder");
  // The holder is inactive while the light is added, so registration waits until the callback and
  // the list are set.
  holder->SetActive(false);
  MixLightOnObject* m = mix(holder);
  // The empty reference checks that a missing object in the list is skipped.
  m->LightObjectList = {bulb, engine::Ref<engine::SceneObject>()};
  // No light is registered at this point, so the call only records the state that the holder picks
  // up on activation.
  WeatherController::TurnOnLight(true, false);
  holder->SetActive(true);  // enabled while on: on at once, without delay
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_TRUE(bulb->ActiveSelf());
  holder->SetActive(false);  // leaving while on: set on once more
  EXPECT_EQ(calls, (std::vector<bool>{true, true}));
  EXPECT_TRUE(WeatherController::LightOnObjects().empty());

  holder->SetActive(true);
  // Activating the holder again recorded one more switch, which is removed so that the next check
  // sees only the requests below.
  calls.clear();
  // With delays of at most 0.5 s, running for 1 s outlasts any switch still pending.
  WeatherController::DelaySetLightTime = 0.5f;
  m->LightOn(false, true);
  m->LightOn(true, false);  // a later request while the delayed "off" waits
  Run(1);
  EXPECT_EQ(calls, std::vector<bool>{true}) << "the pending switch was dropped";
  EXPECT_TRUE(bulb->ActiveSelf());
  m->LightOn(true, true);
  // This second delayed request replaces the waiting "on", so only its "off" is added to the
  // record.
  m->LightOn(false, true);
  Run(1);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(bulb->ActiveSelf());
  EXPECT_FALSE(m->hasPendingSwitch());
}

TEST_F(WeatherTest, SpriteLightsSwitchTheirRendererOrItsOwnMaterialAndIgnoreSwitchesWithoutOne) {
  engine::SceneObject* o = engine::SceneObject::Create("mask");
  auto* r = o->AddComponent<engine::SpriteRenderer>();
  auto shared = std::make_shared<engine::Material>("lamp", "Sprites/Default");
  r->SetSharedMaterial(shared);
  auto* mask = o->AddComponent<SpriteMaskLightOnObject>();
  // The component registered while the state was off, so 0 is expected before any explicit switch.
  EXPECT_FLOAT_EQ(r->GetMaterial()->GetFloat("_TurnLightOn"), 0);
  mask->SetLightOn(true);
  EXPECT_FLOAT_EQ(r->GetMaterial()->GetFloat("_TurnLightOn"), 1);
  EXPECT_FALSE(shared->HasProperty("_TurnLightOn")) << "the renderer's own instance, not the shared material";

  auto* bare = engine::SceneObject::Create("bare")->AddComponent<SpriteLightOnObject>();
  // Without a sprite renderer the call must simply return; the test passes here by not failing.
  bare->SetLightOn(true);  // nothing to switch
  auto* lamp = Lamp("lamp");
  lamp->SetLightOn(true);
  EXPECT_TRUE(Lit(lamp));
  lamp->SetLightOn(false);
  EXPECT_FALSE(Lit(lamp));
}

}  // namespace
