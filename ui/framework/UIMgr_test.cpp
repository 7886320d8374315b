/*
 * Checks how UIMgr sets up and keeps the UI root, loads screens, finds children, cuts text and
 * attaches listeners, from C++ and from Lua. A fixture writes small prefabs, packs them into one
 * bundle and starts the bundle system, so the tests can load by asset path. Tests that load
 * screens call Init first, because it settles the folder, root and camera that Load relies on.
 * Pointer input goes through the base fixture's event system, and failing calls are checked by
 * their return value or their log text.
 */
#include "ui/framework/UIMgr.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Font.h"
#include "ui/framework/FrameworkTesting.h"

namespace KXW {
namespace {

using engine::SceneObject;

// The canvas, system and sound members and helpers such as Write, Tap, Frame and DLogged come from
// the base fixture; this class adds the bundle content and one tree-building helper.
class UIMgrTest : public testing::FrameworkTest {
 protected:
  UIMgrTest() {
    // The descriptions below name their components by type string, so the types are registered
    // before a test loads one.
    engine::RegisterRenderTypes();
    // The stored name carries "(Clone)" while the tests expect UIRootName to read "uiroot".
    Write("UI/Root.prefab", R"j({"objects": [{"name": "uiroot(Clone)", "children": [
        {"name": "UICamera", "components": [{"type": "engine.Camera"}]}]}]})j");
    Write("UI/NoCamera.prefab", R"({"objects": [{"name": "bare"}]})");
    // The object's own name, MainPanel, differs from the name the tests pass to Load, so the
    // renaming can be seen. Btn sets a size but no position, which leaves it in the middle of the
    // canvas where the tests point.
    Write("UI/Main.prefab", R"({"objects": [{"name": "MainPanel", "components": [
        {"type": "engine.RectTransform"}, {"type": "engine.Canvas"}, {"type": "engine.GraphicRaycaster"}],
        "children": [{"name": "Btn", "components": [{"type": "engine.RectTransform", "fields": {"sizeDelta": [200, 80]}},
                                                     {"type": "engine.Image"}]}]}]})");
    // Has no Canvas, for the branch of Load that does not hang a screen under the root.
    Write("UI/Plain.prefab", R"({"objects": [{"name": "Plain"}]})");
    // The bundle lists the whole UI folder, so the prefabs have to be written before this line
    // packs them.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "ui.ab", "assets": ["UI"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  // Returns the new object and not the parent, so calls nest: Child("a", Child("x", root)) builds
  // root/x/a.
  static SceneObject* Child(const std::string& name, SceneObject* parent) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
};

TEST_F(UIMgrTest, InitMakesTheRootFromItsAssetOnceAndFindsTheCamera) {
  UIMgr::Init("Assets/UI/Root.prefab", "Assets/UI");
  // Init was given the folder without a final slash and adds one. The second Init below passes it
  // with the slash, and none is doubled.
  EXPECT_EQ(UIMgr::UIFolder(), "Assets/UI/");
  SceneObject* root = UIMgr::UIRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(UIMgr::UIRootName(), "uiroot");
  EXPECT_EQ(root->GetScene(), engine::SceneManager::KeepAliveScene());
  ASSERT_NE(UIMgr::UICamera(), nullptr);
  EXPECT_EQ(UIMgr::UICamera()->GetSceneObject()->Name(), "UICamera");
  root->GetTransform()->SetLocalPosition({5, 5, 5});
  UIMgr::Init("Assets/UI/NoSuch.prefab", "Assets/UI/");
  EXPECT_EQ(UIMgr::UIRoot(), root);  // kept; the asset is not loaded again
  EXPECT_EQ(UIMgr::UIFolder(), "Assets/UI/");
  EXPECT_NE(UIMgr::UICamera(), nullptr);
}

