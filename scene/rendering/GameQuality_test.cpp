/*
 * Tests the tier manager end to end on faked device facts and screen sizes. Device replaces the
 * facts the default tier is worked out from, and OnScreen sets a screen and makes the manager
 * forget its tier, so a table row does not inherit the one before. The expectations are read back
 * from the engine's shader, screen, quality and preference state, from the log and from the event.
 * The last tests go through components and a Lua script instead of calling the manager directly.
 */
#include "scene/rendering/GameQuality.h"

#include <gtest/gtest.h>

#include "engine/platform/DeviceFacts.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/lua/LuaEnv.h"
#include "scene/rendering/RenderingExports.h"
#include "scene/rendering/RenderingTesting.h"

namespace KXW {
namespace {

class GameQualityTest : public RenderingTest {
 protected:
  // Replaces all the facts at once. The default processor name holds none of the families IsLowGPU
  // looks for, so a case is lowered only when it names a chip.
  static void Device(int cores, int mhz, const std::string& vendor, const std::string& gpu = "",
                     const std::string& cpu = "ARMv8") {
    engine::DeviceFacts f;
    f.processorCount = cores;
    f.processorFrequency = mhz;
    f.graphicsDeviceVendor = vendor;
    f.graphicsDeviceName = gpu;
    f.processorType = cpu;
    engine::Device::SetFacts(f);
  }
  // A fresh manager on a screen of this size.
  static void OnScreen(int w, int h) {
    // The size goes first, because ResetForTests copies the current screen into both the raw and
    // the rendered size.
    engine::Screen::SetResolution(w, h);
    GameQuality::ResetForTests();
  }
  // Counts whole-message matches, so "SetQuality:4" is not found inside a longer line.
  int Logged(const std::string& line) const {
    int n = 0;
    for (const auto& m : logged) n += m.message == line;
    return n;
  }
};

TEST_F(GameQualityTest, TheDeviceRulesPickTheDefaultTier) {
  struct Case {
    int cores, mhz;
    const char* vendor;
    const char* gpu;
    const char* cpu;
    int tier;
  };
  // Most clocks come in pairs on either side of a step, such as 2249 and 2250. A listed chip loses
  // two tiers: 8 cores at 2350 MHz from Qualcomm give 1 + 3 = 4, and "kirin 659" makes that 2.
  // GetDefaultQuality only computes, so the rows need no reset between them.
  for (const Case& c : std::vector<Case>{
           {4, 3000, "ARM", "Mali-G76", "ARMv8", 0},
           {4, 1800, "Qualcomm", "Adreno (TM) 618", "ARMv8", 4},
           {4, 2049, "Qualcomm", "Adreno (TM) 530", "ARMv8", 1},
           {4, 2050, "Qualcomm", "Adreno (TM) 530", "ARMv8", 2},
           {4, 2100, "Qualcomm", "Adreno (TM) 530", "qualcomm 8953", 0},  // the double step
           {4, 2100, "qualcomm", "Adreno (TM) 530", "ARMv8", 0},         // the vendor is exact
           {6, 3000, "Qualcomm", "Adreno (TM) 640", "ARMv8", 0},
           {7, 3000, "Qualcomm", "Adreno (TM) 640", "ARMv8", 0},
           {8, 2049, "Qualcomm", "", "ARMv8", 1},
           {8, 2050, "Qualcomm", "", "ARMv8", 2},
           {8, 2249, "Qualcomm", "", "ARMv8", 2},
           {8, 2250, "Qualcomm", "", "ARMv8", 3},
           {8, 2349, "Qualcomm", "", "ARMv8", 3},
           {8, 2350, "Qualcomm", "", "ARMv8", 4},
           {8, 2350, "Qualcomm", "", "kirin 659", 2},
           {8, 2249, "ARM", "", "ARMv8", 0},
           {8, 2250, "ARM", "", "ARMv8", 1},
           {8, 2300, "ARM", "", "ARMv8", 2},
           {8, 2349, "ARM", "", "ARMv8", 2},
           {8, 2350, "ARM", "", "ARMv8", 3},
           {8, 2449, "ARM", "", "ARMv8", 3},
           {8, 2450, "ARM", "", "ARMv8", 4},
           {8, 2450, "ARM", "", "mt6750", 2},
           {8, 2300, "ARM", "", "mt6750", 0},  // never below 0
       }) {
    SCOPED_TRACE(std::to_string(c.cores) + " cores, " + std::to_string(c.mhz) + " MHz, " + c.vendor + ", " + c.gpu +
                 ", " + c.cpu);
    Device(c.cores, c.mhz, c.vendor, c.gpu, c.cpu);
    EXPECT_EQ(GameQuality::GetDefaultQuality(), c.tier);
  }
}

TEST_F(GameQualityTest, TheLowGpuListIsSubstringsCaseSensitiveAndTheFirstFamilyDecides) {
  for (auto [cpu, low] : std::vector<std::pair<const char*, bool>>{
           {"kirin 659", true}, {"hisilicon kirin955", true}, {"kirin 970", false}, {"Kirin 659", false},
           {"mt6750", true},    {"mt6797", true},             {"mt6752", true},    {"mt6763", false},
           {"qualcomm 8953", true}, {"qualcomm msm8976", true}, {"Qualcomm 8953", false},
           {"kirin 970 mt6750", false},  // kirin decides
           {"ARMv8", false}}) {
    // Only the processor name matters here; the cores, clock and vendor are fillers.
    Device(8, 2000, "ARM", "", cpu);
    EXPECT_EQ(GameQuality::IsLowGPU(), low) << cpu;
  }
}

TEST_F(GameQualityTest, TiersCapTheRenderedResolution) {
  struct Case {
    int w, h, tier, wantW, wantH;
  };
  // On 889x500 at tier 0 the cap equals the screen, so two thirds apply: 500 x 0.667 = 333.5 gives
  // 334 lines, and 334 x 889 / 500 = 593.9 gives 594 columns. On 1920x1080 the cap of 500 already
  // lowers the height, so no further cut follows.
  for (const Case& c : std::vector<Case>{
           {1920, 1080, 0, 889, 500},
           {854, 480, 0, 572, 321},  // ceil of 320.16, the product in double
           {889, 500, 0, 594, 334},
           {1920, 1080, 2, 1280, 720},
           {2340, 1080, 2, 1560, 720},
           {2340, 1080, 0, 1084, 500},
           {1280, 720, 4, 1280, 720},
           {1280, 720, 5, 1280, 720},
           {1280, 720, 1, 1138, 640},
       }) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at tier " + std::to_string(c.tier));
    // Without the reset, a row with the tier of the row before would return early in SetQuality
    // and apply nothing.
    OnScreen(c.w, c.h);
    GameQuality::SetQuality(c.tier);
    EXPECT_EQ(GameQuality::ScreenHeight, c.wantH);
    EXPECT_EQ(GameQuality::ScreenWidth, c.wantW);
    EXPECT_EQ(engine::Screen::Width(), c.wantW);
    EXPECT_EQ(engine::Screen::Height(), c.wantH);
    EXPECT_EQ(GameQuality::RawScreenW, c.w);  // the device's own stays
  }
}

TEST_F(GameQualityTest, SmallScreensAtLowTiersHalveTheTextures) {
  for (auto [h, tier, limited] : std::vector<std::tuple<int, int, bool>>{
           {720, 2, true}, {720, 3, false}, {720, 0, true}, {1080, 0, false}, {1080, 2, false}, {640, 1, true}}) {
    // Starts each row from reset settings, so a limit of 1 seen below was set by this row.
    engine::QualitySettings::ResetForTests();
    OnScreen(h * 16 / 9, h);
    GameQuality::SetQuality(tier);
    EXPECT_EQ(engine::QualitySettings::MasterTextureLimit(), limited ? 1 : 0) << h << " high at tier " << tier;
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), tier);
    EXPECT_TRUE(engine::QualitySettings::Changes().back().applyExpensiveChanges);
  }
}

