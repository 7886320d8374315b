// The cloud layer and its clouds over the sample map root and map, through the facade.
#include "map/overlays/MapLayerCloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/overlays/AmbienceExports.h"

namespace {

using engine::Vector3;
using KXW::Map::MapLayerCloud;
using KXW::Map::MapMgr;

// Passes each frame's LateUpdate on to the facade, which updates the layer. Without a driver in
// the scene, stepping the player spawns nothing.
class Driver : public engine::Behaviour {
 public:
  void LateUpdate() override { MapMgr::LateUpdate(); }
};

class CloudTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  // The component types are registered before Load so that the loaded map root and prefabs can
  // carry them. The fixed seed makes the random draws repeatable.
  CloudTest() {
    RegisterMapAmbienceComponents();
    engine::Random::Shared().SetSeed(7);
    Load();
    layer = MapMgr::GetMapLayer<MapLayerCloud>("LayerCloud");
    conf = MapCloudConf::Instance();
  }
  // The configuration is reached through a static instance, so it is cleared here to keep one
  // test's changes out of the next.
  ~CloudTest() override { MapCloudConf::CleanInstance(); }

  engine::SceneObject* LayerRoot() { return MapMgr::MapRoot()->GetTransform()->Find("MapLayer")->GetSceneObject(); }
  // Left to each test to call, because some call the layer directly and must not have it spawn by
  // itself.
  void Drive() { engine::SceneObject::Create("driver")->AddComponent<Driver>(); }
  // A zoom the map stores (the facade refuses one within 0.0001 of the current zoom).
  static void Zoom(float z) { MapMgr::SetZoom(z); }

  // Null if the facade has no such layer, so the tests assert it before use.
  MapLayerCloud* layer = nullptr;
  MapCloudConf* conf = nullptr;
};

TEST_F(CloudTest, TheFacadesTableBuildsTheLayerOverTheSampleRootsNodeWithTheDefaults) {
  ASSERT_TRUE(layer) << "LayerCloud is a MapLayerCloud";
  EXPECT_STREQ(layer->className(), "MapLayerCloud");
  ASSERT_TRUE(layer->layerNode());
  EXPECT_EQ(layer->layerNode()->Name(), "LayerCloud");
  EXPECT_TRUE(layer->Load(nullptr));
  EXPECT_EQ(layer->GetCurrentLOD(), 0);
  // The failed assertion is only logged here, which is why the call above still returns 0.
  EXPECT_TRUE(DLogged("Assert Failed: TODO"));
  ASSERT_TRUE(conf) << "the sample map root carries MapCloudConf";
  EXPECT_TRUE(conf->CloudEnable);
  EXPECT_EQ(conf->CloudZoomRange, engine::Vector2(1, 4));
  EXPECT_EQ(conf->ShadowZoomRange, engine::Vector2(0, 1.5f));
  EXPECT_FLOAT_EQ(conf->ThroughFactor, 0.2f);
  EXPECT_EQ(conf->CreateTimeDelta, engine::Vector2(3, 8));
  EXPECT_FLOAT_EQ(conf->FadeIn, 2.5f);
  EXPECT_FLOAT_EQ(conf->FadeOut, 3);
}

TEST_F(CloudTest, TheZoomGatesTheLayerStrictlyAndTheSpawnTestInclusively) {
  ASSERT_TRUE(layer && conf);
  struct Row {
    float zoom;
    bool cloudEnable, enabled;
    size_t clouds, shadows;
  };
  // Zoom 4 lies inside the inclusive cloud range, yet the strict gate has already switched the
  // layer off, so nothing spawns. At 0.5 just the shadow range matches, at 1.2 both do and at 3
  // just the cloud range. The last two rows are off because CloudEnable is false and because 0 is
  // the excluded lower bound.
  for (const Row& r : {Row{4, true, false, 0, 0}, Row{0.5f, true, true, 0, 1}, Row{1.2f, true, true, 1, 1},
                       Row{3, true, true, 1, 0}, Row{1.2f, false, false, 0, 0}, Row{0, true, false, 0, 0}}) {
    conf->CloudEnable = r.cloudEnable;
    // The facade must hold the zoom as well, since Update reads it from there to choose what to
    // spawn.
    Zoom(r.zoom);
    // A new layer for each row starts with its timer at 0 and empty lists, so no row depends on
    // the one before.
    MapLayerCloud fresh("LayerCloud", LayerRoot());
    fresh.SetZoom(r.zoom);
    EXPECT_EQ(fresh.LayerEnable(), r.enabled) << r.zoom;
    EXPECT_FLOAT_EQ(conf->CurrentZoom, r.zoom);
    fresh.Update();  // the timer starts at 0: the first enabled frame spawns
    EXPECT_EQ(fresh.clouds().size(), r.clouds) << r.zoom;
    EXPECT_EQ(fresh.shadows().size(), r.shadows) << r.zoom;
    if (r.enabled) {
      // The spawn draws the next delay from (3, 8), so a value of at least 3 shows that the timer
      // was restarted.
      EXPECT_GE(fresh.createTimer(), 3.0f);
    }
    fresh.Unload();
  }
}

