/*
 * Moves a camera over a loaded map and checks how its height turns into scale: for one object with
 * its limit events, for the updater that serves a whole layer, and for a model layer that has a
 * config. The fixture sets the field of view to the configs' reference, so expected factors reduce
 * to height divided by base height. Tests place the camera first and update afterwards, because
 * the scaling works from the height at that moment. The last test needs no scene and checks only
 * how settings text decodes.
 */
#include "map/layers/scale/KeepScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/objects/ModelLayer.h"

namespace {

using engine::Vector3;

// Builds a config directly, without the checks a decoded asset goes through. Base scale 1 and
// reference field of view 40 keep their defaults, so height 27 over base 18 gives 1.5.
std::shared_ptr<KeepScaleConfig> Config(float min, float max, float base = 18) {
  auto c = std::make_shared<KeepScaleConfig>();
  c->minimumCameraHeight = min;
  c->maximumCameraHeight = max;
  c->cameraHeightWhenScaleIsBaseScale = base;
  return c;
}

class KeepScaleTest : public engine::testing::EngineTest {
 protected:
  KeepScaleTest() : map(false) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    camObject = engine::SceneObject::Create("MapCamera");
    camera = camObject->AddComponent<MapCamera>();
    camera->SetFieldOfView(40);  // the configs' reference: the field-of-view ratio is 1
    KXW::Map::config::VarnholtData data{1000, 800, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
  }
  // The camera manager's heights and the current map are static, so values left here would carry
  // over into the next test.
  ~KeepScaleTest() override {
    MapCameraMgr::SetCameraHeightsForTests(0, 0);
    map.Unload();
    Map::currentMap = nullptr;
  }
  void Height(float y) { camObject->GetTransform()->SetPosition({0, y, 0}); }

  Map map;
  engine::SceneObject* camObject = nullptr;
  MapCamera* camera = nullptr;
};

TEST_F(KeepScaleTest, LimitEventsAndScales) {
  engine::SceneObject* o = engine::SceneObject::Create("deco");
  o->GetTransform()->SetLocalScale({2, 2, 2});
  auto* keep = o->AddComponent<KeepScale>();
  keep->config = Config(15, 18);
  std::vector<std::string> events;
  keep->PassLowerHeightLimitEvent.Add([&](float h, bool up) { events.push_back("lower " + std::to_string(int(h)) + (up ? " up" : " down")); });
  keep->PassUpperHeightLimitEvent.Add([&](float h, bool up) { events.push_back("upper " + std::to_string(int(h)) + (up ? " up" : " down")); });
  keep->SetInitViewportWidth(KXW::Map::Utils::CalculateViewportWidth(40, camera));

  Height(16);
  keep->SetInitScale();
  EXPECT_EQ(keep->assetInitScale(), 2);
  // The first call has already scaled the object for height 16, to about 2 * 16 / 18 = 1.78.
  // Recording again would take that as the initial scale instead of 2.
  keep->SetInitScale();
  EXPECT_EQ(keep->assetInitScale(), 2) << "recorded once";

  // Staying below the minimum: one event, then nothing.
  Height(12);
  EXPECT_TRUE(keep->UpdateScaleImpl());
  Height(11);
  EXPECT_FALSE(keep->UpdateScaleImpl());
  EXPECT_EQ(keep->lastCameraHeight(), 12);
  // One step from below to above: lower up, then upper up; scaled for the maximum.
  Height(30);
  EXPECT_TRUE(keep->UpdateScaleImpl());
  EXPECT_EQ(events, (std::vector<std::string>{"lower 12 down", "lower 30 up", "upper 30 up"}));
  const float ratio = KXW::Map::Utils::CalculateViewportWidth(camera->FieldOfView(), camera) /
                      KXW::Map::Utils::CalculateViewportWidth(40, camera);
  // Height 30 is held at the maximum 18, so the initial scale 2 over the base 18 is multiplied by
  // 18, not by 30.
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 2.0f / 18 * 18 * ratio, 1e-4f);

  // Both exactly at the minimum: not skipped, a lower event going down.
  keep->config = Config(15, 18);
  Height(15);
  keep->UpdateScaleImpl();
  // The update before this, coming down from 30, serves to bring the recorded height to 15. Its
  // events are dropped so that the next update shows a move that starts and ends on the limit.
  events.clear();
  keep->UpdateScaleImpl();
  EXPECT_EQ(events, std::vector<std::string>{"lower 15 down"});
  EXPECT_EQ(keep->GetCameraHeightRange(), engine::Vector2(15, 18));
  KeepScale bare;
  EXPECT_EQ(bare.GetCameraHeightRange(), engine::Vector2(0, 0));
  EXPECT_EQ(bare.GetMaxCameraHeightWhenCityIsInCenter(), 0);
}

