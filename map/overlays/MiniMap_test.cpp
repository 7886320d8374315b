// The mini-map on a real overlay canvas over the sample map: conversions
// through its handles, the camera outline, markers and their pulse, and
// taps and drags by scripted mouse input moving the camera.
#include "map/overlays/MiniMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Transform.h"
#include "map/overlays/MapUiTesting.h"
#include "map/overlays/MiniMapPicture.h"

namespace KXW::Map {
namespace {

using engine::Vector2;
using engine::Vector3;

// Each test calls MakeMiniMap, which fills `mini` and `line`; until then both are null.
class MiniMapTest : public testing::MapUiTest {
 protected:
  // A 180 x 180 picture centred at screen (640, 360), handles at (+-90, +-90), an
  // outline line and `templates` marker templates (inactive, 10 x 10).
  MiniMap* MakeMiniMap(int templates = 3) {
    engine::SceneObject* o = MakeUi("MiniMap", canvas, {180, 180});
    o->AddComponent<engine::Image>();
    mini = o->AddComponent<MiniMap>();
    // The order must match the handles' meaning: map origin, full width, far corner, full height.
    // Swapping two would mirror or twist the conversions.
    const Vector2 corners[] = {{-90, -90}, {90, -90}, {90, 90}, {-90, 90}};
    for (const Vector2& c : corners) mini->m_MapCorners.emplace_back(RectOf(MakeUi("Handle", o, {4, 4}, c)));
    line = engine::SceneObject::Create("Outline")->AddComponent<engine::LineRenderer>();
    mini->m_LineRender = line;
    engine::SceneObject* shelf = MakeUi("Templates", canvas, {10, 10});
    // Hides the templates through their parent; the markers get the mini-map as parent instead.
    shelf->SetActive(false);
    for (int i = 0; i < templates; ++i) {
      engine::SceneObject* t = MakeUi("Marker", shelf, {10, 10});
      // A marker lying on the picture must not catch the taps meant for the mini-map below it.
      t->AddComponent<engine::Image>()->raycastTarget = false;
      mini->m_MapElements.emplace_back(t);
    }
    return mini;
  }
  // The camera's look-at after a scripted mouse tap at the screen point.
  void Tap(Vector2 at) {
    // Press and release fall into separate frames so that the input handling sees both; callers
    // read the look-at afterwards.
    engine::Input::SetMousePosition(at);
    engine::Input::SetMouseButton(0, true);
    Frame();
    engine::Input::SetMouseButton(0, false);
    Frame();
  }
  static void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
  }

