/*
 * Checks fonts, rect transforms, canvas groups and UI widgets by three routes: direct C++ calls, a
 * scene description parsed from JSON, and Lua scripts. The fixture registers the UI types and
 * loads a scene, and the tests that need objects create them there. Each script test runs one Lua
 * chunk that drives the components and returns a list of values, so the expectations below it
 * index the results in the order of the chunk's return statement.
 */
#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"

#include "engine/prefab/Prefab.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

class UiTest : public testing::EngineTest {
 protected:
  // The types are registered first, so that names such as "engine.Text" can be resolved by the
  // descriptions and scripts in the tests. The scene is loaded to its end here, so a test body can
  // create objects at once.
  UiTest() {
    RegisterUiTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
};

TEST_F(UiTest, GlyphsAnswerOnlyOnceRequestedAtTheirSizeAndStyle) {
  auto font = Font::GetBuiltin();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, Font::GetBuiltin("Arial.ttf"));
  EXPECT_EQ(Font::GetBuiltin("Comic.ttf"), nullptr);
  // Must come before the first request: a glyph lookup does not rasterise by itself, it answers
  // only for a character, size and style already requested.
  EXPECT_FALSE(font->GetCharacterInfo(U'W', 20));
  font->RequestCharactersInTexture("Wi 中", 20);
  auto w = font->GetCharacterInfo(U'W', 20);
  auto i = font->GetCharacterInfo(U'i', 20);
  ASSERT_TRUE(w && i);
  EXPECT_GT(w->advance, i->advance);  // proportional
  EXPECT_GT(i->advance, 0);
  // The request above was for size 20 in the normal style, so neither another size nor another
  // style of the same letter may answer.
  EXPECT_FALSE(font->GetCharacterInfo(U'W', 40));
  EXPECT_FALSE(font->GetCharacterInfo(U'W', 20, FontStyle::Bold));
  font->RequestCharactersInTexture("W", 40);
  // Advances scale with the font size, 20 to 40 here; the tolerance of 1 leaves room for rounding
  // at each size.
  EXPECT_NEAR(font->GetCharacterInfo(U'W', 40)->advance, 2 * w->advance, 1);
  font->RequestCharactersInTexture("W", 20, FontStyle::Bold);
  EXPECT_GE(font->GetCharacterInfo(U'W', 20, FontStyle::Bold)->advance, w->advance);
  // A request at size 0 is accepted without an error but yields no glyph.
  font->RequestCharactersInTexture("x", 0);
  EXPECT_FALSE(font->GetCharacterInfo(U'x', 0));

  auto mono = Font::FromFile(std::string(Font::kSystemFontFolder) + "DejaVuSansMono.ttf");
  EXPECT_EQ(mono->Name(), "DejaVuSansMono.ttf");
  mono->RequestCharactersInTexture("iW", 16, FontStyle::Italic);
  // In a monospaced font the narrow and the wide letter advance equally, unlike the proportional
  // pair above, and the italic style must keep that.
  EXPECT_EQ(mono->GetCharacterInfo(U'i', 16, FontStyle::Italic)->advance,
            mono->GetCharacterInfo(U'W', 16, FontStyle::Italic)->advance);
  EXPECT_THROW(Font::FromFile("/nonexistent/font.ttf"), FontError);
}

TEST_F(UiTest, RectTransformsReplaceThePlainTransformAndSpanTheirAnchors) {
  SceneObject* canvas = SceneObject::Create("Canvas");
  // Set on the plain transform, before the RectTransform takes its place, to show that the values
  // are carried over.
  canvas->GetTransform()->SetLocalScale({2, 2, 2});
  auto* root = canvas->AddComponent<RectTransform>();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(canvas->GetTransform(), root);
  EXPECT_EQ(root->LocalScale(), Vector3(2, 2, 2));  // the local values stay
  root->sizeDelta = {800, 600};
  SceneObject* panel = SceneObject::Create("Panel");
  // The parent is set while the panel still has its plain transform; the replacement must keep
  // that link, which the check of Parent() below proves.
  panel->GetTransform()->SetParent(root, false);
  auto* rt = panel->AddComponent<RectTransform>();
  EXPECT_EQ(rt->Parent(), root);
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0.5f};
  rt->sizeDelta = {-20, 10};
  rt->pivot = {0, 1};
  // The anchors span the full width and the lower half of the 800 x 600 root, 800 x 300. sizeDelta
  // adds to that span: 800 - 20 = 780 and 300 + 10 = 310. The rect is relative to the pivot, so
  // with the pivot at the top left it starts at x = 0 and y = -310.
  EXPECT_EQ(rt->GetRect(), Rect(0, -310, 780, 310));
  EXPECT_EQ(root->GetRect(), Rect(-400, -300, 800, 600));

  auto* text = panel->AddComponent<Text>();
  EXPECT_EQ(text->GetRectTransform(), rt);
  auto* plain = SceneObject::Create("plain")->AddComponent<Image>();
  // An object that never got a RectTransform can still hold a graphic, so callers of
  // GetRectTransform() must be ready for null.
  EXPECT_EQ(plain->GetRectTransform(), nullptr);
}

