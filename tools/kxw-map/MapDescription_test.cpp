/*
 * Runs the JSON description reader, the terrain LOD reader and the summary printer on the sample
 * map and on small inline descriptions. The sample is read into the data model, written to bytes
 * in memory and summarised from those bytes, which covers the path from text to summary in one go.
 * Mistakes are tested with tables that pair a JSON text with a piece of the expected message, and
 * a text that is accepted counts as a failure. Many expected counts and sizes belong to the
 * sample's mapData.json, so editing that map means editing them too.
 */
#include "tools/kxw-map/MapDescription.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/io/File.h"
#include "map/core/MapBinaryImporter.h"
#include "map/core/MapBinaryWriterV1.h"

namespace kxwmap {
namespace {

using namespace KXW::Map::config;

struct MapDescriptionTest : ::testing::Test {
  // Clearing in the destructor makes it happen after each test, even when an ASSERT leaves the
  // body early. The body's locals, such as the description, are already destroyed by then.
  ~MapDescriptionTest() override { BaseObject::Clear(); }
};

TEST_F(MapDescriptionTest, TheSampleMapDescribesEverySection) {
  const auto d = ReadDescription(engine::File::ReadAllText(KXW_SAMPLE_DIR "/maps/mapData.json"));
  EXPECT_EQ(d->setting.cameraMoveRange, engine::Vector2(10, 800));
  // ASSERT rather than EXPECT, because the next lines index this vector and must not run if it is
  // too short.
  ASSERT_EQ(d->modelTemplates.modelTemplates.size(), 7u);
  EXPECT_EQ(d->modelTemplates.modelTemplates[0]->lodInfo->existedLODs, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(d->modelTemplates.modelTemplates[2]->isTileModelTemplate);
  EXPECT_EQ(d->modelTemplates.modelTemplates[2]->childrenAssets->at(0).childrenAssetPaths.size(), 3u);
  EXPECT_EQ(d->terrainAssetManager.groups.size(), 3u);
  EXPECT_EQ(d->map.width, 1200);
  ASSERT_EQ(d->map.mapLayers.size(), 4u);
  EXPECT_EQ(d->GetMapLayerData("LayerFreeObject")->id(), 102);
  EXPECT_EQ(d->map.lodConfig.lods.size(), 4u);
  EXPECT_EQ(d->localObstacleManager.obstacles.size(), 4u);
  EXPECT_EQ(d->GetMapLayerData("LayerFront")->id(), 103);
  EXPECT_EQ(d->GetMapLayerData("LayerGround")->id(), 104);
  EXPECT_EQ(d->globalObstacleManager.obstacleIndices.size(), 6u);

  // No minor version is set, so the "version: 1.15" line below also pins the writer's default.
  KXW::Map::MapBinaryWriterV1::Options o;
  o.gzip = true;
  const auto file = KXW::Map::MapBinaryWriterV1::Write(*d, o);
  const std::string info = Info(file);
  // Each piece is searched for separately, so the order of the lines is not checked. A trailing
  // newline pins the end of a line; the envelope line stops before its number, which depends on
  // the size of the written data.
  for (const char* line : {"envelope: gzip, original size ", "version: 1.15\n", "camera move range: 10 to 800\n",
                           "model templates: 7 (tile templates 5, with LOD info 5)\n", "terrain groups: 3\n",
                           "map size: 1200 x 1200\n", "border height: 0, shape: rectangle\n", "layers: 4\n",
                           "  code 9, id 101, \"LayerLOD\", 0 records\n",
                           "  code 2, id 102, \"LayerFreeObject\", 293 records\n", "map LOD heights: 0 60 200 500\n",
                           "  code 1, id 103, \"LayerFront\", 576 records\n",
                           "  code 6, id 104, \"LayerGround\", 576 records\n",
                           "local obstacles: 4 meshes over 576 regions of 50 x 50\n",
                           "global obstacles: 4 vertices, 2 triangles\n"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  }
  const std::vector<uint8_t> cut(file.begin(), file.end() - 30);
  try {
    Info(cut);
    ADD_FAILURE() << "read a cut file";
  } catch (const KXW::Map::MapFileError& e) {
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the offset.
    EXPECT_EQ(std::string(e.what()).rfind("offset ", 0), 0u) << e.what();
  }
}

TEST_F(MapDescriptionTest, MistakesNameTheirPlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Several numbers sit just past a limit: 4294967296 is 2^32, a whole number that no 32-bit id
  // can hold; height 100001 is one over the maximum; row 2 is outside a grid whose 2 rows are 0
  // and 1. The grid of 100000 x 100000 would have 10,000,000,000 cells, so it must be refused by
  // its count. Most messages include the JSON path, which checks that the error names its place as
  // well as its reason.
  const Case cases[] = {
      {"[]", "description: must be an object"},
      {"{", "not valid JSON"},
      {R"({"extra": 1})", "description: unknown key \"extra\""},
      {R"({"layers": [{"kind": "lod", "id": 1, "colour": 2}]})", "description.layers[0]: unknown key \"colour\""},
      {R"({"layers": [{"kind": "sky", "id": 1}]})", "description.layers[0]: unknown kind \"sky\""},
      {R"({"layers": [{"kind": "lod"}]})", "description.layers[0]: \"id\" is missing"},
      {R"({"templates": [{"id": 1.5}]})", "description.templates[0].id: must be a whole number"},
      {R"({"templates": [{"id": 4294967296}]})", "description.templates[0].id: is out of range"},
      {R"({"size": {"width": "wide"}})", "description.size.width: must be a number"},
      {R"({"size": {"width": 1e12, "height": 1e12}})", "description.size.width: is 1e+12, outside 0 to 100000"},
      {R"({"size": {"width": 1800, "height": 100001}})", "description.size.height: is 100001, outside 0 to 100000"},
      {R"({"size": {"width": -1}})", "description.size.width: is -1, outside 0 to 100000"},
      {R"({"camera": {"position": [1, 2]}})", "description.camera.position: must hold 3 numbers"},
      {R"({"camera": {"rotation": [0, 0, 0, 1], "euler": [0, 0, 0]}})", "not both"},
      {R"({"layers": [{"kind": "grid", "id": 1, "rows": 2, "columns": 2, "cells": [{"row": 2, "column": 0, "id": 5}]}]})",
       "description.layers[0].cells[0]: lies outside the grid"},
      {R"({"layers": [{"kind": "grid", "id": 1, "rows": 100000, "columns": 100000}]})", "more than 4,000,000 cells"},
      {R"({"layers": [{"kind": "railway", "id": 1, "objects": [{"id": 2, "railType": "road"}]}]})",
       "\"railType\" must be rail or tunnel"},
  };
  for (const Case& c : cases) {
    try {
      ReadDescription(c.json);
      // Records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "read " << c.json;
    } catch (const DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << " -> " << e.what();
    }
  }
}

TEST_F(MapDescriptionTest, TheGroundsFarLODsMakeItsTerrainLODFile) {
  const std::string json = engine::File::ReadAllText(KXW_SAMPLE_DIR "/maps/mapData.json");
  const KXW::Map::TerrainLODFile f = ReadTerrainLOD(json, "LayerGround");
  ASSERT_EQ(f.assetPaths.size(), 4u);
  ASSERT_EQ(f.grids.size(), 2u);
  EXPECT_EQ(f.grids[0].rows, 6);
  EXPECT_EQ(f.grids[1].cols, 3);
  // The ground is 24 tiles wide, as 3 blocks of 8 tiles. Block 4 of the 3 x 3 grid is row 1,
  // column 1, so its centre lies 1.5 blocks from the edge: 1.5 x 8 tiles x 50 units = 600.
  EXPECT_EQ(f.grids[1].blocks[4].position, engine::Vector3(600, 0, 600)) << "the centre of the middle block";
  EXPECT_EQ(f.settings[1].realBlockSize, 8);
  const auto read = KXW::Map::ReadTerrainLODFile(KXW::Map::WriteTerrainLODFile(f), 4);
  ASSERT_TRUE(read.file) << read.error << ": the ground has 4 LODs";

  auto layer = [](const std::string& far) {
    return R"({"layers": [{"kind": "blendTerrain", "id": 1, "name": "G", "rows": 8, "columns": 8, "farLODs": )" + far +
           "}]}";
  };
  // An empty layer name selects the first layer with "farLODs". Blocks of 2 tiles with no tile
  // size given put the first centre at 1, so a tile defaults to 1 unit.
  const KXW::Map::TerrainLODFile plain =
      ReadTerrainLOD(layer(R"({"assets": ["a", "b"], "settings": [{"cameraHeight": 1, "blockSize": 2}]})"), "");
  EXPECT_EQ(plain.grids[0].blocks[1].assetIndex, 1) << "alternating without picks";
  EXPECT_EQ(plain.grids[0].blocks[0].position, engine::Vector3(1, 0, 1));
  // The text is a std::string because the lambda returns a temporary, which a plain pointer would
  // outlive. In the cases, 3 fails since 8 tiles do not divide by it, and pick 1 fails since a
  // list of one asset has only index 0.
  const std::pair<std::string, const char*> cases[] = {
      {layer(R"({"assets": [], "settings": []})"), "must name at least one block asset"},
      {layer(R"({"assets": ["a"], "settings": [{"cameraHeight": 1, "blockSize": 0}]})"), "between 1 and 100000"},
      {layer(R"({"assets": ["a"], "settings": [{"cameraHeight": 1, "blockSize": 3}]})"),
       "the real block size 3 must divide the rows and the columns"},
      {layer(R"({"assets": ["a"], "settings": [{"cameraHeight": 1, "blockSize": 2, "assets": [1]}]})"),
       "asset 1 is not in \"assets\""},
      {layer(R"({"assets": ["a"], "settings": [{"blockSize": 2}]})"), "\"cameraHeight\" is missing"},
      {layer(R"({"assets": ["a"], "extra": 1})"), "unknown key \"extra\""},
      {R"({"layers": []})", "no blendTerrain layer has \"farLODs\""},
  };
  for (const auto& [text, message] : cases) {
    try {
      ReadTerrainLOD(text, "");
      ADD_FAILURE() << "read " << text;
    } catch (const DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << text << " -> " << e.what();
    }
  }
  // LayerFront exists in the sample, so this shows that a matching name is not enough to get a
  // terrain LOD file.
  EXPECT_THROW(ReadTerrainLOD(json, "LayerFront"), DescriptionError);
}

}  // namespace
}  // namespace kxwmap