// Init looks for a live object named "uiroot" before it turns to the asset. The one found keeps
// its position and gets no camera from the prefab, so UICamera stays null and the message names an
// asset that was not used.
TEST_F(UIMgrTest, AnActiveRootInTheSceneIsTakenAsItIs) {
  SceneObject* existing = SceneObject::Create("uiroot");
  existing->GetTransform()->SetLocalPosition({1, 2, 3});
  UIMgr::Init("Assets/UI/Root.prefab", "UI");
  EXPECT_EQ(UIMgr::UIRoot(), existing);
  EXPECT_EQ(existing->GetTransform()->LocalPosition(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(UIMgr::UICamera(), nullptr);
  EXPECT_TRUE(DLogged("Assert Failed: UI根节点中没有找到 Camera 组件, res = Assets/UI/Root.prefab"));
}

// A failed load shows up in the log as the missing camera. Since no root is held afterwards, the
// next Init tries again with its own path, unlike an Init that already has a root.
TEST_F(UIMgrTest, ARootThatDoesNotLoadLeavesTheRootEmptyUntilALaterInit) {
  UIMgr::Init("Assets/UI/Missing.prefab", "UI");
  EXPECT_EQ(UIMgr::UIRoot(), nullptr);
  EXPECT_TRUE(DLogged("UI根节点中没有找到 Camera 组件, res = Assets/UI/Missing.prefab"));
  UIMgr::Init("Assets/UI/Root.prefab", "UI");
  EXPECT_NE(UIMgr::UIRoot(), nullptr);
}

TEST_F(UIMgrTest, LoadHangsCanvasScreensUnderTheRootInactive) {
  UIMgr::Init("Assets/UI/Root.prefab", "Assets/UI");
  // The first argument becomes the object's name, the second is the asset's name within the folder
  // given to Init.
  SceneObject* main = UIMgr::Load("main", "Main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Name(), "main");
  EXPECT_FALSE(main->ActiveSelf());
  EXPECT_EQ(main->GetTransform()->Parent(), UIMgr::UIRoot()->GetTransform());
  auto* canvas = main->GetComponent<engine::Canvas>();
  EXPECT_EQ(canvas->renderMode, engine::RenderMode::ScreenSpaceCamera);
  EXPECT_EQ(canvas->worldCamera.Get(), UIMgr::UICamera());
  EXPECT_EQ(canvas->planeDistance, 5);
  // The path starts below the UI root: "main/Btn", without "uiroot". GetControlFullPath, tested
  // further down, does include the topmost object.
  EXPECT_EQ(UIMgr::GetHierarchyPath(main->GetTransform()->Find("Btn")->GetSceneObject()), "main/Btn");

  SceneObject* plain = UIMgr::Load("plain", "Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->ActiveSelf());
  EXPECT_EQ(plain->GetTransform()->Parent(), nullptr);

  EXPECT_EQ(UIMgr::Load("x", "Nothing"), nullptr);
  EXPECT_TRUE(DLogged("UI元素加载失败: name = x, res = Nothing"));

  // A loaded screen is hit through the UI camera once shown.
  main->SetActive(true);
  Frame();
  engine::PointerEventData d(system);
  // The centre of the 1280 by 720 canvas, inside the 200 by 80 Btn.
  d.position = {640, 360};
  std::vector<engine::RaycastResult> hits;
  system->RaycastAll(d, hits);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject->Name(), "Btn");
  EXPECT_EQ(hits.front().eventCamera(), UIMgr::UICamera());
}

TEST_F(UIMgrTest, ChildrenAreFoundByNameAndByPath) {
  // Builds root/x/a/y/b and root/d/e. Neither a nor b is a direct child of the object it is
  // searched from, so only a deep search finds them.
  SceneObject* root = Child("root", canvas);
  SceneObject* a = Child("a", Child("x", root));
  SceneObject* b = Child("b", Child("y", a));
  SceneObject* direct = Child("d", root);
  Child("e", direct);
  EXPECT_EQ(UIMgr::GetChild(root, "b"), b);
  const std::string source = "a";
  // The third argument narrows the search: a is found first, at any depth, and b is then looked
  // for below it. If that start is not found the result is null, with no fallback to a search from
  // root.
  EXPECT_EQ(UIMgr::GetChild(root, "b", &source), b);
  const std::string none = "zz";
  EXPECT_EQ(UIMgr::GetChild(root, "b", &none), nullptr);
  const std::string empty;  // an empty path names the root itself
  EXPECT_EQ(UIMgr::GetChild(root, "b", &empty), b);
  EXPECT_EQ(UIMgr::GetChild(nullptr, "b"), nullptr);
  EXPECT_TRUE(DLogged("参数错误: 根节点为空"));

  EXPECT_EQ(UIMgr::GetChildByPath(root, "d/e"), direct->GetTransform()->Find("e")->GetSceneObject());
  EXPECT_EQ(UIMgr::GetChildByPath(root, "a/b"), b);  // a is no direct child: each part is searched deep
  EXPECT_EQ(UIMgr::GetChildByPath(root, "a/nothing"), nullptr);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "GetChildByPath root Error path -> a/nothing"));
  EXPECT_EQ(UIMgr::GetChildByPath(nullptr, "a"), nullptr);
  EXPECT_TRUE(DLogged("Null root node"));

  EXPECT_EQ(UIMgr::GetControlFullPath(b), "Canvas/root/x/a/y/b");
  UIMgr::RemoveAllChilds(root);
  // The count of 2 is x and d, the direct children; what lies deeper goes with them.
  EXPECT_EQ(root->GetTransform()->ChildCount(), 2u);  // until the end of the frame
  Frame();
  EXPECT_EQ(root->GetTransform()->ChildCount(), 0u);
}

TEST_F(UIMgrTest, EllipsisCutsToTheVisibleUnitsAndNeverSplitsAPair) {
  SceneObject* o = MakeImage("label", canvas, 640, 360);
  auto* text = o->AddComponent<engine::Text>();
  text->font = engine::Font::GetBuiltin();
  text->fontSize = 20;
  // The glyphs must be requested before GetCharacterInfo is asked for them, as its result is
  // dereferenced at once.
  text->font->RequestCharactersInTexture("a😀", 20);
  const float a = static_cast<float>(text->font->GetCharacterInfo(U'a', 20)->advance);
  const float emoji = static_cast<float>(text->font->GetCharacterInfo(U'😀', 20)->advance);
  const float line = static_cast<float>(text->font->LineHeight(20));
  auto* rt = o->GetComponent<engine::RectTransform>();
  // Widths are built from measured advances, so the cases do not depend on the font's metrics; the
  // extra 0.5 absorbs rounding. Length counts in UTF-16 units, where the emoji takes two. In the
  // last case 8 letters and the emoji make 10 visible units; keeping 9 would leave half the pair,
  // so 8 letters and the mark remain.
  struct Case {
    float width;
    std::string value, expected;
  } cases[] = {
      {10 * a + 0.5f, "aaaaaaaaaaaa", "aaaaaaaaa…"},   // 10 of 12 visible: 9 and the mark
      {a + 0.5f, "aaaaaaaaaaaa", "aaaaaaaaaaaa"},      // 1 visible: unchanged
      {20 * a, "aaaaaaaaaaaa", "aaaaaaaaaaaa"},        // all visible: unchanged
      {8 * a + emoji + 0.5f, "aaaaaaaa😀aa", "aaaaaaaa…"},  // the cut would split the emoji
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " in " + std::to_string(c.width));
    // The height holds one line only, so text that wraps to a second line does not count as
    // visible.
    rt->sizeDelta = {c.width, line + 0.5f};
    UIMgr::SetTextWithEllipsis(text, c.value, "…");
    EXPECT_EQ(text->GetText(), c.expected);
  }
  // A null text must be accepted without a crash.
  UIMgr::SetTextWithEllipsis(nullptr, "x", "…");
}

