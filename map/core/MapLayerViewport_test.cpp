/*
 * Checks the view band, the integer grid rectangles and the map helpers that need a running
 * engine. The first two tests use plain values; the others share a fixture with a loaded scene, a
 * fixed screen size and a tilted camera, so that expected positions can be worked out by hand. The
 * move debugger test is a sequence in which each move starts where the last one ended, so the
 * order of its cases matters.
 */
#include "map/core/MapLayerViewport.h"

#include <gtest/gtest.h>

#include "engine/math/Mathf.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "map/camera/camera/MapCamera.h"
#include "engine/render/TextMesh.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Debug.h"
#include "map/core/GridViewer.h"
#include "map/core/Rect2D.h"
#include "map/core/RectangleMoveDebugger.h"
#include "map/core/Utils.h"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using KXW::Map::MapLayerViewport;
using KXW::Map::Rect2D;

TEST(MapLayerViewportTest, TheBandRecentresOnlyWhenTheViewLeavesIt) {
  // A fresh band for each case keeps the cases independent, and the wide size limits keep clamping
  // out of the results.
  auto make = [] { return MapLayerViewport(Rect(0, 0, 100, 100), {20, 20}, {0, 0}, {10000, 10000}); };
  MapLayerViewport start = make();
  EXPECT_EQ(start.outerViewport(), Rect(-20, -20, 140, 140));
  EXPECT_EQ(start.innerViewport(), Rect(20, 20, 60, 60));
  EXPECT_EQ(start.lastOuterViewport(), start.outerViewport());

  struct Case {
    Rect view;
    bool changed, passOutline;
    Rect outer, inner, lastOuter, lastInner;
  };
  // In the second case the view's right edge, 130, passes the outer edge at 120, so a 120 wide
  // outer rectangle is centred on (80, 50) and starts at (20, -10). The third view stays inside
  // but ends at 50, short of the inner edge at 80, so the band shrinks without passOutline. The
  // fourth equals the outer rectangle and still counts as inside.
  const Case cases[] = {
      {{10, 0, 100, 100}, false, false, {-20, -20, 140, 140}, {20, 20, 60, 60}, {-20, -20, 140, 140}, {20, 20, 60, 60}},
      {{30, 0, 100, 100}, true, true, {20, -10, 120, 120}, {40, 10, 80, 80}, {-20, -20, 140, 140}, {20, 20, 60, 60}},
      {{0, 0, 50, 50}, true, false, {-10, -10, 70, 70}, {10, 10, 30, 30}, {-20, -20, 140, 140}, {20, 20, 60, 60}},
      {{-20, -20, 140, 140}, false, false, {-20, -20, 140, 140}, {20, 20, 60, 60}, {-20, -20, 140, 140}, {20, 20, 60, 60}},
      {{NAN, 0, 10, 10}, true, true, {}, {}, {-20, -20, 140, 140}, {20, 20, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view.x << "," << c.view.y << " " << c.view.width);
    MapLayerViewport v = make();
    // Starts as the opposite of the expected value, so the check fails if Update leaves it
    // unwritten.
    bool pass = !c.passOutline;
    EXPECT_EQ(v.Update(c.view, pass), c.changed);
    EXPECT_EQ(pass, c.passOutline);
    if (std::isnan(c.view.x)) continue;  // outside: recentred on a point that is not one
    EXPECT_EQ(v.outerViewport(), c.outer);
    EXPECT_EQ(v.innerViewport(), c.inner);
    EXPECT_EQ(v.lastOuterViewport(), c.lastOuter);
    EXPECT_EQ(v.lastInnerViewport(), c.lastInner);
  }

  // The sizes asked for are 120 and 80; both are cut to 50, so the two rectangles coincide around
  // the view's centre (250, 50).
  MapLayerViewport capped(Rect(0, 0, 100, 100), {20, 20}, {0, 0}, {50, 50});
  bool pass = false;
  EXPECT_TRUE(capped.Update(Rect(200, 0, 100, 100), pass));
  EXPECT_EQ(capped.outerViewport(), Rect(225, 25, 50, 50));
  EXPECT_EQ(capped.innerViewport(), Rect(225, 25, 50, 50));
  EXPECT_EQ(capped.CalculateInnerViewportSize({-5, 70}), Vector2(0, 50));
}

TEST(MapLayerViewportTest, GridRectanglesHoldTheirBoundsAndSplitDifferences) {
  // Bounds are inclusive cells: 0 to 9 is 10 wide, and rectangles that share only cell 9 still
  // intersect.
  const Rect2D r(0, 0, 9, 9);
  EXPECT_EQ(r.width(), 10);
  EXPECT_EQ(r.height(), 10);
  EXPECT_TRUE(r.Contains(9, 9));
  EXPECT_FALSE(r.Contains(10, 9));
  EXPECT_TRUE(Rect2D::empty.IsEmpty());
  EXPECT_EQ(Rect2D::empty.width(), 0);
  EXPECT_EQ(Rect2D::empty.height(), 0);
  EXPECT_EQ(Rect2D(3, 1, 4, 2).center(), Vector3(3.5f, 0, 1.5f));
  EXPECT_EQ(Rect2D(5, 1, 2, 9).minX, 5);  // not reordered
  EXPECT_TRUE(r.Intersect(9, 9, 20, 20));
  EXPECT_FALSE(r.Intersect(10, 0, 20, 20));
  EXPECT_TRUE(Rect2D::Intersect(r, Rect2D(-5, 9, 0, 12)));
  EXPECT_FALSE(Rect2D::Intersect(r, Rect2D(-5, 10, 0, 12)));
  EXPECT_TRUE(r == Rect2D(0, 0, 9, 9));
  EXPECT_TRUE(r != Rect2D(0, 0, 9, 8));
  EXPECT_EQ(std::hash<Rect2D>()(r), std::hash<Rect2D>()(Rect2D(0, 0, 9, 9)));
  EXPECT_EQ(Rect2D(-1, 2, 3, 4).ToString(), "-1, 2, 3, 4");

  std::array<Rect2D, 4> d;
  // The rows match, so only columns differ: 0 to 2 belong to the first rectangle alone and 10 to
  // 12 to the second alone. The two middle strips come out with a minimum row of 10 above their
  // maximum of 9, which makes them empty.
  Rect2D::GetDifference(r, Rect2D(3, 0, 12, 9), d);
  EXPECT_EQ(d, (std::array<Rect2D, 4>{Rect2D(0, 0, 2, 9), Rect2D(3, 10, 9, 9), Rect2D(3, 10, 9, 9), Rect2D(10, 0, 12, 9)}));
  EXPECT_TRUE(d[1].IsEmpty());
  // Shifted on both axes, each rectangle has 100 cells and they share 7 * 8 = 56. The first two
  // strips hold the 30 + 14 cells only the first has, the last two the 14 + 30 only the second
  // has, so no corner is counted twice.
  Rect2D::GetDifference(r, Rect2D(3, 2, 12, 11), d);
  EXPECT_EQ(d, (std::array<Rect2D, 4>{Rect2D(0, 0, 2, 9), Rect2D(3, 0, 9, 1), Rect2D(3, 10, 9, 11), Rect2D(10, 2, 12, 11)}));
}

// Sets up a 1280 by 720 screen, whose centre is pixel (640, 360), and a camera 40 above the ground
// looking 45 degrees down. The scene has to be loaded before the camera object is created in it.
class MapScreenTest : public engine::testing::EngineTest {
 protected:
  MapScreenTest() {
    engine::Screen::SetResolution(1280, 720);
    engine::RegisterRenderTypes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    engine::SceneObject* o = engine::SceneObject::Create("MapCamera");
    o->GetTransform()->SetPosition({100, 40, 60});
    o->GetTransform()->SetEulerAngles({45, 0, 0});
    camera = o->AddComponent<MapCamera>();
  }
  MapCamera* camera = nullptr;
};

TEST_F(MapScreenTest, ScreenPointsMeetTheGroundAlongTheMapCamerasRay) {
  for (Vector3 s : {Vector3(640, 360, 0), Vector3(0, 0, 0), Vector3(1280, 700, 0), Vector3(300, 500, 0)}) {
    const engine::Ray ray = camera->MainCamera()->ScreenPointToRay(s);
    for (float plane : {0.0f, 5.0f}) {
      const Vector3 p = KXW::Map::Utils::FromScreenToWorldPosition(s, *camera, plane);
      EXPECT_NEAR(p.y, plane, 1e-3f);
      // On the ray: the offset from its origin lies along its direction.
      const Vector3 along = p - ray.origin;
      // The dot product of two unit vectors is 1 only when they point the same way; a point behind
      // the camera would give -1.
      EXPECT_NEAR(Vector3::Dot(along.Normalized(), ray.direction), 1, 1e-5f);
    }
  }
  const Vector3 centre = KXW::Map::Utils::FromScreenToWorldPosition({640, 360, 0}, *camera, 0);
  EXPECT_NEAR(centre.x, 100, 1e-3f);
  EXPECT_NEAR(centre.z, 100, 1e-3f);  // 40 ahead at 45 degrees down

  EXPECT_EQ(KXW::Map::Utils::FromViewportToWorldPosition({0.5f, 0.5f, 0}, *camera->MainCamera()), centre);
  const Vector2 size = KXW::Map::Utils::GetViewportSizeFromScreen(*camera);
  EXPECT_EQ(size.x, size.y);
  EXPECT_GT(size.x, 0);

  // Looking level: the centre ray runs parallel to the ground.
  camera->GetTransform()->SetEulerAngles({0, 0, 0});
  // A ray that never meets the plane yields the zero vector, which a caller can't tell from a real
  // hit at the origin.
  EXPECT_EQ(KXW::Map::Utils::FromScreenToWorldPosition({640, 360, 0}, *camera, 0), Vector3::Zero());
  EXPECT_EQ(KXW::Map::Utils::FromViewportToWorldPosition({0.5f, 0.5f, 0}, *camera->MainCamera()), Vector3::Zero());
}

TEST_F(MapScreenTest, DirectionsAndViewportWidthsFollowTheCamera) {
  engine::Camera* c = camera->MainCamera();
  const float fov = c->fieldOfView;
  // The helper works from the field of view and a pixel; the engine's own ray through that pixel
  // serves as the reference.
  const Vector3 dir = KXW::Map::Utils::GetDirectionVectorFromScreenPoint(*c, fov, {1000, 200});
  const engine::Ray ray = c->ScreenPointToRay({1000, 200, 0});
  EXPECT_NEAR(dir.x, ray.direction.x, 1e-4f);
  EXPECT_NEAR(dir.y, ray.direction.y, 1e-4f);
  EXPECT_NEAR(dir.z, ray.direction.z, 1e-4f);
  EXPECT_EQ(KXW::Map::Utils::CalculateViewportWidth(60), 1);  // no map
  // The expected value is the width of the near plane: twice the tangent of half the 60 degree
  // angle, times the near distance, times the aspect ratio.
  EXPECT_FLOAT_EQ(KXW::Map::Utils::CalculateViewportWidth(60, camera),
                  c->Aspect() * 2 * std::tan(30 * engine::Mathf::Deg2Rad) * c->nearClipPlane);
}

TEST_F(MapScreenTest, TheMoveDebuggerSplitsTheStripsAndDrawsThemInTheEditor) {
  using KXW::Map::RectangleMoveDebugger;
  // Puts the shared object at the origin, the starting point for the first move below.
  RectangleMoveDebugger::CreateTestCase({0, 0, 0});
  RectangleMoveDebugger* d = RectangleMoveDebugger::TestObject();
  ASSERT_TRUE(d);
  struct Case {
    Vector3 to;
    Rect hideX, hideZ, showX, showZ;
  };
  // Rectangles are in x and z. Moving the 10 by 10 square from (0, 0) to (3, 2) hides 3 columns
  // and 2 rows of the old place and shows as many at the new one; here the x and z strips overlap
  // in the corner. The second move starts from (3, 2) and the third from (1, 2), so reordering the
  // cases would change the expected strips.
  const Case cases[] = {
      {{3, 0, 2}, {0, 0, 3, 10}, {0, 0, 10, 2}, {10, 2, 3, 10}, {3, 10, 10, 2}},
      {{1, 0, 2}, {11, 2, 2, 10}, {}, {1, 2, 2, 10}, {}},
      {{1, 0, -2}, {}, {1, 8, 10, 4}, {}, {1, -2, 10, 4}},
  };
  for (const Case& c : cases) {
    RectangleMoveDebugger::CreateTestCase(c.to);  // the shared object moves
    EXPECT_EQ(d->mHideX, c.hideX);
    EXPECT_EQ(d->mHideZ, c.hideZ);
    EXPECT_EQ(d->mShowX, c.showX);
    EXPECT_EQ(d->mShowZ, c.showZ);
    EXPECT_EQ(d->mAnchor, c.to);
  }
  EXPECT_EQ(RectangleMoveDebugger::TestObject(), d);
  engine::Application::SetIsEditor(true);
  // Drawing happens during the frame step, after the editor flag is set. The last anchor is (1,
  // -2), so the blue square is centred on (6, 3), and the red strip from z 8 to 12 on z 10.
  player.Step(0.1);
  const auto& shapes = engine::Debug::Shapes();
  ASSERT_EQ(shapes.size(), 5u);
  EXPECT_EQ(shapes[0].color, engine::Color::Blue());
  EXPECT_EQ(shapes[0].center, Vector3(6, 0, 3));
  EXPECT_EQ(shapes[2].color, engine::Color::Red());
  EXPECT_EQ(shapes[2].center, Vector3(6, 0, 10));
  EXPECT_EQ(shapes[4].color, engine::Color::Green());
  // The draw colour is back at white after the debugger has drawn.
  EXPECT_EQ(engine::Debug::DrawColor(), engine::Color::White());
  engine::Object::DestroyImmediate(d->GetSceneObject());
}

TEST_F(MapScreenTest, TheGridViewerLaysACheckerboardOfLabelledRegions) {
  // The range asked for is columns -2 to 10 and rows 1 to 2; the columns are cut to the grid, the
  // rows already fit.
  KXW::Map::GridViewer grid("Regions", -2, 1, 10, 2, 30, 40, 10, 10, engine::Color::Red(), engine::Color::Blue(),
                            true, 0.5f);
  engine::SceneObject* root = grid.root();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "Regions");
  EXPECT_TRUE(grid.visible());
  // Columns 0 .. 3 (the ceiling of 30 / 10), rows 1 .. 2: eight squares, each with a label.
  EXPECT_EQ(root->GetTransform()->ChildCount(), 16u);
  engine::Transform* square = root->GetTransform()->Find("Region_3_2");
  ASSERT_TRUE(square);
  // Column 3 of width 10 has its centre at 35 and row 2 at 25; the height is the constructor's
  // last argument.
  EXPECT_EQ(square->Position(), Vector3(35, 0.5f, 25));
  EXPECT_EQ(square->LocalScale(), Vector3(10, 1, 10));
  auto* renderer = square->GetSceneObject()->GetComponent<engine::MeshRenderer>();
  EXPECT_EQ(renderer->SharedMaterial(), grid.material(1));  // 3 + 2 is odd
  EXPECT_EQ(renderer->SharedMaterial()->GetColor("_Color"), engine::Color::Blue());
  EXPECT_EQ(renderer->SharedMaterial()->ShaderName(), "Varnholt/ColorTransparent");
  EXPECT_EQ(root->GetTransform()->Find("Region_0_1")->GetSceneObject()->GetComponent<engine::MeshRenderer>()->SharedMaterial(),
            grid.material(1));
  EXPECT_FALSE(root->GetTransform()->Find("Region_0_0"));
  // The mesh is flat, so a y scale of 1 still gives no thickness.
  EXPECT_EQ(renderer->WorldBounds().Size(), Vector3(10, 0, 10));
  // Finds the label of the first square, column 0 and row 1, which hangs above that square's
  // centre (5, 15).
  engine::Transform* label = root->GetTransform()->Find("Text");
  ASSERT_TRUE(label);
  auto* text = label->GetSceneObject()->GetComponent<engine::TextMesh>();
  EXPECT_EQ(text->text, "0_1");
  EXPECT_EQ(text->fontSize, 16);
  EXPECT_EQ(text->anchor, engine::TextAnchor::MiddleCenter);
  EXPECT_EQ(label->Position(), Vector3(5, 20, 15));
  EXPECT_NEAR(label->EulerAngles().x, 45, 1e-3f);
  EXPECT_EQ(label->GetSceneObject()->GetComponent<engine::MeshRenderer>()->SharedMaterial(),
            engine::TextMesh::BuiltinFontMaterial());

  grid.SetVisible(false);
  EXPECT_FALSE(grid.visible());
  // The Ref reads as false once its object is destroyed, whereas the raw root pointer can't be
  // tested after that.
  engine::Ref<engine::SceneObject> held(root);
  grid.OnDestroy();
  player.Step(0.1);
  EXPECT_FALSE(held);
  EXPECT_FALSE(grid.visible());
  grid.SetVisible(true);  // no root: nothing
}

}  // namespace
