/*
 * Runs script expressions against the exported helper tables and checks the answers against values
 * worked out by hand, by FreeType or by the engine's own C++ calls. Engine objects are created in
 * C++ and published as script globals first, because the Lua snippets refer to them by name.
 * Single results and lists of results come back through the fixture, while side effects such as
 * layers, playing clips and the stored screen point are read straight from the C++ objects.
 */
#include "scene/helpers/SceneObjectUtil.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/anim/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/camera/MapCamera.h"
#include "scene/helpers/SceneScriptTesting.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Vector3;

// The fixed 1280 by 720 resolution puts the screen centre at (640, 360), and the expected canvas
// points below are written against that centre.
class SceneObjectUtilTest : public testing::SceneScriptTest {
 protected:
  SceneObjectUtilTest() { engine::Screen::SetResolution(1280, 720); }

  // An overlay canvas: its local points are screen pixels from the centre.
  engine::Canvas* OverlayCanvas() {
    // The RectTransform is in place before the Canvas, and the conversion test relies on it when
    // it casts this object's transform to one.
    SceneObject* o = SceneObject::Create("Canvas");
    o->AddComponent<engine::RectTransform>();
    return o->AddComponent<engine::Canvas>();
  }
  // A camera at the origin looking along +z.
  engine::Camera* MakeCamera(SceneObject* o = SceneObject::Create("Cam")) { return o->AddComponent<engine::Camera>(); }
};

TEST_F(SceneObjectUtilTest, BitOperationsOnSignedThirtyTwoBitValues) {
  // Shift counts wrap modulo 32 and results are signed 32-bit. A count of 33 acts as 1, so 1
  // becomes 2; 32 acts as 0, so 5 stays 5; -1 acts as 31, so 1 lands on the sign bit and gives
  // INT32_MIN. Right shifts copy the sign bit, hence -8 by 1 is -4 and -1 by 31 is still -1.
  struct Case {
    const char* call;
    int64_t expected;
  } cases[] = {
      {"Bit.RightShift(-8, 1)", -4},        {"Bit.LeftShift(1, 33)", 2},
      {"Bit.RightShift(5, 32)", 5},         {"Bit.LeftShift(1, -1)", INT32_MIN},
      {"Bit.LeftShift(-1, 31)", INT32_MIN}, {"Bit.RightShift(-1, 31)", -1},
      {"Bit.RightShift(INT_MIN, 31)", -1},  {"Bit.Or(5, 2)", 7},
      {"Bit.And(6, 3)", 2},                 {"Bit.Xor(6, 3)", 5},
      {"Bit.LeftShift(3, 30)", INT32_MIN + (1 << 30)},
  };
  // One row of the table names INT_MIN inside its Lua text, so the global has to exist before the
  // loop evaluates it.
  Run("INT_MIN = -2147483648");
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call).at(0).AsInteger(), c.expected) << c.call;
}

TEST_F(SceneObjectUtilTest, QuaternionUtilReturnsItsRefValuesAsResults) {
  auto q = Eval("QuaternionUtil.Euler(0, 90, 0, 0)");
  ASSERT_EQ(q.size(), 4u);
  // A 90 degree turn about y has half angle 45 degrees, so y is its sine and w its cosine, both
  // 0.7071068.
  const double expected[] = {0, 0.7071068, 0, 0.7071068};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i].AsNumber(), expected[i], 1e-6) << i;
  // The first four numbers are the quaternion (x, y, z, w) and the last three the vector. The
  // identity rotation must hand the vector back exactly, so no tolerance is used.
  auto same = Eval("QuaternionUtil.MultiplyV3(0, 0, 0, 1, 1, 2, 3)");
  ASSERT_EQ(same.size(), 3u);
  EXPECT_EQ(same[0].AsNumber(), 1);
  EXPECT_EQ(same[1].AsNumber(), 2);
  EXPECT_EQ(same[2].AsNumber(), 3);
  // A quarter turn about +y takes +x to -z.
  auto turned = Eval("QuaternionUtil.MultiplyV3(0, 0.7071068, 0, 0.7071068, 1, 0, 0)");
  EXPECT_NEAR(turned[0].AsNumber(), 0, 1e-6);
  EXPECT_NEAR(turned[2].AsNumber(), -1, 1e-6);
}

TEST_F(SceneObjectUtilTest, SetLayerFromNameReachesActiveDescendantsAndRefusesUnknownNames) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* shown = SceneObject::Create("shown");
  SceneObject* hidden = SceneObject::Create("hidden");
  SceneObject* underHidden = SceneObject::Create("underHidden");
  shown->GetTransform()->SetParent(root->GetTransform());
  hidden->GetTransform()->SetParent(root->GetTransform());
  underHidden->GetTransform()->SetParent(hidden->GetTransform());
  // Only hidden is switched off. underHidden keeps its own active flag and is inactive merely
  // through its parent, so the two together show that the walk goes by activity in the hierarchy.
  hidden->SetActive(false);
  Global("root", root);
  Run("SceneObjectUtil.SetLayerFromName(root, 'no such layer')");
  EXPECT_TRUE(WasLogged(engine::LogType::Error, SceneObjectUtil::kUnknownLayerError));
  // A refused name must leave the root untouched as well, so all four objects still have layer 0.
  for (SceneObject* o : {root, shown, hidden, underHidden}) EXPECT_EQ(o->Layer(), 0) << o->Name();

  Run("SceneObjectUtil.SetLayerFromName(root, 'player')");
  const int player = engine::Layers::NameToLayer("player");
  EXPECT_EQ(root->Layer(), player);
  EXPECT_EQ(shown->Layer(), player);
  EXPECT_EQ(hidden->Layer(), 0);
  EXPECT_EQ(underHidden->Layer(), 0);
}

