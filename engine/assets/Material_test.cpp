/*
 * Checks that values written by name or by id are the same, that placements and keywords start
 * from defaults and hold no repeats, and that a shader swap or a copy keeps the values. The steps
 * share one material, so later checks rely on what earlier ones set.
 */
#include "engine/assets/Material.h"

#include <gtest/gtest.h>

#include "engine/render/Shader.h"

namespace engine {
namespace {

TEST(MaterialTest, ValuesByNameOrIdScaleOffsetAndKeywords) {
  auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
  EXPECT_EQ(m->Name(), "Unlit/Color");
  EXPECT_EQ(m->GetShader(), Shader::Find("Unlit/Color"));
  m->SetInt("_Stencil", 3);
  EXPECT_EQ(m->GetInt("_Stencil"), 3);
  EXPECT_EQ(m->GetFloat("_Stencil"), 3.0f);  // ints are floats to shaders
  const int id = Shader::PropertyToID("_TurnLightOn");
  m->SetFloat(id, 1.0f);
  EXPECT_EQ(m->GetFloat("_TurnLightOn"), 1.0f);
  m->SetColor(Shader::PropertyToID("_Color"), Color(1, 0, 0, 1));
  EXPECT_EQ(m->GetColor("_Color"), Color(1, 0, 0, 1));

  EXPECT_EQ(m->MainTextureScale(), Vector2(1, 1));
  m->SetMainTextureScale({2, 3});
  m->SetTextureOffset("_MaskTex", {0.5f, 0});
  EXPECT_EQ(m->GetTextureScale("_MainTex"), Vector2(2, 3));
  EXPECT_EQ(m->GetTextureOffset("_MaskTex"), Vector2(0.5f, 0));
  // Only the scale of this texture was set, so its offset must still be the default.
  EXPECT_EQ(m->MainTextureOffset(), Vector2(0, 0));

  m->EnableKeyword("ADDLIGHT_ON");
  m->EnableKeyword("ADDLIGHT_ON");
  m->EnableKeyword("FOG_ON");
  m->DisableKeyword("FOG_ON");
  EXPECT_TRUE(m->IsKeywordEnabled("ADDLIGHT_ON"));
  // Enabled twice but listed once, and FOG_ON is gone without disturbing it.
  EXPECT_EQ(m->ShaderKeywords(), std::vector<std::string>{"ADDLIGHT_ON"});

  // A swap keeps the values; an unknown name keeps the name with no shader.
  m->SetShaderName("Unlit/Transparent_Clip");
  EXPECT_EQ(m->ShaderName(), "Unlit/Transparent_Clip");
  // GetShader retries the lookup by name, so null also shows that the name is still unknown.
  EXPECT_EQ(m->GetShader(), nullptr);
  EXPECT_EQ(m->GetInt("_Stencil"), 3);
  m->SetShader(Shader::Find("Unlit/Transparent"));
  EXPECT_EQ(m->ShaderName(), "Unlit/Transparent");

  auto copy = Material::CopyOf(*m);
  EXPECT_NE(copy->GetInstanceID(), m->GetInstanceID());
  // Written on the copy and read back from the original, to show that the two do not share values.
  copy->SetFloat("_TurnLightOn", 0.0f);
  EXPECT_EQ(m->GetFloat("_TurnLightOn"), 1.0f);
  EXPECT_EQ(copy->GetTextureScale("_MainTex"), Vector2(2, 3));
  EXPECT_TRUE(copy->IsKeywordEnabled("ADDLIGHT_ON"));
}

}  // namespace
}  // namespace engine