TEST_F(UiTest, CanvasGroupsMultiplyUpToOneThatIgnoresItsParents) {
  SceneObject* a = SceneObject::Create("a");
  SceneObject* b = SceneObject::Create("b");
  SceneObject* c = SceneObject::Create("c");
  b->GetTransform()->SetParent(a->GetTransform());
  c->GetTransform()->SetParent(b->GetTransform());
  a->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* gb = b->AddComponent<CanvasGroup>();
  gb->alpha = 0.5f;
  // c has no group of its own, so its alpha is the product of those above it: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), 0.25f);
  gb->ignoreParentGroups = true;
  // b's own alpha still counts, but the walk up stops there, so a's 0.5 no longer multiplies in.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), 0.5f);
  gb->SetEnabled(false);
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), 0.5f);
  // No object means no group, and 1 is the factor that changes nothing.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(nullptr), 1.0f);
}

TEST_F(UiTest, DescriptionsCarryTextsRectsAndGroups) {
  auto d = prefab::SceneDescription::Parse(R"({"objects": [{"name": "Label", "components": [
      {"type": "engine.RectTransform", "fields": {"sizeDelta": [300, 40], "anchoredPosition": [5, 6]}},
      {"type": "engine.CanvasGroup", "fields": {"alpha": 0.5}},
      {"type": "engine.Text", "fields": {"text": "战报", "fontSize": 22, "fontStyle": 1, "font": "Arial.ttf"}}]}]})");
  SceneObject* o = prefab::Builder::Build(d).front();
  // The description must replace the object's transform itself, not add a second one beside it,
  // hence the cast of GetTransform().
  auto* rt = dynamic_cast<RectTransform*>(o->GetTransform());
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->sizeDelta, Vector2(300, 40));
  EXPECT_EQ(o->GetComponent<CanvasGroup>()->alpha, 0.5f);
  auto* t = o->GetComponent<Text>();
  EXPECT_EQ(t->GetText(), "战报");
  EXPECT_EQ(t->fontSize, 22);
  // The description gives the style as a number, and 1 stands for bold; the font is given by name
  // and resolves to the shared built-in one.
  EXPECT_EQ(t->fontStyle, FontStyle::Bold);
  EXPECT_EQ(t->font, Font::GetBuiltin());
}

TEST_F(UiTest, ScriptsSetRectsTextsAndGroups) {
  lua::LuaEnv env;
  auto r = env.DoString(R"(
    local o = engine.SceneObject.New("label")
    local rt = o:AddComponent("engine.RectTransform")
    rt:SetSizeDelta(300, 40)
    local t = o:AddComponent("engine.Text")
    t.text = "hi"
    t.fontSize = 30
    t:SetColor(1, 0, 0, 1)
    local g = o:AddComponent("engine.CanvasGroup")
    g.alpha = 0.25
    local w, h = rt:GetSizeDelta()
    return w, h, o.Transform == rt, t.text, g.alpha
  )");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].AsNumber(), 300);
  EXPECT_EQ(r[1].AsNumber(), 40);
  // The script's o.Transform must be the very component AddComponent returned, as the plain
  // transform has been replaced.
  EXPECT_EQ(r[2], lua::LuaValue(true));
  EXPECT_EQ(r[3], lua::LuaValue("hi"));
  EXPECT_EQ(r[4].AsNumber(), 0.25);
  // Looks the object up from C++ to show that the script wrote to the real component and not to a
  // copy on the Lua side.
  auto* text = SceneObject::Find("label")->GetComponent<Text>();
  EXPECT_EQ(text->fontSize, 30);
  EXPECT_EQ(text->color, Color::Red());
}