// The calls cover both kinds of missing input: a nil argument, and a live object without the
// component the helper needs.
TEST_F(SceneObjectUtilTest, MissingInputsAreLuaErrorsAndChangeNothing) {
  SceneObject* plain = SceneObject::Create("plain");
  SceneObject* animated = SceneObject::Create("animated");
  auto* anim = animated->AddComponent<engine::Animation>();
  anim->AddClip("run");
  Global("plain", plain);
  Global("animated", animated);
  for (const char* call : {"SceneObjectUtil.AnimationPlay(plain, 'run')", "SceneObjectUtil.AnimationIsPlaying(nil, 'run')",
                           "SceneObjectUtil.AnimatorPlay(plain, 'idle')", "SceneObjectUtil.SetLayerFromName(nil, 'player')",
                           "SceneObjectUtil.WorldToUIPoint(nil, 1, 2)", "SceneObjectUtil.WorldToUIPoint3(nil, 0, 0, 1, nil)",
                           "UIUtils.CalculateLengthOfText(nil, 'x')"}) {
    // ErrorOf answers an empty text when the code ran through, so a non-empty one means that the
    // call raised.
    EXPECT_NE(ErrorOf(call), "") << call;
  }
  // The same helpers work on the object that does have the component and the clip, which shows
  // that the errors above came from the missing inputs.
  Run("SceneObjectUtil.AnimationPlay(animated, 'run')");
  EXPECT_TRUE(Bool("SceneObjectUtil.AnimationIsPlaying(animated, 'run')"));
  Run("SceneObjectUtil.AnimationStop(animated, 'run')");
  EXPECT_FALSE(anim->IsPlaying("run"));
}

TEST_F(SceneObjectUtilTest, TextLengthIsTheSumOfFreeTypeAdvancesWithoutKerning) {
  SceneObject* o = SceneObject::Create("Label");
  o->AddComponent<engine::RectTransform>();
  auto* text = o->AddComponent<engine::Text>();
  // The expected sum below is measured from the DejaVu Sans file at 24 pixels, so this font and
  // size must agree with it or the two totals drift apart.
  text->font = engine::Font::GetBuiltin();
  text->fontSize = 24;
  Global("label", text);
  EXPECT_EQ(Number("UIUtils.CalculateLengthOfText(label, '')"), 0);

  // "AV" is a kerned pair in DejaVu Sans; the helper must not apply it.
  const std::string sample = "AVAV Wo<b>x</b>";
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  // A width of 0 tells FreeType to use the height for both, giving 24 by 24 pixels.
  FT_Set_Pixel_Sizes(face, 0, 24);
  long expected = 0;
  // Each character counts by itself, including those of the <b> tags, so markup adds to the
  // length. The sample is plain ASCII, which lets a char be cast directly to a character code.
  for (char ch : sample) {
    ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_DEFAULT), 0);
    // Advances are in 1/64 pixel. Adding 32 before the shift rounds each glyph to the nearest
    // pixel before it is summed: 13.5 pixels is 864, and (864 + 32) >> 6 is 14.
    expected += (face->glyph->advance.x + 32) >> 6;
  }
  // The face belongs to the library, so it is released first; closing the library would destroy
  // it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  EXPECT_EQ(Number("UIUtils.CalculateLengthOfText(label, '" + sample + "')"), static_cast<double>(expected));
}

