#pragma once
// Test set-up of the map facade: the sample package's bundles (map root, map,
// camera tables) on a 1280 x 720 screen, with the facade, the camera manager,
// the gestures and the touch source reset afterwards. Include it from tests only.
#include <string>
#include <string_view>
#include <vector>

#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/DCapture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"

namespace KXW::Map::testing {

class MapFacadeTest : public AB::testing::BundleTest {
 public:
  static constexpr const char* kSampleMap = "Assets/Res/Map/MapData/mapData.bytes";

 protected:
  MapFacadeTest() {
    engine::Screen::SetResolution(1280, 720);
    engine::RegisterRenderTypes();
    RegisterMapCameraComponents();
    engine::Application::SetPackagePath(KXW_SAMPLE_DIR);
    Run(AB::Bundles::Initialize(false, false));
  }
  ~MapFacadeTest() override {
    MapMgr::ResetForTests();
    ::Map::currentMap = nullptr;
    ResourceMgr::ResetForTests();
  }

  // Whether a record through D holds the text.
  bool DLogged(std::string_view text) {
    for (auto& m : dcapture.TakeMessages()) dmessages.push_back(std::move(m));
    for (const auto& m : dmessages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  KXW::testing::DCapture dcapture;
  std::vector<std::string> dmessages;

  static void Load() {
    MapMgr::Init();
    ASSERT_TRUE(MapMgr::LoadMap(kSampleMap, 600, 600));
  }
};

}  // namespace KXW::Map::testing