TEST_F(UiTest, ScriptsDriveCanvasesButtonsTogglesAndSliders) {
  lua::LuaEnv env;
  auto r = env.DoString(R"(
    local o = engine.SceneObject.New("panel")
    o:AddComponent("engine.RectTransform")
    local canvas = o:AddComponent("engine.Canvas")
    canvas.sortingOrder = 4
    canvas.renderMode = 1
    local clicks = 0
    local button = o:AddComponent("engine.Button")
    button.onClick:Add(function() clicks = clicks + 1 end)
    button:Press()
    button.interactable = false
    button:Press()
    local toggled
    local toggle = engine.SceneObject.New("t"):AddComponent("engine.Toggle")
    toggle.onValueChanged:Add(function(on) toggled = on end)
    toggle.isOn = true
    local slider = engine.SceneObject.New("s"):AddComponent("engine.Slider")
    slider.maxValue = 10
    slider.wholeNumbers = true
    slider.value = 3.7
    local text = engine.SceneObject.New("l"):AddComponent("engine.Text")
    text.alignment = 4
    local ok = pcall(function() text.alignment = 9 end)
    return clicks, canvas.sortingOrder, canvas.renderMode, toggled, slider.value, text.alignment, ok
  )");
  ASSERT_EQ(r.size(), 7u);
  // Two presses but one click: the second came after interactable was turned off.
  EXPECT_EQ(r[0].AsNumber(), 1);
  EXPECT_EQ(r[1].AsNumber(), 4);
  EXPECT_EQ(r[2].AsNumber(), 1);
  EXPECT_EQ(r[3], lua::LuaValue(true));
  // wholeNumbers rounds 3.7 to the nearest whole number, 4.
  EXPECT_EQ(r[4].AsNumber(), 4);
  // The script reads the alignment after the failed assignment of 9, so this also shows that a
  // refused value leaves the old one in place.
  EXPECT_EQ(r[5].AsNumber(), 4);
  EXPECT_EQ(r[6], lua::LuaValue(false));
}

TEST_F(UiTest, ScriptsDriveImagesInputFieldsAndDropdowns) {
  lua::LuaEnv env;
  auto r = env.DoString(R"(
    local o = engine.SceneObject.New("img")
    o:AddComponent("engine.RectTransform")
    local img = o:AddComponent("engine.Image")
    img.type = 3
    img.fillAmount = 1.5
    local fill = img.fillAmount
    local ok = pcall(function() img.fillMethod = 9 end)
    local field = engine.SceneObject.New("field"):AddComponent("engine.InputField")
    field.characterLimit = 4
    field:SetValidator(function(_, _, c) if c == 49 then return 0 end return c end)
    local ends = {}
    field.onEndEdit:Add(function(s) ends[#ends + 1] = s end)
    field:ActivateInputField()
    field:Type("a1bcde")
    field:PressEnter()
    local dd = engine.SceneObject.New("dd"):AddComponent("engine.Dropdown")
    dd:AddOptions({ "x", "y" })
    local picked
    dd.onValueChanged:Add(function(v) picked = v end)
    dd.value = 5
    return fill, ok, field.text, ends[1], field.isFocused, picked, dd:GetOptionText(1), img.depth
  )");
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].AsNumber(), 1);      // clamped
  EXPECT_EQ(r[1], lua::LuaValue(false));  // no such fill method
  EXPECT_EQ(r[2], lua::LuaValue("abcd"));  // the validator refused "1"; the limit cut the rest
  // Enter ends the edit: the listener gets the text as filtered and cut, and the field loses its
  // focus.
  EXPECT_EQ(r[3], lua::LuaValue("abcd"));
  EXPECT_EQ(r[4], lua::LuaValue(false));
  EXPECT_EQ(r[5].AsNumber(), 1);  // clamped to the last option
  // Options count from 0, so index 1 is the second one, while the Lua table of ended edits counts
  // from 1.
  EXPECT_EQ(r[6], lua::LuaValue("y"));
  EXPECT_EQ(r[7].AsNumber(), -1);  // on no canvas, not drawn
}

}  // namespace
}  // namespace engine
