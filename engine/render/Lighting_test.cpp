/*
 * Checks that light data written by one route reads back unchanged by another. Lights are filled
 * from a JSON scene description and from a Lua script, then read through the C++ component;
 * ambient colours and lightmaps go through the static settings. The fixture registers the
 * component types and finishes loading a scene before a test creates objects.
 */
#include "engine/render/Lighting.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class LightingTest : public testing::EngineTest {
 protected:
  // gtest builds the fixture anew for each test, so this runs before each body. The types come
  // first because descriptions name components by their registered string.
  LightingTest() {
    RegisterLightingTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
};

TEST_F(LightingTest, LightsAndAmbientReadBackAndTheLastWriteHolds) {
  // Enum fields are given as their numbers: 1 is Directional and 2 is Soft. The mask 1024 is 1 <<
  // 10, layer 10 alone.
  auto d = prefab::SceneDescription::Parse(R"({"objects": [{"name": "Sun", "components": [{"type": "engine.Light",
      "fields": {"type": 1, "color": [1, 0.9, 0.8, 1], "intensity": 1.2, "shadows": 2, "cullingMask": 1024}}]}]})");
  Light* sun = prefab::Builder::Build(d).front()->GetComponent<Light>();
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->type, LightType::Directional);
  EXPECT_EQ(sun->shadows, LightShadows::Soft);
  EXPECT_EQ(sun->intensity, 1.2f);
  EXPECT_EQ(sun->cullingMask, 1024);
  EXPECT_EQ(sun->color, Color(1, 0.9f, 0.8f, 1));

  RenderSettings::SetAmbientLight(Color(0.1f, 0.1f, 0.3f, 1));  // night
  RenderSettings::SetAmbientLight(Color(0.5f, 0.5f, 0.5f, 1));  // a quality tier after it
  EXPECT_EQ(RenderSettings::AmbientLight(), Color(0.5f, 0.5f, 0.5f, 1));
  // Three different colours, so a setter that wrote its neighbour's field would fail one of the
  // reads below.
  RenderSettings::SetAmbientSkyColor(Color(0, 0, 1, 1));
  RenderSettings::SetAmbientEquatorColor(Color(0, 1, 0, 1));
  RenderSettings::SetAmbientGroundColor(Color(1, 0, 0, 1));
  EXPECT_EQ(RenderSettings::AmbientSkyColor(), Color(0, 0, 1, 1));
  EXPECT_EQ(RenderSettings::AmbientEquatorColor(), Color(0, 1, 0, 1));
  EXPECT_EQ(RenderSettings::AmbientGroundColor(), Color(1, 0, 0, 1));
}

TEST_F(LightingTest, LightmapsAreReplacedWholeAndProjectorsIgnoreLayers) {
  auto day = std::make_shared<Texture2D>("day", 4, 4);
  auto night = std::make_shared<Texture2D>("night", 4, 4);
  auto mask = std::make_shared<Texture2D>("mask", 4, 4, TextureFormat::Alpha8);
  LightmapSettings::SetLightmaps({{day, nullptr, mask}, {day, nullptr, nullptr}});
  EXPECT_EQ(LightmapSettings::Lightmaps().size(), 2u);
  // One entry after two: the size must drop to 1, which shows that the new list is neither
  // appended nor merged.
  LightmapSettings::SetLightmaps({{night, nullptr, nullptr}});
  // An assertion rather than an expectation, because the next line indexes element 0.
  ASSERT_EQ(LightmapSettings::Lightmaps().size(), 1u);
  EXPECT_EQ(LightmapSettings::Lightmaps()[0].lightmapColor, night);
  LightmapSettings::SetMode(LightmapsMode::CombinedDirectional);
  EXPECT_EQ(LightmapSettings::Mode(), LightmapsMode::CombinedDirectional);

  auto* p = SceneObject::Create("shadow")->AddComponent<Projector>();
  // Bits near both ends of the mask; bit 30 is the highest that an int holds without touching the
  // sign bit.
  p->ignoreLayers = (1 << 5) | (1 << 30);
  EXPECT_TRUE(p->IgnoresLayer(5));
  EXPECT_TRUE(p->IgnoresLayer(30));
  EXPECT_FALSE(p->IgnoresLayer(0));
  // Layer 32 is turned away by the range check before the shift, since shifting a 32-bit int by 32
  // is undefined.
  EXPECT_FALSE(p->IgnoresLayer(32));
}

TEST_F(LightingTest, ScriptsSetLightsAndMaterials) {
  lua::LuaEnv env;
  SceneObject::Create("Sun")->AddComponent<Light>();
  // The float is set by name and read by property id, so both must lead to the same property.
  // GetTextureScale returns two values, and the script passes on the second, 3, to show that x and
  // y are not swapped.
  auto r = env.DoString(R"(
    local sun = engine.SceneObject.Find("Sun"):GetComponent("engine.Light")
    sun.type = engine.LightType.Directional
    sun.intensity = 0.5
    sun:SetColor(1, 0.5, 0.25, 1)
    local m = engine.Material.New(engine.Shader.Find("Unlit/Color"))
    m:SetFloat("_TurnLightOn", 1)
    m:EnableKeyword("ADDLIGHT_ON")
    m:SetTextureScale("_MainTex", 2, 3)
    local sx, sy = m:GetTextureScale("_MainTex")
    return m.shaderName, m:GetFloat(engine.Shader.PropertyToID("_TurnLightOn")), m:IsKeywordEnabled("ADDLIGHT_ON"), sy
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], lua::LuaValue("Unlit/Color"));
  EXPECT_EQ(r[1], lua::LuaValue(1.0));
  EXPECT_EQ(r[2], lua::LuaValue(true));
  EXPECT_EQ(r[3], lua::LuaValue(3.0));
  Light* sun = SceneObject::Find("Sun")->GetComponent<Light>();
  EXPECT_EQ(sun->type, LightType::Directional);
  // 0.5, like the colour parts 1, 0.5 and 0.25, is exact in binary, so going from Lua's double to
  // float loses nothing.
  EXPECT_EQ(sun->intensity, 0.5f);
  EXPECT_EQ(sun->color, Color(1, 0.5f, 0.25f, 1));
}

}  // namespace
}  // namespace engine