TEST_F(UIMgrTest, RectsInTheCanvasAndListenersWithTheClickSound) {
  SceneObject* e = MakeImage("e", canvas, 300, 200);
  auto* rt = e->GetComponent<engine::RectTransform>();
  rt->sizeDelta = {100, 50};
  // The rect is measured from the canvas centre and starts at the lower left corner: (300, 200)
  // less (640, 360) is (-340, -160), less half the size (50, 25) gives (-390, -185).
  EXPECT_EQ(UIMgr::GetUIRectInCanvas(canvas, rt), engine::Rect(-390, -185, 100, 50));
  // An object without a Canvas gives an empty rect, just as null does.
  EXPECT_EQ(UIMgr::GetUIRectInCanvas(e, rt), engine::Rect());
  EXPECT_EQ(UIMgr::GetUIRectInCanvas(nullptr, rt), engine::Rect());

  int clicks = 0;
  UIEventHandler h{[&](SceneObject*, engine::PointerEventData&) { ++clicks; }, {}};
  UIMgr::AddListener(e, "onClick", h);
  auto* l = e->GetComponent<EventTriggerListener>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->soundKey, "Play_sfx_ui_common_button");
  Tap(300, 200);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sound.played, std::vector<std::string>{"Play_sfx_ui_common_button/1"});
  // The sound key belongs to the listener and not to one event: adding onDown with false also
  // silences the onClick added before.
  UIMgr::AddListener(e, "onDown", h, false);
  EXPECT_EQ(l->soundKey, "");
  sound.played.clear();
  Tap(300, 200);
  EXPECT_TRUE(sound.played.empty());
  // Passing true fills in the default key only where the key is empty, which the next step checks
  // with a key set by hand.
  UIMgr::AddListener(e, "onUp", h, true);
  EXPECT_EQ(l->soundKey, "Play_sfx_ui_common_button");
  l->soundKey = "Play_other";
  UIMgr::AddListener(e, "onUp", h, true);
  EXPECT_EQ(l->soundKey, "Play_other");  // a key of its own stays

  UIMgr::CloseListener(e, "onClick");
  EXPECT_EQ(l->onClick().Count(), 0);
  UIMgr::AddListener(nullptr, "onClick", h);
  EXPECT_TRUE(DLogged("UIMgr:AddListener() 错误, 控件为空"));
  UIMgr::CloseListener(canvas, "onClick");
  EXPECT_TRUE(DLogged("UIMgr:AddListeer() 错误， 控件 controlName = Canvas 没有EventTriggerListener组件"));
}

