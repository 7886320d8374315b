#pragma once
// Test set-up of the blend terrain: a loaded 1000 x 1000 map under a map
// camera, two terrain asset groups whose paths have model templates already
// (so no asset is loaded), and blend-terrain records of 10 m tiles. Include it
// from tests only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/math/Random.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/terrain/BlendTerrainLayer.h"
#include "map/layers/terrain/TerrainAssetGroup.h"

namespace KXW::Map::testing {

class TerrainTest : public engine::testing::EngineTest {
 public:
  // Group 0 has no asset at 6, 9..11 and 13; its full tiles are 15, 17 and 20. Group 1 has 1..15.
  static constexpr int kGroup0[] = {1, 2, 3, 4, 5, 7, 8, 12, 14, 15, 17, 20};
  static constexpr float kTile = 10;

  static std::string PathOf(int group, int index) {
    return "Assets/map/terrain/t" + std::to_string(group) + "_" + std::to_string(index) + ".prefab";
  }
  static int32_t TemplateOf(int group, int index) { return 500 + group * 40 + index; }

 protected:
  TerrainTest() : map(false) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    engine::Random::ResetForTests();
    camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
    engine::SceneObject::Create("LayerGround");
    config::VarnholtData data{1000, 1000, 5, false};
    data.map.lodConfig.lods.clear();
    for (float h : {0.f, 60.f, 200.f, 500.f}) data.map.lodConfig.lods.push_back({h, 100, 100, {}});
    map.Load(data, camera, {0, 0, 0}, {});
    auto add = [&](int group, int index) {
      const std::string path = PathOf(group, index);
      map.AddModelTemplate(path, engine::Rect(0, 0, kTile, kTile), false, {}, {}, nullptr, TemplateOf(group, index),
                           false, false);
      map.data()->terrainAssetManager().SetAsset(group, index, path);
    };
    for (int i : kGroup0) add(0, i);
    for (int i = 1; i <= 15; ++i) add(1, i);
  }
  ~TerrainTest() override {
    for (auto& l : layers) l->OnDestroy();
    layers.clear();
    map.Unload();
    ::Map::currentMap = nullptr;
  }

  // A record of rows x cols tiles with lodCount LODs from zoom 0, 1, 2, ...; tiles as (x, y, index, type).
  struct Tile {
    int32_t x, y, index, type;
  };
  std::unique_ptr<config::BlendTerrainLayerData> Record(int32_t rows, int32_t cols, int32_t lodCount,
                                                        const std::vector<Tile>& tiles = {}) {
    config::MapLayerLODConfig lods;
    lods.lodConfigs.clear();
    for (int32_t i = 0; i < lodCount; ++i) lods.lodConfigs.push_back({static_cast<float>(i), 0.1f, false});
    std::vector<std::unique_ptr<config::BlendTerrainTileData>> cells(static_cast<size_t>(rows * cols));
    int32_t id = 9000;
    for (const Tile& t : tiles) {
      cells[static_cast<size_t>(t.y * cols + t.x)] =
          std::make_unique<config::BlendTerrainTileData>(id++, 70, t.type, t.index, 0);
    }
    return std::make_unique<config::BlendTerrainLayerData>(70, "LayerGround", engine::Vector3{0, 0, 0}, lods, rows,
                                                           cols, kTile, kTile, std::move(cells));
  }
  BlendTerrainLayer* Load(std::unique_ptr<config::BlendTerrainLayerData> record) {
    records.push_back(std::move(record));
    layers.push_back(std::make_shared<BlendTerrainLayer>());
    layers.back()->Load(records.back().get());
    return layers.back().get();
  }
  // The map's viewport and the layer's update, as the ground game layer does each frame.
  bool Show(BlendTerrainLayer* layer, const engine::Rect& viewport, float zoom) {
    map.SetViewport(viewport);
    return layer->UpdateViewport(viewport, zoom);
  }

  ::Map map;
  MapCamera* camera = nullptr;
  std::vector<std::unique_ptr<config::BlendTerrainLayerData>> records;
  std::vector<std::shared_ptr<BlendTerrainLayer>> layers;
  KXW::testing::DCapture dcapture;
};

}  // namespace KXW::Map::testing
