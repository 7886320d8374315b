/*
 * Checks the meshes that the game's own UI graphics build and which graphics a pointer reaches
 * through Q1GraphicRaycaster. The canvas fixture does the shared work: Make places a graphic at a
 * screen point, Mesh gives the vertex positions it builds, and Hits lists the names found under a
 * point, front one first. Graphics made later lie in front of earlier ones, so the order of the
 * Make calls decides the expected lists. The last test drives several of the same widgets from a
 * Lua script.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/lua/LuaEnv.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Shader.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTesting.h"
#include "engine/ui/VertexHelper.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/widgets/UISkewImage.h"
#include "ui/widgets/WidgetExports.h"
#include "ui/widgets/controls/KXWImage.h"
#include "ui/widgets/game/Q1GraphicRaycaster.h"
#include "ui/widgets/game/RadarChart.h"

namespace {

using namespace engine;

using GameWidgetsTest = engine::testing::CanvasTest<Q1GraphicRaycaster>;

// The corners run left bottom, left top, right top, right bottom, and each offset is added to its
// own corner of the 100 by 100 quad.
TEST_F(GameWidgetsTest, SkewedImagesShiftEachCornerByItsOffset) {
  auto* skew = Make<UISkewImage>("Skew", 640, 360);
  auto* plain = Make<RawImage>("Plain", 640, 360);
  skew->uvRect = plain->uvRect = Rect(0.25f, 0, 0.5f, 1);
  EXPECT_EQ(Mesh(*skew), Mesh(*plain));  // all offsets zero: drawn as the raw image
  // Index 2 is the right top corner, so its u is the rectangle's start plus its width: 0.25 + 0.5
  // = 0.75.
  EXPECT_EQ(skew->MeshVertices()[2].uv0, Vector2(0.75f, 1));
  // The rebuild clears the dirty flags, so the check after the setter proves that the setter
  // raised them.
  skew->Rebuild();
  skew->SetOffsetLeftTop({10, 20, 0});
  EXPECT_TRUE(skew->IsVerticesDirty());
  const auto m = Mesh(*skew);
  EXPECT_EQ(m[0], Vector3(-50, -50, 0));
  // The corner starts at (-50, 50), and the offset (10, 20) moves it to (-40, 70).
  EXPECT_EQ(m[1], Vector3(-40, 70, 0));  // left top, index 1
  EXPECT_EQ(m[2], Vector3(50, 50, 0));
  skew->Rebuild();
  skew->SetOffsetLeftTop({10, 20, 0});  // the same value still asks for a rebuild
  EXPECT_TRUE(skew->IsVerticesDirty() && skew->IsLayoutDirty() && skew->IsMaterialDirty());
  // Index 3 and beyond, and negative ones, take the right-bottom offset.
  skew->SetOffsetRightButtom({1, 2, 3});
  EXPECT_EQ(skew->GetOffsetVector(0), skew->OffsetLeftButtom());
  EXPECT_EQ(skew->GetOffsetVector(2), skew->OffsetRightTop());
  EXPECT_EQ(skew->GetOffsetVector(5), Vector3(1, 2, 3));
  EXPECT_EQ(skew->GetOffsetVector(-1), Vector3(1, 2, 3));
}

// Blocking is judged by the separate block camera, not by the camera that draws the canvas. The 4
// by 4 collider at the origin lies under the pointer, so a mode that counts 2D colliders empties
// the whole hit list, front and back alike.
TEST_F(GameWidgetsTest, TheRaycasterBlocksByTheBlockCamerasColliders) {
  Camera* cam = UseCameraCanvas();
  Make("Back", 640, 360, 400);
  Make("Front", 640, 360);
  SceneObject* blockCam = SceneObject::Create("BlockCamera");
  auto* block = blockCam->AddComponent<Camera>();
  blockCam->GetTransform()->SetPosition({0, 0, -50});
  SceneObject* flat = SceneObject::Create("Flat");
  flat->GetTransform()->SetPosition({0, 0, 0});
  flat->AddComponent<BoxCollider2D>()->size = {4, 4};
  using B = GraphicRaycaster::BlockingObjects;
  struct Case {
    const char* name;
    B mode;
    bool withBlockCamera;
    int cullingMask;
    std::vector<std::string> hits;
  };
  const std::vector<std::string> both{"Front", "Back"};
  // A mask of -1 has every layer bit set. The mask 1 << 8 leaves only layer 8, which the collider
  // isn't on, so it no longer blocks.
  const Case cases[] = {
      {"none", B::None, true, -1, both},
      {"2D under the pointer", B::TwoD, true, -1, {}},
      {"all", B::All, true, -1, {}},
      {"2D off the block camera's mask", B::TwoD, true, 1 << 8, both},
      {"3D blocks nothing", B::ThreeD, true, -1, both},
      {"no block camera", B::TwoD, false, -1, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raycaster->blockingObjects = c.mode;
    raycaster->block_camera = c.withBlockCamera ? Ref<Camera>(block) : Ref<Camera>();
    block->cullingMask = c.cullingMask;
    EXPECT_EQ(Hits(640, 360), c.hits);
  }
  raycaster->blockingObjects = B::None;
  // Results: deepest first, the camera's distance to each plane, index in the list.
  PointerEventData d(system);
  d.position = {640, 360};
  // Raycast appends to the list it is given. With one entry already there, the front graphic lands
  // at position 1 and its index says 1, not 0.
  std::vector<RaycastResult> results(1);  // one already there
  raycaster->Raycast(d, results);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].gameObject->Name(), "Front");
  EXPECT_EQ(results[1].index, 1);
  // Depth follows the drawing order: Back was made first and has 0, Front lies over it and has 1.
  EXPECT_EQ(results[1].depth, 1);
  EXPECT_EQ(results[2].depth, 0);
  EXPECT_NEAR(results[1].distance, 10, 1e-3);  // from the camera itself
  EXPECT_EQ(results[1].module.Get(), raycaster);
  (void)cam;
  // Off the viewport: nothing.
  EXPECT_TRUE(Hits(1300, 360).empty());
}

// UseCameraCanvas isn't called here, so the canvas stays an overlay. The blocking mode, the block
// camera and a large collider are all in place, yet Front is still hit, and at distance 0.
TEST_F(GameWidgetsTest, OverlaysNeverBlockAndReversedGraphicsAreSkipped) {
  Make("Front", 640, 360);
  auto* reversed = Make("Reversed", 640, 360);
  // Half a turn about the y axis makes the graphic face away from the viewer.
  reversed->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 180, 0));
  raycaster->blockingObjects = GraphicRaycaster::BlockingObjects::All;
  SceneObject* blockCam = SceneObject::Create("BlockCamera");
  raycaster->block_camera = Ref<Camera>(blockCam->AddComponent<Camera>());
  SceneObject* flat = SceneObject::Create("Flat");
  flat->GetTransform()->SetPosition({0, 0, 10});
  flat->AddComponent<BoxCollider2D>()->size = {1000, 1000};
  PointerEventData d(system);
  d.position = {640, 360};
  std::vector<RaycastResult> results;
  raycaster->Raycast(d, results);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].gameObject->Name(), "Front");
  EXPECT_EQ(results[0].distance, 0);
  raycaster->ignoreReversedGraphics = false;
  // Once reversed graphics count, the turned one comes first because it was made later.
  EXPECT_EQ(Hits(640, 360), (std::vector<std::string>{"Reversed", "Front"}));
}

TEST_F(GameWidgetsTest, TouchIgnoreAndIrregularButtonsFilterTouches) {
  Make("Back", 640, 360, 300);
  auto* overlay = Make("Overlay", 640, 360);
  auto* ignore = overlay->GetSceneObject()->AddComponent<TouchIgnore>();
  // TouchIgnore takes its graphic out of the hits while isEnable is true, so the touch goes to the
  // graphic behind.
  EXPECT_EQ(Hits(640, 360), std::vector<std::string>{"Back"});
  ignore->isEnable = false;
  EXPECT_EQ(Hits(640, 360), (std::vector<std::string>{"Overlay", "Back"}));
  // The overlay is switched off so that only Back and the new button can appear in the lists
  // below.
  overlay->GetSceneObject()->SetActive(false);

  auto tex = std::make_shared<Texture2D>("shape", 2, 1);
  // The alphas straddle the threshold of 0.2: 26 / 255 is about 0.102 and fails, while 51 / 255 is
  // exactly 0.2 and passes, since a value equal to the threshold counts as a hit.
  tex->SetPixel32(0, 0, {255, 255, 255, 26});  // alpha 0.1
  tex->SetPixel32(1, 0, {255, 255, 255, 51});  // alpha 0.2
  auto* button = Make("Button", 640, 360);
  button->sprite = Sprite::FromTexture(tex);
  button->GetSceneObject()->AddComponent<IrregularButton>();
  EXPECT_FLOAT_EQ(button->alphaHitTestMinimumThreshold, 0.2f);
  // The two texels stretch over the 100 wide button, from 590 to 690. So 620 falls on the fainter
  // left one and 660 on the right one.
  EXPECT_EQ(Hits(620, 360), std::vector<std::string>{"Back"});
  EXPECT_EQ(Hits(660, 360), (std::vector<std::string>{"Button", "Back"}));
  // Without an image it logs its failed set-up and does nothing.
  SceneObject::Create("Bare")->AddComponent<IrregularButton>();
  EXPECT_TRUE(WasLogged(LogType::Error, "IrregularButton"));
}

// One chart set-up and the number of quads it should draw. Every quad adds four vertices to the
// mesh.
struct RadarCase {
  const char* name;
  std::vector<float> values;
  void (*setup)(RadarChart&);
  size_t quads;
};

TEST_F(GameWidgetsTest, RadarChartsBuildTheirQuadsPerAxis) {
  auto* chart = Make<RadarChart>("Radar", 640, 360, 200);
  // Each part that is shown adds one quad per axis. Five axes with outline, value and split line
  // give 15, the background makes it 20, and a triangle with only its value slices gives 3.
  const RadarCase cases[] = {
      {"defaults, five axes: outline, value, split line each", {1, 1, 1, 1, 1}, [](RadarChart&) {}, 15},
      {"with the background", {1, 1, 1, 1, 1}, [](RadarChart& c) { c.showBackground = true; }, 20},
      {"a triangle, no lines", {0.5f, 0.5f, 0.5f}, [](RadarChart& c) { c.showOutline = c.showSplitLine = false; }, 3},
      {"no values", {}, [](RadarChart&) {}, 0},
  };
  for (const RadarCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own chart, so the flags set by one don't carry over to the next.
    auto* fresh = Make<RadarChart>("R", 640, 360, 200);
    fresh->values = c.values;
    c.setup(*fresh);
    EXPECT_EQ(Mesh(*fresh).size(), c.quads * 4);
  }
  // The filled value slice of axis 0 with angle offset 90: from straight up to the next axis, through the centre.
  chart->values = {1, 1, 1, 1, 1};
  chart->angleOffset = 90;
  chart->showOutline = chart->showSplitLine = false;
  const auto m = Mesh(*chart);
  // Five value slices of four vertices each.
  ASSERT_EQ(m.size(), 20u);
  EXPECT_NEAR(m[0].x, 0, 1e-4);
  EXPECT_NEAR(m[0].y, 100, 1e-4);
  EXPECT_EQ(m[1], Vector3(0, 0, 0));
  // Five axes are 72 degrees apart, so the next one lies at 90 + 72 = 162 degrees. The radius is
  // half of the size 200, which gives an x of about -95.1.
  EXPECT_NEAR(m[3].x, 100 * std::cos(162 * 0.017453292f), 1e-3);
  // A band from 80% to 100% when not filled to the centre.
  chart->isFill = false;
  EXPECT_NEAR(Mesh(*chart)[1].y, 80, 1e-4);

  // Lines: a horizontal edge's normal is vertical, a vertical edge's horizontal.
  const auto h = RadarChart::GetLine({0, 0}, {10, 0}, Color32{255, 0, 0, 255}, 2);
  EXPECT_EQ(h[0].position, Vector3(0, 1, 0));
  EXPECT_EQ(h[2].position, Vector3(10, -1, 0));
  const auto v = RadarChart::GetLine({0, 0}, {0, 10}, Color32{255, 0, 0, 255}, 2);
  EXPECT_EQ(v[0].position, Vector3(1, 0, 0));
  EXPECT_EQ(v[3].position, Vector3(-1, 0, 0));
  EXPECT_EQ(h[1].uv0, Vector2(0, 1));
  EXPECT_EQ(h[2].uv0, Vector2(1, 0));

  // SetValue clamps to the range 0 to 1, so 2 becomes 1 and -1 becomes 0. SetValueByIndex below
  // keeps 1.5 as given.
  chart->SetValue(2, -1, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(chart->values, (std::vector<float>{1, 0, 0.5f, 0.5f, 0.5f}));
  chart->SetValueByIndex(0, 1.5f);
  EXPECT_EQ(chart->values[0], 1.5f);
  // Index 5 is one past the last of five values. The call throws and doesn't grow the list.
  EXPECT_THROW(chart->SetValueByIndex(5, 1), ArgumentError);
  EXPECT_EQ(chart->values.size(), 5u);

  // An unknown fill type is logged by the canvas update, which keeps the last mesh.
  const auto before = Mesh(*chart);
  chart->fillType = static_cast<RadarChart::FillType>(7);
  // Assigning the field alone marks nothing, so the rebuild that meets the bad value has to be
  // asked for.
  chart->SetVerticesDirty();
  Graphic::PerformCanvasUpdate();
  EXPECT_TRUE(WasLogged(LogType::Exception, "fillType"));
  EXPECT_EQ(chart->MeshVertices().size(), before.size());
}

TEST_F(GameWidgetsTest, ScriptsGreyImagesBlockClicksSkewAndChart) {
  KXW::RegisterUiFrameworkTypes();
  KXW::UI::RegisterWidgetTypes();
  // The grey shader is created under its own name and woken by hand before the script turns Grey
  // on.
  auto shader = std::make_shared<Shader>(KXW::UI::KXWImage::kGreyShader);
  static_cast<DataAsset&>(*shader).Awake();
  lua::LuaEnv env;
  // OffsetLeftTop sets the corner when called with numbers and returns it when called with none.
  // The pcall turns the index error into false, so the script runs on to its return. SetValue's
  // first argument of 2 should arrive clamped to 1.
  auto r = env.DoString(R"(
    local o = engine.SceneObject.New("w")
    o:AddComponent("engine.RectTransform")
    local img = o:AddComponent("KXW.UI.KXWImage")
    img.Grey = true
    local layer = o:AddComponent("KXW.UI.KXWUIMaskLayer")
    layer.BlockClick = true
    local skew = engine.SceneObject.New("s"):AddComponent("UISkewImage")
    skew:OffsetLeftTop(10, 20, 0)
    local x, y = skew:OffsetLeftTop()
    local chart = engine.SceneObject.New("c"):AddComponent("RadarChart")
    chart:SetValue(2, 0.5, 0.5, 0.5, 0.5)
    local ok = pcall(function() chart:SetValueByIndex(9, 1) end)
    return img.Grey, img.raycastTarget, x, y, ok
  )");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], lua::LuaValue(true));
  EXPECT_EQ(r[1], lua::LuaValue(true));
  EXPECT_EQ(r[2].AsNumber(), 10);
  EXPECT_EQ(r[3].AsNumber(), 20);
  EXPECT_EQ(r[4], lua::LuaValue(false));  // outside the values: an error for the script
  EXPECT_EQ(SceneObject::Find("w")->GetComponent<KXW::UI::KXWImage>()->material(), KXW::UI::KXWImage::GreyMaterial);
  EXPECT_EQ(SceneObject::Find("c")->GetComponent<RadarChart>()->values[0], 1);
  // The grey material is static. Dropping it here keeps it from living on into other tests.
  KXW::UI::KXWImage::GreyMaterial.reset();
}

}  // namespace