// Runs the same calls through the Lua bindings, where a handler is a plain Lua function and
// UIMgr's statics are read and written as fields.
TEST_F(UIMgrTest, ScriptsAddClickAndLongPressHandlers) {
  UIMgr::Init("Assets/UI/Root.prefab", "Assets/UI");
  engine::lua::LuaEnv env;
  env.DoString(R"(
    seen = {}
    local UIMgr = KXW.UIMgr
    local panel = UIMgr.Load("main", "Main")
    panel:SetActive(true)
    local btn = UIMgr.GetChildByPath(panel, "Btn")
    UIMgr.AddListener(btn, "onClick", function(o, data)
      local x, y = data:GetPosition()
      seen[#seen + 1] = "click " .. o.Name .. " " .. x .. "," .. y
    end)
    UIMgr.AddListener(btn, "onLongPress", function(o, data) seen[#seen + 1] = "long" end, false)
    UIMgr.ClickErrorRangeSqr = 400
    root = UIMgr.UIRootName
    cam = UIMgr.UICamera ~= nil
  )");
  Frame();
  // The button is held for two frames, so the long press is reported before the release adds the
  // click. That is why "long" comes first in the result.
  MouseDown(640, 360);
  Frames(2);
  MouseUp(640, 360);
  // seen, root and cam are Lua globals, so they outlive the first DoString and can be read by this
  // one.
  auto r = env.DoString("return table.concat(seen, ';'), root, cam");
  // The coordinates reach Lua as floats, hence "640.0" and not "640".
  EXPECT_EQ(r[0].AsString(), "long;click Btn 640.0,360.0");
  EXPECT_EQ(r[1].AsString(), "uiroot");
  EXPECT_EQ(r[2], engine::lua::LuaValue(true));
  EXPECT_EQ(UIMgr::ClickErrorRangeSqr, 400);
  EXPECT_TRUE(sound.played.empty());  // the second call silenced the listener
}

}  // namespace
}  // namespace KXW
