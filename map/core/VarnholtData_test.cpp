/*
 * Pins down three behaviours of the config records: the values a record has before anything is
 * loaded into it, the id registry behind BaseObject, and the search for a layer by part of its
 * name. The registry is static state shared by the whole process, so the fixture empties it before
 * and after each test; without that, an id left behind would win over the same id set later.
 */
#include "map/core/VarnholtData.h"

#include <gtest/gtest.h>

#include <memory>

namespace KXW::Map::config {
namespace {

struct VarnholtDataTest : ::testing::Test {
  VarnholtDataTest() { BaseObject::Clear(); }
  ~VarnholtDataTest() override { BaseObject::Clear(); }
};

TEST_F(VarnholtDataTest, TheEmptyDataHasTheModelsDefaults) {
  const VarnholtData d(0, 0, 0, false);
  EXPECT_EQ(d.setting.cameraMoveRange, engine::Vector2(1, 500));
  EXPECT_EQ(d.setting.dataFolder, "Assets/Res/map/MapData");
  EXPECT_TRUE(d.modelTemplates.modelTemplates.empty());
  EXPECT_TRUE(d.map.mapLayers.empty());
  ASSERT_EQ(d.map.lodConfig.lods.size(), 1u);
  EXPECT_EQ(d.map.lodConfig.lods[0].cameraHeight, 0);
  EXPECT_EQ(d.localObstacleManager.regionWidth, 180);
  EXPECT_EQ(d.localObstacleManager.regionHeight, 180);
  EXPECT_EQ(d.map.camera.position, engine::Vector3(0, 50, 0));
  EXPECT_EQ(d.map.camera.rotation, engine::Quaternion::Euler(45, 0, 0));
  EXPECT_FALSE(d.map.camera.orthographic);
  EXPECT_EQ(d.map.camera.verticalFov, 51);
  EXPECT_EQ(d.ruinObjectTypes, std::vector<std::string>{"Ruin"});
  // A default LOD table holds one entry instead of being empty, so level 0 exists before any
  // config is loaded.
  const MapLayerLODConfig lod;
  ASSERT_EQ(lod.lodConfigs.size(), 1u);
  EXPECT_EQ(lod.lodConfigs[0].changeZoom, 0);
  EXPECT_FLOAT_EQ(lod.lodConfigs[0].changeZoomThreshold, 0.1f);
  EXPECT_FALSE(lod.lodConfigs[0].hideObject);
  const RailObjectData rail;
  EXPECT_EQ(rail.segmentIndex, -1);
  const RuinData ruin;
  EXPECT_EQ(ruin.level, 1);
  EXPECT_EQ(ruin.objectType, "Ruin");
  const ModelLODGroup group;
  EXPECT_EQ(group.lod, -1);
  // d is still alive here too, so a VarnholtData built from zeros adds no entry either.
  EXPECT_EQ(BaseObject::RegisteredCount(), 0u) << "parameterless construction registers nothing";
}

TEST_F(VarnholtDataTest, TheFirstHolderOfAnIdWins) {
  ModelData a, b, zero;
  a.SetID(42);
  b.SetID(42);
  // Zero is an ordinary key for SetID, not a mark for no id.
  zero.SetID(0);
  EXPECT_EQ(BaseObject::FindObject(42), &a);
  // The losing object still carries the id, so a matching id() does not prove that FindObject
  // returns that object.
  EXPECT_EQ(b.id(), 42);
  EXPECT_EQ(BaseObject::FindObject(0), &zero);
  EXPECT_EQ(BaseObject::FindObject(7), nullptr);
  {
    auto gone = std::make_unique<ModelData>();
    gone->SetID(8);
    gone->SetID(9);  // keeps its first registration too
    EXPECT_EQ(BaseObject::FindObject(8), gone.get());
    EXPECT_EQ(BaseObject::FindObject(9), gone.get());
  }
  EXPECT_EQ(BaseObject::FindObject(8), nullptr) << "an object leaving memory leaves the registry";
  EXPECT_EQ(BaseObject::FindObject(9), nullptr);

  VarnholtData d(10, 10, 0, false);
  // OnDestroy reaches past d's own objects: a was never part of d, yet its entry goes.
  d.OnDestroy();
  EXPECT_EQ(BaseObject::FindObject(42), nullptr);
  EXPECT_EQ(a.id(), 42) << "the objects keep their values";
}

TEST_F(VarnholtDataTest, LayersAreFoundByPartOfTheirName) {
  VarnholtData d(10, 10, 0, false);
  // The null entry shifts the indexes: id 1 sits at index 1 and id 2 at index 2.
  d.map.mapLayers.push_back(nullptr);
  d.map.mapLayers.push_back(std::make_unique<LODLayerData>(1, "LayerLOD", engine::Vector3{}, MapLayerLODConfig(), 1.0f, 1.0f));
  d.map.mapLayers.push_back(
      std::make_unique<LODLayerData>(2, "LayerLODFar", engine::Vector3{}, MapLayerLODConfig(), 1.0f, 1.0f));
  EXPECT_EQ(d.GetMapLayerData("LOD")->id(), 1) << "the earlier of two matches, past a null entry";
  EXPECT_EQ(d.GetMapLayerData("Far")->id(), 2);
  EXPECT_EQ(d.GetMapLayerData("")->id(), 1);
  EXPECT_EQ(d.GetMapLayerData("lod"), nullptr) << "case-sensitive";
  EXPECT_EQ(d.GetMapLayerData(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_TRUE(d.map.mapLayers[1]->active);
  EXPECT_EQ(BaseObject::FindObject(2), d.map.mapLayers[2].get()) << "a layer registers when it is built";
}

}  // namespace
}  // namespace KXW::Map::config