TEST_F(GameQualityTest, EachTierSetsTheShaderDetailAndTheQualityValue) {
  // Starts at 0, which still counts as a change because no tier has been chosen yet. The loop
  // leaves tier 5 in place, hence the 5 x 50 + 300 = 550 after the reset below.
  for (int tier = 0; tier < 6; ++tier) {
    GameQuality::SetQuality(tier);
    EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 300 + 50 * tier);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Quality"), static_cast<float>(tier));
  }
  GameQuality::SetReplacementShaderLOD(300);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 300);
  GameQuality::ResetReplacementShaderLOD();
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 550);
}

TEST_F(GameQualityTest, ResettingTheShaderDetailBeforeAnyTierChoosesNone) {
  // Eight Qualcomm cores above the last step give tier 4, so the reset after the first read
  // returns to 4 x 50 + 300 = 500.
  Device(8, 3000, "Qualcomm");
  int raised = 0;
  GameQuality::QualityChanged().Add([&] { ++raised; });
  GameQuality::ResetReplacementShaderLOD();
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 250);  // -1 x 50 + 300
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(engine::Preferences::HasKey("GameQuality"));
  EXPECT_EQ(Logged("SetQuality:4"), 0);
  EXPECT_EQ(GameQuality::Quality(), 4);  // chosen at the first read only
  GameQuality::SetReplacementShaderLOD(300);
  GameQuality::ResetReplacementShaderLOD();
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 500);
}

TEST_F(GameQualityTest, TheFirstReadChoosesStoresAndLogsAndAnEqualTierDoesNothing) {
  // Five to seven cores give tier 0 at any clock, which also shows that 0 is a real choice and
  // differs from the -1 of none.
  Device(6, 2400, "ARM");
  EXPECT_FALSE(engine::Preferences::HasKey("GameQuality"));
  int raised = 0;
  GameQuality::QualityChanged().Add([&] { ++raised; });
  EXPECT_EQ(GameQuality::Quality(), 0);
  EXPECT_EQ(engine::Preferences::GetInt("GameQuality", -1), 0);
  EXPECT_EQ(Logged("SetQuality:0"), 1);
  EXPECT_EQ(raised, 1);
  {
    engine::Preferences::ResetForTests();  // the stored file, read back
    engine::Preferences::Open(data.Path());
    EXPECT_EQ(engine::Preferences::GetInt("GameQuality", -1), 0);
  }
  // With the key gone, a store by the equal tier would show up as the key coming back. SetQuality
  // returns before storing, logging or raising.
  engine::Preferences::DeleteKey("GameQuality");
  GameQuality::SetQuality(0);
  EXPECT_FALSE(engine::Preferences::HasKey("GameQuality"));
  EXPECT_EQ(Logged("SetQuality:0"), 1);
  EXPECT_EQ(raised, 1);
  GameQuality::SetQuality(3);
  EXPECT_EQ(Logged("SetQuality:3"), 1);
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(engine::Preferences::GetInt("GameQuality", -1), 3);
}