  MiniMap* mini = nullptr;
  engine::LineRenderer* line = nullptr;
};

TEST_F(MiniMapTest, ConvertsBetweenTheMapAndThePicture) {
  MakeMiniMap();
  // The conversions need only the stored corners, so no frame and no loaded map are required.
  mini->Init();
  // 180 picture units cover 1800 map units, so one picture unit is ten map units and the centres
  // coincide.
  ExpectNear(mini->ConvertMapToUiPosition({900, 0, 900}), {0, 0, 0});
  ExpectNear(mini->ConvertMapToUiPosition({0, 0, 1800}), {-90, 90, 0});
  ExpectNear(mini->ConvertMapToUiPosition({2000, 5, -50}), {90, -90, 0});  // clamped to the picture's edge
  // 45 lies (45 + 90) / 180 = 0.75 across the picture, and 0.75 * 1800 = 1350.
  const Vector2 back = mini->ConvertUiToMapPosition({45, 0});
  EXPECT_NEAR(back.x, 1350, 1e-3);
  EXPECT_NEAR(back.y, 900, 1e-3);
  // (180 + 90) / 180 = 1.5 of the height, and 1.5 * 1800 = 2700.
  const Vector2 off = mini->ConvertUiToMapPosition({0, 180});
  EXPECT_NEAR(off.y, 2700, 1e-3) << "points off the picture leave the map";
}

TEST_F(MiniMapTest, TapsAndDragsMoveTheCameraAtOnceAtTheSameZoom) {
  LoadMap();
  MakeMiniMap();
  Frame();
  const float zoom = MapMgr::GetZoom();
  // The picture's centre on the screen, hence the map's centre.
  Tap({640, 360});
  ExpectNear(MapMgr::GetLookAtPosition(), {900, 0, 900}, 0.05f);
  EXPECT_NEAR(MapMgr::GetZoom(), zoom, 1e-3);

  // Each drag event moves the camera again: the view follows the finger.
  engine::Input::SetMousePosition({640, 360});
  engine::Input::SetMouseButton(0, true);
  Frame();
  // 45 pixels left of the centre is a quarter of the picture, so x drops by 450 map units while
  // the button stays down.
  engine::Input::SetMousePosition({595, 360});
  Frame();
  ExpectNear(MapMgr::GetLookAtPosition(), {450, 0, 900}, 0.05f);
  // The same distance downwards lowers z by 450, since screen y and map z both grow upwards here.
  engine::Input::SetMousePosition({595, 315});
  Frame();
  ExpectNear(MapMgr::GetLookAtPosition(), {450, 0, 450}, 0.05f);
  engine::Input::SetMouseButton(0, false);
  Frame();
}

TEST_F(MiniMapTest, ADegeneratePictureMovesNothing) {
  LoadMap();
  MakeMiniMap();
  // Flattened before the first frame, so Init stores corners of equal height and the conversion
  // divides by zero.
  for (auto& h : mini->m_MapCorners) h->anchoredPosition = {h->anchoredPosition.x, 0};
  Frame();
  // Taken after the first frame, so only the tap can make a difference.
  const Vector3 before = MapMgr::GetLookAtPosition();
  Tap({640, 360});
  ExpectNear(MapMgr::GetLookAtPosition(), before);
}

TEST_F(MiniMapTest, TheOutlineShowsTheCameraViewAndIgnoresHeightOnlyMoves) {
  LoadMap();
  MapMgr::CreateDebugCamera();  // the camera-view component that keeps the view's ground corners
  MakeMiniMap();
  // One frame must be enough both to initialise the mini-map and to draw the first outline.
  Frame();
  ASSERT_EQ(line->PositionCount(), 4);
  EXPECT_TRUE(line->loop);
  EXPECT_EQ(line->startWidth, 2);
  EXPECT_EQ(line->endWidth, 2);
  const std::vector<Vector3> corners = MapMgr::GetCameraCorners();
  ASSERT_GE(corners.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The handles have moved by now, but the conversion still uses the corners stored by Init and
    // so gives the expected place.
    ExpectNear(mini->m_MapCorners[i]->LocalPosition(), mini->ConvertMapToUiPosition(corners[i]));
    ExpectNear(line->GetPosition(i), mini->m_MapCorners[i]->Position());
  }

  const std::vector<Vector3> shown = line->GetPositions();
  engine::Transform* camera = MapMgr::MapCameraOb()->GetTransform();
  // Only y changes, which the refresh check does not look at.
  camera->SetPosition(camera->Position() + Vector3(0, 15, 0));
  Frames(2);
  EXPECT_EQ(line->GetPositions(), shown) << "a height change alone does not refresh the outline";
  // A shift in x passes that check, so the points must differ from the earlier ones.
  camera->SetPosition(camera->Position() + Vector3(30, 0, 0));
  Frames(2);
  EXPECT_NE(line->GetPositions(), shown);
}

TEST_F(MiniMapTest, WithoutAMapCameraTheOutlineStaysAndTapsStillWork) {
  MakeMiniMap();
  // Initialises the mini-map while there is no map camera. The reference is looked up only once,
  // so loading the map afterwards does not start the outline.
  Frame();
  EXPECT_FALSE(mini->mMapCameraObj);
  LoadMap();
  Frame();
  mini->SetElement(1, 900, 900);
  EXPECT_EQ(mini->mElements.size(), 1u);
  // Taps go through the camera manager and do not need the missing reference; 45 pixels left of
  // centre is again x = 450.
  Tap({640 - 45, 360});
  ExpectNear(MapMgr::GetLookAtPosition(), {450, 0, 900}, 0.05f);
  EXPECT_EQ(mini->m_MapCorners[0]->anchoredPosition, Vector2(-90, -90)) << "the handles never moved";
  EXPECT_EQ(line->GetPosition(0), Vector3()) << "nor did the outline";
}

TEST_F(MiniMapTest, MarkersOfTheLastTypePulse) {
  MakeMiniMap(3);
  // Type 3 of three templates is the last one and pulses; type 1 does not.
  mini->SetElement(3, 1800, 0);
  mini->SetElement(1, 900, 900);
  ASSERT_EQ(mini->mElements.size(), 2u);
  EXPECT_EQ(mini->mBreathElements.size(), 1u);
  // Markers are kept in the order of the calls, so the pulsing one comes first.
  engine::SceneObject* pulsing = mini->mElements[0].Get();
  engine::SceneObject* steady = mini->mElements[1].Get();
  EXPECT_TRUE(pulsing->ActiveSelf());
  EXPECT_EQ(pulsing->GetTransform()->Parent(), mini->GetTransform());
  ExpectNear(pulsing->GetTransform()->LocalPosition(), {90, -90, 0});

  // Engine time 0 to 5 s: a triangle wave held at 0.2 from below.
  const float expected[] = {0.2f, 1, 0.2f, 1, 0.2f, 1};
  // Applies the pulse at time 0, where the wave's 0 is raised to 0.2; the loop then goes on in
  // whole seconds.
  Frame(0);
  for (int s = 0; s <= 5; ++s) {
    if (s > 0) Frame(1.0);
    EXPECT_NEAR(pulsing->GetTransform()->LocalScale().x, expected[s], 1e-4) << s << " s";
    EXPECT_EQ(pulsing->GetTransform()->LocalScale().z, 1);
  }
  // At 5.1 s the wave is 1.1 into its period and falling: 2 - 1.1 = 0.9.
  Frame(0.1);
  EXPECT_NEAR(pulsing->GetTransform()->LocalScale().y, 0.9f, 1e-4);
  // At 5.9 s it is 1.9 into the period, which gives 0.1 before the lower bound.
  Frame(0.8);
  EXPECT_NEAR(pulsing->GetTransform()->LocalScale().y, 0.2f, 1e-4) << "0.1 is held at 0.2";
  EXPECT_EQ(steady->GetTransform()->LocalScale(), Vector3::One());

  mini->ClearElement();
  // The lists are empty at once; the frame lets the destroyed markers leave the scene before the
  // search by name.
  Frame();
  EXPECT_TRUE(mini->mElements.empty());
  EXPECT_TRUE(mini->mBreathElements.empty());
  EXPECT_FALSE(engine::SceneObject::Find("Marker(Clone)"));
}

TEST_F(MiniMapTest, ATypeOutsideTheTemplatesAddsNothing) {
  MakeMiniMap(2);
  // Type 1 stays within the range but its slot is empty, a different case from types 0 and 3 just
  // outside it.
  mini->m_MapElements[0] = nullptr;
  mini->SetElement(0, 1, 1);
  mini->SetElement(3, 1, 1);
  EXPECT_TRUE(DLogged("MiniMap.SetElement: type 3 is not one of 1 to 2"));
  // Counted after the two rejected types, so any increase would come from the empty slot.
  const size_t warnings = dmessages.size();
  mini->SetElement(1, 1, 1);
  EXPECT_TRUE(mini->mElements.empty());
  EXPECT_FALSE(DLogged("type 1")) << "a missing template adds nothing and reports nothing";
  EXPECT_EQ(dmessages.size(), warnings);
}

TEST_F(MiniMapTest, TheMapPicturesCarryAnInset) {
  MakeMiniMap();
  mini->SetElement(1, 900, 900);
  Frame();
  // Starts black, so a pixel that was not drawn reads 0.
  std::vector<uint8_t> rgb(400 * 300 * 3, 0);
  ASSERT_TRUE(MiniMapPicture::Draw(rgb, 400, 300));
  // The inset is 75 pixels a side, 8 from the top-right corner: its centre holds the marker.
  auto pixel = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * 400 + x) * 3]; };
  // Only the red byte is compared. The default marker colour has 80 there, so 255 shows that the
  // image's own white was used.
  EXPECT_EQ(pixel(400 - 8 - 75 / 2, 8 + 75 / 2), 255) << "the white marker";
  // x = 317 is the inset's left edge, and row 30 lies between its top and bottom.
  EXPECT_EQ(pixel(400 - 8 - 75, 30), 235) << "the frame";
  EXPECT_EQ(pixel(10, 290), 0) << "the rest untouched";
}

}  // namespace
}  // namespace KXW::Map