TEST_F(SceneObjectUtilTest, PointConversionsThroughCamerasAndTheMapCamera) {
  engine::Canvas* canvas = OverlayCanvas();
  engine::Camera* cam = MakeCamera();
  SceneObject* mapObject = SceneObject::Create("MapCamera");
  // This camera has the same placement and settings as cam, so the map camera can be expected to
  // give the same points.
  MakeCamera(mapObject);
  auto* mapCamera = mapObject->AddComponent<MapCamera>();
  Global("canvas", canvas);
  Global("cam", cam);
  Global("mapCam", mapCamera);
  Global("rect", dynamic_cast<engine::RectTransform*>(canvas->GetTransform()));

  // The canvas point is the screen point less the centre: 740 - 640 is 100 and 400 - 360 is 40.
  auto local = Eval("SceneObjectUtil.WorldToUIPoint(canvas, 740, 400)");
  EXPECT_NEAR(local.at(0).AsNumber(), 100, 1e-3);
  EXPECT_NEAR(local.at(1).AsNumber(), 40, 1e-3);
  auto viaRect = Eval("SceneObjectUtil.ScreenPointToLocalPoint(rect, 740, 400, nil)");
  EXPECT_NEAR(viaRect.at(0).AsNumber(), 100, 1e-3);

  const Vector3 world{1, 0.5f, 10};
  // Projecting with the engine directly gives a reference that does not pass through the helper.
  const Vector3 screen = cam->WorldToScreenPoint(world);
  auto ui = Eval("SceneObjectUtil.WorldToUIPoint2(canvas, 1, 0.5, 10, cam)");
  EXPECT_NEAR(ui.at(0).AsNumber(), screen.x - 640, 1e-3);
  EXPECT_NEAR(ui.at(1).AsNumber(), screen.y - 360, 1e-3);
  // WorldToUIPoint2 leaves the screen point it computed in this static member, which outlives the
  // call and is shared between calls, so it is read before the next conversion.
  EXPECT_EQ(SceneObjectUtil::m_tempPos, engine::Vector2(screen.x, screen.y));
  auto viaMap = Eval("SceneObjectUtil.WorldToUIPoint2(canvas, 1, 0.5, 10, mapCam)");
  EXPECT_NEAR(viaMap.at(0).AsNumber(), ui.at(0).AsNumber(), 1e-3);
  EXPECT_NEAR(viaMap.at(1).AsNumber(), ui.at(1).AsNumber(), 1e-3);

  // The third result is the depth along the camera's view: 10 for a point ten units ahead,
  // negative for one behind. The second call passes nil for the canvas and still gets its depth.
  auto front = Eval("SceneObjectUtil.WorldToUIPoint3(canvas, 0, 0, 10, cam)");
  EXPECT_NEAR(front.at(2).AsNumber(), 10, 1e-4);
  auto behind = Eval("SceneObjectUtil.WorldToUIPoint3(nil, 0, 0, -10, cam)");
  EXPECT_LT(behind.at(2).AsNumber(), 0);
  // Behind the camera WorldToUIPoint2 still answers a point.
  EXPECT_EQ(Eval("SceneObjectUtil.WorldToUIPoint2(canvas, 1, 0.5, -10, cam)").size(), 2u);
}

TEST_F(SceneObjectUtilTest, APointOffTheRectsPlaneConvertsToZero) {
  engine::Canvas* canvas = OverlayCanvas();
  engine::Camera* cam = MakeCamera();
  Global("canvas", canvas);
  Global("cam", cam);
  // A non-zero answer beforehand proves that the later zeros come from moving the canvas and not
  // from the chosen point.
  auto before = Eval("SceneObjectUtil.WorldToUIPoint2(canvas, 1, 0.5, 10, cam)");
  ASSERT_NE(before.at(0).AsNumber(), 0);
  // Behind where an overlay's screen rays start, the rects' planes are never met.
  canvas->GetTransform()->SetPosition({640, 360, -200});
  SceneObject* o = SceneObject::Create("Behind");
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->SetPosition({640, 360, -200});
  Global("behind", rt);
  // With the plane in reach, (700, 400) would lie 60 and 40 from the rect's position, so (0, 0)
  // can only be the answer for a missed plane.
  for (const char* call : {"SceneObjectUtil.WorldToUIPoint2(canvas, 1, 0.5, 10, cam)",
                           "SceneObjectUtil.ScreenPointToLocalPoint(behind, 700, 400, nil)",
                           "SceneObjectUtil.WorldToUIPointEx(canvas, 700, 400, behind)"}) {
    auto p = Eval(call);
    EXPECT_EQ(p.at(0).AsNumber(), 0) << call;
    EXPECT_EQ(p.at(1).AsNumber(), 0) << call;
  }
}

TEST_F(SceneObjectUtilTest, DeveloperHooksFindTheirFunctionsAfreshAndAreSilentWithout) {
  // ObjectHelper does not exist yet here, and two lines on the table exists but lacks the
  // function; neither call may raise or leave an entry.
  UtilsFunc::ToggleIsGod("early");
  Run("ObjectHelper = { log = {} }");
  UtilsFunc::DoToggleAILog("missing");
  Run(R"(
    function ObjectHelper.ToggleIsGod(n) table.insert(ObjectHelper.log, 'god:' .. n) end
    function ObjectHelper.PrintEntityState(n) table.insert(ObjectHelper.log, 'state:' .. n) end
  )");
  UtilsFunc::ToggleIsGod("hero");
  // Redefining the function between calls catches a hook that holds on to the first one: the next
  // entry must read god2.
  Run("function ObjectHelper.ToggleIsGod(n) table.insert(ObjectHelper.log, 'god2:' .. n) end");
  Run("UtilsFunc.ToggleIsGod('again'); UtilsFunc.DoLuaPrintEntityState('boss')");
  EXPECT_EQ(Text("table.concat(ObjectHelper.log, ',')"), "god:hero,god2:again,state:boss");
  // With the script environment gone the hook must still return quietly. The fixture's destructor
  // resets the host once more afterwards.
  LuaHost::ResetForTests();
  UtilsFunc::ToggleIsGod("no environment");
}

}  // namespace
}  // namespace KXW
