// The offline map scene over scripted keys: the curve zoom in and out with
// its camera table, the first-time camera's pose round trip and the obstacles.
#include "map/camera/facade/MapOffline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/actions/CameraSwitchTest.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/CameraView.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/lod/CityLODManager.h"
#include "map/camera/lod/ResourceBuildingLODTest.h"
#include "map/core/MapData.h"
#include "map/layers/obstacles/MapGlobalObstacleManager.h"

namespace KXW::Map {
namespace {

// Runs the component inside the stepped player, so each test goes through the real Update order
// and presses keys instead of calling the handlers.
class MapOfflineTest : public testing::MapFacadeTest {
 protected:
  MapOfflineTest() {
    offline = engine::SceneObject::Create("MapOffline")->AddComponent<MapOffline>();
    Frames(1);  // it starts: the map loads
  }
  ~MapOfflineTest() override {
    // These test helpers and managers keep static state, such as whether the next click removes
    // the city, which would otherwise carry over into the next test.
    CameraSwitchTest::ResetForTests();
    ResourceBuildingLODTest::ResetForTests();
    RisingCityLODTest::ResetForTests();
    CityLODManager::ResetForTests();
    ResourceBuildingLODManager::ResetForTests();
  }

  void Frames(int n) {
    // Steps of a thirtieth of a second, so 30 frames make one second.
    for (int i = 0; i < n; ++i) player.Step(1.0 / 30);
  }
  // Down for a frame, then up; a second to settle.
  void Press(char key) {
    const int code = engine::KeyCode::A + (key - 'a');
    engine::Input::SetKey(code, true);
    Frames(1);
    // Released after one step so that a later Press of the same key counts as a new key-down. The
    // frames that follow also give the queued report the Update that writes it.
    engine::Input::SetKey(code, false);
    Frames(30);
  }
  static engine::Transform* Camera() { return MapMgr::MapCamera()->GetTransform(); }

  MapOffline* offline = nullptr;
};

TEST_F(MapOfflineTest, LoadsTheFixedMapWithTheDebugCamera) {
  ASSERT_TRUE(MapMgr::IsLoaded());
  EXPECT_TRUE(MapMgr::MapCamera()->GetSceneObject()->GetComponent<CameraView>());
  Frames(5);
  EXPECT_GT(MapMgr::GetZoom(), 0) << "the frame runs";
}

TEST_F(MapOfflineTest, CurveZoomInOnTheFirstTimeTableAndOutBackToTheNormalOne) {
  Press('c');
  EXPECT_TRUE(MapCameraMgr::IsFTECameraSetting());
  EXPECT_FALSE(MapCameraMgr::enableUpdateClipPlane());
  EXPECT_FLOAT_EQ(MapMgr::MapCamera()->FarClipPlane(), 500);
  // Down to 4.36, held at the first-time table's minimum when that is higher.
  EXPECT_NEAR(MapMgr::GetMapCameraHeight(), std::max(4.36f, MapCameraMgr::GetCameraHeight("min")), 1e-3);
  // False now means that the next press zooms out.
  EXPECT_FALSE(offline->curveZoomIn());
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "MapOffline: key C: curve zoom in to height 4.36"));

  Press('c');
  EXPECT_NEAR(MapMgr::GetMapCameraHeight(), 20, 1e-3);
  // Only the zoom's finish callback resets the table, so this also proves that the callback ran
  // within the settling second.
  EXPECT_FALSE(MapCameraMgr::IsFTECameraSetting()) << "the zoom's end switches back";
  EXPECT_TRUE(MapCameraMgr::enableUpdateClipPlane());
  EXPECT_TRUE(offline->curveZoomIn());
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "MapOffline: zoom out finished, normal camera table"));
}

TEST_F(MapOfflineTest, TwoPressesOfBReturnTheCameraToItsExactPose) {
  Frames(5);
  // Read after a few frames, so that the pose to compare with comes from a running camera.
  const engine::Vector3 pos = Camera()->Position();
  const engine::Quaternion rot = Camera()->Rotation();
  Press('b');
  EXPECT_TRUE(MapCameraMgr::IsFTECameraSetting());
  EXPECT_NEAR(Camera()->Position().y, 12, 1e-4) << "the jump to 11.95 held at the first-time table's minimum";
  const engine::Vector3 euler = Camera()->EulerAngles();
  EXPECT_NEAR(euler.x, 30.917f, 1e-3);
  EXPECT_NEAR(euler.y, 34.535f, 1e-3);
  EXPECT_FLOAT_EQ(MapMgr::MapCamera()->FarClipPlane(), 500);
  Press('b');
  EXPECT_FALSE(MapCameraMgr::IsFTECameraSetting());
  EXPECT_TRUE(MapCameraMgr::enableUpdateClipPlane());
  // Compared exactly, not within a tolerance: the second press puts back the stored position and
  // rotation and computes nothing anew.
  EXPECT_EQ(Camera()->Position(), pos);
  EXPECT_EQ(Camera()->Rotation(), rot);
}

TEST_F(MapOfflineTest, GShowsAndHidesTheObstacles) {
  MapGlobalObstacleManager* obstacles = MapMgr::map()->data()->globalObstacleManager();
  ASSERT_TRUE(obstacles);
  Press('g');
  // The component's flag and the manager's state are checked separately, since the flag alone
  // would flip even if the call never reached the obstacles.
  EXPECT_TRUE(offline->showObstacles());
  EXPECT_TRUE(obstacles->IsGlobalObstaclesVisible());
  Press('g');
  EXPECT_FALSE(offline->showObstacles());
  EXPECT_FALSE(obstacles->IsGlobalObstaclesVisible());
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "MapOffline: key G: obstacles shown"));
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "MapOffline: key G: obstacles hidden"));
}

TEST_F(MapOfflineTest, TheRightButtonPlacesASpotAndTogglesTheTestCity) {
  engine::Input::SetMousePosition({640, 360});
  // Each round holds the button for one frame and frees it for one, which makes the second round a
  // new click. The free frame also writes the click's report, so both city lines are logged when
  // the loop ends.
  for (int i = 0; i < 2; ++i) {
    engine::Input::SetMouseButton(1, true);
    Frames(1);
    engine::Input::SetMouseButton(1, false);
    Frames(1);
  }
  // Both clicks hit the same point and still leave two spots: the resource test adds on each
  // click, while the city test alternates.
  EXPECT_EQ(ResourceBuildingLODManager::allCities().Count(), 2);
  EXPECT_EQ(CityLODManager::allCities().Count(), 0) << "created, then removed";
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "test city created"));
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "test city removed"));
}

}  // namespace
}  // namespace KXW::Map
