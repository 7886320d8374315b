#pragma once
// For the overlays' tests that need a loaded map: OverlayTest's package, the
// map root grown by a "MapLayer" node with the territory layer's node, a bare
// 1800 x 1800 map loaded under the facade with the territory layer alone, the
// routine manager, and a driver that runs the map's frame in each late
// update, as the root script does. Include it from tests only.
#include <memory>
#include <string>

#include "core/routine/CoroutineMgr.h"
#include "engine/lua/WordArray.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/VarnholtData.h"
#include "map/overlays/DenseFog.h"
#include "map/overlays/FogMgr.h"
#include "map/overlays/MapLayerTerritory.h"
#include "map/overlays/OverlayTesting.h"
#include "ui/framework/EventTriggerListener.h"

namespace KXW::Map::testing {

class MapDriver : public engine::Behaviour {
 public:
  void LateUpdate() override { MapMgr::LateUpdate(); }
};

class MapOverlayTest : public OverlayTest {
 protected:
  MapOverlayTest() {
    MapLayerTerritory::ResetForTests();
    CoroutineMgr::ResetForTests();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    engine::SceneObject* root = MapMgr::MapRoot();
    engine::SceneObject* layers = engine::SceneObject::Create("MapLayer");
    layers->GetTransform()->SetParent(root->GetTransform(), false);
    engine::SceneObject::Create("LayerTerritory")->GetTransform()->SetParent(layers->GetTransform(), false);
    MapMgr::LayerTable table;
    table.emplace_back("LayerTerritory",
                       MapMgr::LayerEntry([](const std::string& name, engine::SceneObject* r) {
                         return std::unique_ptr<MapLayer>(std::make_unique<MapLayerTerritory>(name, r));
                       }));
    MapMgr::SetLayerTable(std::move(table));
    auto data = std::make_unique<config::VarnholtData>(1800, 1800, 5, true);
    data->setting.cameraMoveRange = {10, 800};
    data->setting.dataFolder = "Assets/Res/Map/MapData";
    MapMgr::Init();
    EXPECT_TRUE(MapMgr::LoadMap(std::move(data), 900, 900));
    engine::SceneObject::Create("driver")->AddComponent<MapDriver>();
  }
  ~MapOverlayTest() override {
    MapLayerTerritory::ResetForTests();
    CoroutineMgr::ResetForTests();
  }

  void Frame() { player.Step(1.0 / 30); }
};

// The fog objects as the map root holds them: a screen fog object (mesh
// filter, renderer, mesh collider, listener) half a unit above the ground, an
// inactive world fog object with its own filter and listener, and one object
// with DenseFog and FogMgr wired to them.
class FogOverlayTest : public MapOverlayTest {
 protected:
  FogOverlayTest() {
    screen = engine::SceneObject::Create("FogScreen");
    screen->GetTransform()->SetPosition({0, 0.5f, 0});
    auto* screenMF = screen->AddComponent<engine::MeshFilter>();
    screen->AddComponent<engine::MeshRenderer>();
    collider = screen->AddComponent<engine::MeshCollider>();
    screenListener = screen->AddComponent<KXW::EventTriggerListener>();
    world = engine::SceneObject::Create("FogWorld");
    auto* worldMF = world->AddComponent<engine::MeshFilter>();
    worldListener = world->AddComponent<KXW::EventTriggerListener>();
    world->SetActive(false);
    engine::SceneObject* o = engine::SceneObject::Create("Fog");
    fog = o->AddComponent<DenseFog>();
    mgr = o->AddComponent<FogMgr>();
    fog->m_FogWorldMF = worldMF;
    fog->m_FogScreenMF = screenMF;
    fog->m_FogScreenMC = collider;
    mgr->mFog = fog;
    mgr->mScreenListener = screenListener;
    mgr->mWorldListener = worldListener;
  }

  // A new state of ceil(size^2 / 64) words for map / tile tiles a side.
  static std::shared_ptr<engine::lua::WordArray> Words(int mapSize, int tile) {
    const int64_t n = static_cast<int64_t>(mapSize / tile) * (mapSize / tile);
    return std::make_shared<engine::lua::WordArray>(static_cast<size_t>((n + 63) / 64));
  }

  engine::SceneObject* screen = nullptr;
  engine::SceneObject* world = nullptr;
  engine::MeshCollider* collider = nullptr;
  KXW::EventTriggerListener* screenListener = nullptr;
  KXW::EventTriggerListener* worldListener = nullptr;
  DenseFog* fog = nullptr;
  FogMgr* mgr = nullptr;
};

}  // namespace KXW::Map::testing