TEST_F(CloudTest, TheFirstEnabledFrameSpawnsACloudInTheAirAndAShadowInTheRenderArea) {
  ASSERT_TRUE(layer);
  Drive();
  Zoom(1.2f);
  // This frame creates the objects. Their own start and first update come in the following one.
  player.Step(1.0 / 30);
  ASSERT_EQ(layer->clouds().size(), 1u);
  player.Step(1.0 / 30);  // the clouds' start, then their first step
  ASSERT_EQ(layer->shadows().size(), 1u);
  MapCloud* cloud = layer->clouds()[0].Get();
  MapCloud* shadow = layer->shadows()[0].Get();
  ASSERT_TRUE(cloud && shadow);
  EXPECT_EQ(cloud->GetTransform()->Parent(), layer->layerNode()->GetTransform());
  ::MapCamera* camera = MapMgr::MapCamera();
  const Vector3 vp = camera->WorldToViewportPoint(cloud->GetTransform()->Position());
  const float near = camera->NearClipPlane();
  // The default depth range is 20 to 40 beyond the near plane. The small margin absorbs rounding
  // in the trip from viewport to world and back.
  EXPECT_GE(vp.z, near + 20 - 0.01f);
  EXPECT_LE(vp.z, near + 40 + 0.01f);
  const engine::Rect area = MapMgr::GetRenderArea();
  const Vector3 s = shadow->GetTransform()->LocalPosition();
  EXPECT_FLOAT_EQ(s.y, 1);
  // The render area is a flat rectangle, so its y range is compared with the world z.
  EXPECT_TRUE(s.x >= area.XMin() && s.x <= area.XMax() && s.z >= area.YMin() && s.z <= area.YMax());
  auto* sr = cloud->GetComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(sr && sr->sprite);
  EXPECT_EQ(sr->sortingOrder, MapCloud::kSortingOrder);
  EXPECT_TRUE(sr->sprite->Name() == "cloud_a_0" || sr->sprite->Name() == "cloud_a_1") << sr->sprite->Name();
  EXPECT_FLOAT_EQ(cloud->StartZoom(), 0) << "nothing sets it";
  EXPECT_NEAR(cloud->liveTime(), 1.0f / 30, 1e-5f) << "its start reset the live time after SetZoom at creation";
  EXPECT_GE(cloud->speed(), 0.5f);
  EXPECT_LE(cloud->speed(), 10.0f);
}

TEST_F(CloudTest, AGrowingZoomPullsEveryCloudTowardsTheScreenCentreAtItsDepth) {
  ASSERT_TRUE(layer);
  Zoom(2);
  ::MapCamera* camera = MapMgr::MapCamera();
  // Created directly and never stepped, so the clouds do not start or drift, and the zoom is the
  // one thing that moves them.
  for (int i = 0; i < 4; ++i) layer->CreateCloud(false);
  ASSERT_EQ(layer->clouds().size(), 4u);
  // One exactly at the centre stays where it is.
  layer->clouds()[3]->GetTransform()->SetPosition(camera->ViewportToWorldPoint({0.5f, 0.5f, 30}));
  std::vector<Vector3> before;
  for (const auto& c : layer->clouds()) before.push_back(camera->WorldToViewportPoint(c->GetTransform()->Position()));
  Zoom(2.5f);
  for (size_t i = 0; i < before.size(); ++i) {
    const Vector3 after = camera->WorldToViewportPoint(layer->clouds()[i]->GetTransform()->Position());
    const Vector3 centre(0.5f, 0.5f, before[i].z);
    EXPECT_NEAR(after.z, before[i].z, 1e-2f) << i;
    if (i == 3) {
      EXPECT_NEAR((after - centre).Magnitude(), 0, 1e-4f);
      continue;
    }
    // The zoom grows by 0.5 and the factor is 0.2, which gives a shift of 0.1. The next check
    // shows that the whole shift points at the centre.
    EXPECT_NEAR((after - before[i]).Magnitude(), 0.1f, 1e-3f) << i;
    EXPECT_NEAR((centre - after).Magnitude(), (centre - before[i]).Magnitude() - 0.1f, 1e-3f) << i;
  }
  Zoom(2);  // shrinking pushes them back out
  // The change of -0.5 gives a shift of -0.1 along the same line, which undoes the first one.
  const Vector3 back = camera->WorldToViewportPoint(layer->clouds()[0]->GetTransform()->Position());
  EXPECT_NEAR((back - before[0]).Magnitude(), 0, 1e-3f);
}