TEST_F(KeepScaleTest, TheUpdaterTakesTheFirstBandTheMoveTouches) {
  KeepScaleUpdater updater({nullptr, Config(10, 40), Config(20, 60, 10)});
  EXPECT_EQ(updater.currentScaleFactor(), 0);
  Height(27);
  // Both bands hold 27. The first gives 27 / 18 = 1.5, while the second, with base 10, would give
  // 2.7, so the result tells which one was used.
  EXPECT_NEAR(updater.UpdateObjectScaleAtHeight(), 1.5f, 1e-4f) << "the first band, though the second holds it too";
  Height(90);
  // Both heights lie above 60, the higher of the two maxima, so the move between them touches
  // neither band.
  MapCameraMgr::SetCameraHeightsForTests(90, 80);
  EXPECT_EQ(updater.UpdateObjectScaleAtHeight(), 0) << "above every band";
  EXPECT_NEAR(updater.currentScaleFactor(), 1.5f, 1e-4f) << "the last factor stays";

  auto flat = Config(10, 40);
  flat->cameraFovWhenScaleIsOne = 0;  // no reference width to divide by
  KeepScaleUpdater blind({flat});
  Height(27);
  EXPECT_EQ(blind.UpdateObjectScaleAtHeight(), 0) << "keep the current scale";
  EXPECT_EQ(blind.currentScaleFactor(), 0);
}

TEST_F(KeepScaleTest, AModelLayerWithAConfigScalesWhatItShows) {
  class ScaledLayer : public ModelLayer {
   public:
    std::shared_ptr<KeepScaleConfig> GetScaleConfig() const override { return Config(10, 40); }
  };
  auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(KXW::Map::ModelTemplateLODInfo{{0}, {"box0"}});
  map.AddModelTemplate("box", engine::Rect(-1, -1, 2, 2), false, {}, {}, info, 77, false, false);
  std::vector<std::unique_ptr<KXW::Map::config::MapObjectData>> records;
  auto r = std::make_unique<KXW::Map::config::ModelData>();
  r->SetID(501);
  r->position = {100, 0, 100};
  r->modelTemplateID = 77;
  records.push_back(std::move(r));
  KXW::Map::config::ModelLayerData record(30, "scaled", {}, {}, nullptr, 1000, 800, std::move(records));
  auto layer = std::make_shared<ScaledLayer>();
  Height(27);
  layer->Load(&record);
  layer->UpdateViewport(engine::Rect(80, 80, 60, 40), 0.5f);
  IMapObjectData* o = layer->layerData()->GetObjectData(501);
  ASSERT_TRUE(o->IsObjActive());
  // The factor 27 / 18 = 1.5 is expected in z alone; x and y stay at 1, both in the data and on
  // the shown object.
  EXPECT_EQ(o->GetScale(), Vector3(1, 1, 1.5f));
  EXPECT_EQ(layer->GetObjectSceneObject(501)->GetTransform()->LocalScale(), Vector3(1, 1, 1.5f));
}

TEST(KeepScaleConfigTest, SettingsAssetsDecodeOrAreRefused) {
  auto decode = [](const std::string& text) {
    return engine::DataAssetKinds::Decode("asset", "keep", {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  auto c = std::dynamic_pointer_cast<KeepScaleConfig>(
      decode(R"({"type": "KeepScaleConfig", "fields": {"minimumCameraHeight": 12, "maxDeltaScale": 0.5}})"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->minimumCameraHeight, 12);
  EXPECT_EQ(c->maxDeltaScale, 0.5f);
  EXPECT_EQ(c->maximumCameraHeight, 18) << "the defaults stay";
  EXPECT_EQ(c->maximumCameraHeightWhenCityIsInCenter, 16.6f);
  // The first case leaves the band empty, since a minimum of 18 meets the default maximum of 18.
  // The next three carry a base height or field of view outside the accepted range, and the rest
  // have an unknown field, an unknown or absent type, or text that is not a settings object.
  for (const char* bad : {R"({"type": "KeepScaleConfig", "fields": {"minimumCameraHeight": 18}})",
                          R"({"type": "KeepScaleConfig", "fields": {"cameraHeightWhenScaleIsBaseScale": 0}})",
                          R"({"type": "KeepScaleConfig", "fields": {"cameraFovWhenScaleIsOne": 0}})",
                          R"({"type": "KeepScaleConfig", "fields": {"cameraFovWhenScaleIsOne": 180}})",
                          R"({"type": "KeepScaleConfig", "fields": {"speed": 1}})",
                          R"({"type": "Nothing", "fields": {}})", R"({"fields": {}})", "[1]", "not json"}) {
    EXPECT_ANY_THROW(decode(bad)) << bad;
  }
}

}  // namespace