TEST_F(GameQualityTest, AStoredTierWinsOverTheDeviceAndABadOneCountsAsNone) {
  Device(6, 2400, "ARM");
  engine::Preferences::SetInt("GameQuality", 4);
  EXPECT_EQ(GameQuality::Quality(), 4);
  for (int stored : {7, -3}) {
    // Forgets the tier but not the preference, so the next Quality() goes back to the stored
    // value.
    GameQuality::ResetForTests();
    engine::Preferences::SetInt("GameQuality", stored);
    EXPECT_EQ(GameQuality::Quality(), 0) << stored;
    // The fallback replaces the bad value, since ChangeQuality stores whatever tier it applied.
    EXPECT_EQ(engine::Preferences::GetInt("GameQuality", -1), 0);
  }
}

TEST_F(GameQualityTest, TiersOutsideTheSixAreRefused) {
  GameQuality::SetQuality(2);
  for (int bad : {6, -1, 100}) {
    GameQuality::SetQuality(bad);
    EXPECT_EQ(GameQuality::Quality(), 2);
  }
  // One warning for each refused value; the Quality() reads between them add none.
  EXPECT_EQ(CountLogged(engine::LogType::Warning), 3u);
  EXPECT_EQ(engine::Screen::Height(), 720);
}

// The smallest concrete node: it counts how often it is told of a tier.
struct Listener : QualityControlNode {
  int calls = 0;
  void OnQualityLevelChosen() override { ++calls; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Listener>(); }
};

TEST_F(GameQualityTest, NodesHearTheTierFromTheirStartUntilDestroyedAndSettingsApplyIt) {
  GameQuality::SetQuality(1);
  auto* node = engine::SceneObject::Create("node")->AddComponent<Listener>();
  player.Step(0.1);
  // This one call comes from the node's own Start; SetQuality(1) was raised before the node
  // existed.
  EXPECT_EQ(node->calls, 1);
  GameQuality::SetQuality(2);
  GameQuality::SetQuality(2);
  // Only the first of the two equal calls raises the event, so the count goes from 1 to 2.
  EXPECT_EQ(node->calls, 2);
  engine::SceneObject::DestroyImmediate(node->GetSceneObject());
  // OnDestroy removed the node's key, which leaves the event without subscribers.
  EXPECT_EQ(GameQuality::QualityChanged().Count(), 0);

  auto* setting = engine::SceneObject::Create("setting")->AddComponent<QualitySetting>();
  EXPECT_EQ(setting->m_Quality, 2);  // the current tier, when it woke
  setting->SetQuality(5);
  EXPECT_EQ(GameQuality::Quality(), 5);
  EXPECT_EQ(setting->m_RenderQuality, GameQuality::RenderQuality::VeryHighQuality);
  GameQuality::SetQuality(1);
  setting->SetQuality(5);  // the same as its own: nothing
  EXPECT_EQ(GameQuality::Quality(), 1);
}

TEST_F(GameQualityTest, ScriptsReadAndSetTheTier) {
  RegisterRenderingTypes();
  Device(6, 2400, "ARM");
  engine::lua::LuaEnv env;
  // The first read picks 0 from the six cores, then the script sets 3, whose cap is 720 lines. The
  // setting wakes inside AddComponent and so already holds 3, while GetDefaultQuality still
  // answers 0 because it looks at the device and not at the current tier.
  auto r = env.DoString(R"(
    local q = KXW.GameQuality
    local first = q.Quality
    q.SetQuality(q.RenderQuality.MediumQuality)
    local setting = engine.SceneObject.New("setting"):AddComponent("KXW.QualitySetting")
    return first, q.GetDefaultQuality(), q.Quality, q.ScreenWidth, q.ScreenHeight, setting.m_Quality,
           q.RenderQuality.VeryHighQuality
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0], engine::lua::LuaValue(0.0));
  EXPECT_EQ(r[1], engine::lua::LuaValue(0.0));
  EXPECT_EQ(r[2], engine::lua::LuaValue(3.0));
  EXPECT_EQ(r[3], engine::lua::LuaValue(1280.0));
  EXPECT_EQ(r[4], engine::lua::LuaValue(720.0));
  EXPECT_EQ(r[5], engine::lua::LuaValue(3.0));
  EXPECT_EQ(r[6], engine::lua::LuaValue(5.0));
}

}  // namespace
}  // namespace KXW