TEST_F(CloudTest, ACloudFadesInStaysFadesOutEndsAfterSevenAndAHalfSecondsAndGoesAtTheNextTick) {
  ASSERT_TRUE(layer && conf);
  // Equal ends remove the randomness: 2.5 + 2 gives the fade-out's start at 4.5, and 3 more its
  // end at 7.5. The spawn delay of 10 outlasts that life, so the ended cloud can be seen waiting.
  conf->DurationTimeRandom = {2, 2};
  conf->CreateTimeDelta = {10, 10};
  Drive();
  Zoom(3);
  const double dt = 0.25;
  player.Step(dt);  // the spawn tick
  player.Step(dt);  // the cloud's start and its first step
  ASSERT_EQ(layer->clouds().size(), 1u);
  engine::Ref<MapCloud> cloud = layer->clouds()[0];
  auto* sr = cloud->GetComponent<engine::SpriteRenderer>();
  // One step of 0.25 out of a fade-in of 2.5 seconds gives 0.1.
  EXPECT_FLOAT_EQ(sr->Alpha(), 0.1f);
  EXPECT_FLOAT_EQ(cloud->fd(), 4.5f);
  EXPECT_FLOAT_EQ(cloud->fdf(), 7.5f);
  const float x0 = cloud->GetTransform()->Position().x;
  for (int i = 1; i < 12; ++i) player.Step(dt);  // t = 3
  // The last fade-in step is at t = 2.25, which gives 2.25 / 2.5 = 0.9. At t = 2.5 the visible
  // phase has begun and the alpha is no longer written.
  EXPECT_FLOAT_EQ(sr->Alpha(), 0.9f) << "the visible phase keeps the last fade-in value";
  EXPECT_NEAR(cloud->GetTransform()->Position().x - x0, cloud->speed() * 2.75f, 1e-3f) << "drifting along +x";
  float last = sr->Alpha();
  for (int i = 12; i < 30; ++i) {  // t = 7.5: the fade-out's end, exactly: nothing yet
    player.Step(dt);
    // The fade-out starts at t = 4.5, which is i = 17, so from 18 on there is an earlier fading
    // value to compare with.
    if (i >= 18) {
      EXPECT_LE(sr->Alpha(), last);
    }
    last = sr->Alpha();
  }
  EXPECT_FALSE(cloud->IsEnded());
  // At t = 7.25 the remaining time equals the step of 0.25, so the fraction is 1 and the alpha has
  // reached 0 before the end.
  EXPECT_NEAR(sr->Alpha(), 0, 1e-6f);
  player.Step(dt);  // 7.75
  EXPECT_TRUE(cloud->IsEnded());
  EXPECT_FALSE(cloud->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(layer->clouds().size(), 1u) << "ended clouds wait for the next spawn tick";
  // The timer was set to 10 in frame 1, and 40 steps of 0.25 use it up in frame 41.
  for (int i = 32; i < 40; ++i) player.Step(dt);  // frame 40: the timer reaches 0 in the next frame
  EXPECT_EQ(layer->clouds()[0].Get(), cloud.Get());
  player.Step(dt);
  ASSERT_EQ(layer->clouds().size(), 1u);
  // The tick adds the new cloud before it removes the ended one, so the list is back to one entry
  // afterwards.
  EXPECT_NE(layer->clouds()[0].Get(), cloud.Get()) << "a new one, the old one removed";
  EXPECT_FALSE(cloud) << "its object was unloaded";
}

TEST_F(CloudTest, FadeInZeroShowsTheSpritesOwnAlphaUntilTheFadeOut) {
  ASSERT_TRUE(conf);
  conf->FadeIn = 0;
  conf->DurationTimeRandom = {2, 2};
  engine::SceneObject* o = engine::SceneObject::Create("cloud");
  auto* sr = o->AddComponent<engine::SpriteRenderer>();
  sr->SetAlpha(0.8f);
  auto* cloud = o->AddComponent<MapCloud>();
  cloud->AutoScreenScale = false;
  // The object exists before the first step, so it starts and updates within it, and seven steps
  // give 1.75.
  for (int i = 0; i < 7; ++i) player.Step(0.25);  // t = 1.75
  EXPECT_FLOAT_EQ(sr->Alpha(), 0.8f);
  EXPECT_FLOAT_EQ(cloud->fdf(), 5);
  player.Step(0.25);  // t = 2: the fade-out begins
  // At t = 2 there are 3 seconds left, so the first step takes 0.25 / 3 of the sprite's own 0.8
  // and leaves about 0.733.
  EXPECT_NEAR(sr->Alpha(), 0.8f * (1 - 0.25f / 3), 1e-5f);
}

TEST_F(CloudTest, TheSpriteListChoosesTheSpriteAndOrderOrLeavesTheAssetsAndScreenScaleSizesIt) {
  auto sprite = [](const char* name, float h) {
    return std::make_shared<engine::Sprite>(name, nullptr, engine::Rect(0, 0, 32, h), engine::Vector2(0.5f, 0.5f), 100.0f);
  };
  auto own = sprite("own", 16);
  engine::SceneObject* keep = engine::SceneObject::Create("keep");
  auto* keepSr = keep->AddComponent<engine::SpriteRenderer>();
  keepSr->sprite = own;
  keepSr->sortingOrder = 5;
  // With an empty sprite list and no screen scaling, the start must leave the sprite, its order
  // and the scale as they were.
  keep->AddComponent<MapCloud>()->AutoScreenScale = false;

  engine::SceneObject* pick = engine::SceneObject::Create("pick");
  auto* pickSr = pick->AddComponent<engine::SpriteRenderer>();
  auto* picked = pick->AddComponent<MapCloud>();
  // A single entry makes the random pick certain.
  picked->SpriteList = {sprite("tall", 40)};
  player.Step(1.0 / 30);
  EXPECT_EQ(keepSr->sprite, own);
  EXPECT_EQ(keepSr->sortingOrder, 5);
  EXPECT_EQ(keep->GetTransform()->LocalScale(), Vector3(1, 1, 1));
  ASSERT_TRUE(pickSr->sprite);
  EXPECT_EQ(pickSr->sprite->Name(), "tall");
  EXPECT_EQ(pickSr->sortingOrder, 1300);
  ::MapCamera* camera = Map::currentMap->camera();
  // Repeats the scaling with the chosen sprite's height of 40 and its 100 pixels per unit. The
  // scale therefore has to be computed after the sprite is picked.
  const float s = 2 * camera->NearClipPlane() * std::tan(camera->FieldOfView() * 0.5f * engine::Mathf::Deg2Rad) * 40 *
                  100 / 1080;
  EXPECT_NEAR(pick->GetTransform()->LocalScale().x, s, 1e-5f);
  EXPECT_NEAR(pick->GetTransform()->LocalScale().z, s, 1e-5f);

  // Without a sprite renderer: asserted, and the fade steps do nothing.
  engine::SceneObject* bare = engine::SceneObject::Create("bare");
  bare->AddComponent<MapCloud>();
  // The missing renderer is logged and the start carries on, so this step also runs the scaling
  // and the fade-in with a null renderer.
  player.Step(1.0 / 30);
  EXPECT_TRUE(DLogged("[MapCloud] 缺少 SpriteRenderer"));
}

TEST_F(CloudTest, UnloadDestroysEverythingTheLayerSpawnedAndADisabledLayerFreezesItsClouds) {
  ASSERT_TRUE(layer);
  Drive();
  Zoom(1.2f);
  // Zoom 1.2 lies in both ranges, so the first tick spawns one cloud and one shadow.
  player.Step(0.1);
  ASSERT_EQ(layer->clouds().size() + layer->shadows().size(), 2u);
  engine::Ref<MapCloud> cloud = layer->clouds()[0];
  player.Step(0.1);
  const float lived = cloud->liveTime();
  EXPECT_GT(lived, 0);
  Zoom(4);  // off
  EXPECT_FALSE(layer->LayerEnable());
  player.Step(0.1);
  // The layer's node is what gets switched off, so the cloud is inactive through its parent and
  // its Update is not called.
  EXPECT_FALSE(cloud->GetSceneObject()->ActiveInHierarchy());
  EXPECT_FLOAT_EQ(cloud->liveTime(), lived) << "its clock stands still";
  // Unloading works on a disabled layer too, and takes clouds that have not ended yet.
  layer->Unload();
  EXPECT_TRUE(layer->clouds().empty());
  EXPECT_TRUE(layer->shadows().empty());
  player.Step(0.1);
  EXPECT_FALSE(cloud);
}

}  // namespace
