/*
 * Tests the map file reader with round trips through MapBinaryWriterV1, with byte streams written
 * by hand and with damaged files. The fixture captures log messages and empties the global id
 * registry around each test; tests that read several trees also clear it between them. HandMade
 * writes the smallest file of a given minor version, so that a layer test supplies only its layer
 * records. Most reads go through Read, where a format error fails the test, while the malformed
 * files go through LoadFromBytes, which turns the error into a log line and empty data.
 */
#include "map/core/MapBinaryImporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/tables/TableTesting.h"
#include "engine/io/File.h"
#include "engine/io/Gzip.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/EngineTesting.h"
#include "map/core/MapBinaryWriterV1.h"
#include "map/core/MapDataTesting.h"
#include "map/core/MapLayerType.h"

namespace KXW::Map {
namespace {

using namespace config;
using Bytes = std::vector<uint8_t>;

class MapFileTest : public engine::testing::EngineTest {
 protected:
  // Cleared at both ends, so neither an earlier test's ids nor this one's leak into the next.
  MapFileTest() { config::BaseObject::Clear(); }
  ~MapFileTest() override { config::BaseObject::Clear(); }

  // Lets a test assert that reading logged nothing, or exactly one line.
  KXW::testing::DRecords records;

  // The padding goes between the envelope's sizes and the gzip member.
  static Bytes WriteFull(int minor, bool gzip, Bytes padding = {}) {
    auto data = testing::FullMapData();
    MapBinaryWriterV1::Options o;
    o.minorVersion = minor;
    o.gzip = gzip;
    o.padding = std::move(padding);
    return MapBinaryWriterV1::Write(*data, o);  // the source tree goes, and its ids with it
  }
  static std::unique_ptr<VarnholtData> Read(const Bytes& file, MapFileEnvelope* env = nullptr) {
    return MapBinaryImporterManager::Read(file, "Assets/Res/Map/MapData/mapData.bytes", env);
  }

  // A plain file of one minor version: no templates or groups, the given layer
  // records, no map LODs, no obstacles.
  static Bytes HandMade(int32_t minor, int32_t layerCount, const std::function<void(engine::ByteWriter&)>& layers,
                        float width = 100, float height = 100) {
    engine::ByteWriter w;
    Utils::WriteString(w, "");
    w.WriteInt32(1);
    w.WriteInt32(minor);
    // These gates must mirror those of the reader. Both forms of the setting describe the same
    // range, 1 to 500.
    if (minor >= 3) {
      Utils::WriteVector2(w, {1, 500});
    } else {
      Utils::WriteBounds(w, engine::Bounds::FromMinMax({0, 1, 0}, {0, 500, 0}));
    }
    if (minor >= 4) Utils::WriteString(w, "d");
    w.WriteInt32(0);  // templates
    w.WriteInt32(0);  // terrain groups
    Utils::WriteVector3(w, {0, 50, 0});
    Utils::WriteQuaternion(w, engine::Quaternion::Identity());
    // The rest of the camera: not orthographic, size 0, field of view 51.
    w.WriteBoolean(false);
    w.WriteSingle(0);
    w.WriteSingle(51);
    w.WriteSingle(width);
    w.WriteSingle(height);
    if (minor >= 7) w.WriteSingle(0);
    if (minor >= 9) w.WriteBoolean(false);
    w.WriteInt32(layerCount);
    // The callback has to write layerCount complete records. The malformed cases stop early on
    // purpose, so that the reader fails on what follows.
    layers(w);
    w.WriteInt32(0);  // map LODs
    // Local obstacles: two region sides, then no regions and no obstacles.
    w.WriteSingle(180);
    w.WriteSingle(180);
    w.WriteInt32(0);
    w.WriteInt32(0);
    // Global obstacles: an empty path and two empty arrays. The last int32 is the index count,
    // which a test below cuts in half.
    if (minor >= 10) {
      Utils::WriteString(w, "");
      w.WriteInt32(0);
      w.WriteInt32(0);
    }
    return w.Take();
  }
  // Writes the four fields that start each layer record. For a type code without a body this is
  // the whole record.
  static void LayerHeader(engine::ByteWriter& w, int32_t code, int32_t id, const char* name) {
    w.WriteInt32(code);
    w.WriteInt32(id);
    Utils::WriteString(w, name);
    Utils::WriteVector3(w, {0, 0, 0});
  }
  // Writes the hide flag, which exists from minor 13 on, so it fits only files of minor 13 or
  // later.
  static void OneLayerLOD(engine::ByteWriter& w) {
    w.WriteInt32(1);
    w.WriteSingle(0);
    w.WriteSingle(0.1f);
    w.WriteBoolean(false);
  }
};

template <class T>
T& Layer(const VarnholtData& d, size_t i) {
  auto* l = dynamic_cast<T*>(d.map.mapLayers.at(i).get());
  EXPECT_NE(l, nullptr) << "layer " << i;
  return *l;
}

TEST_F(MapFileTest, EveryMinorVersionAndBothEnvelopesReadBackTheStoredSubset) {
  // 15 minor versions in two envelopes give 30 round trips. The expectations below repeat the
  // version gates of the reader, so a gate moved by one shows up at the versions around it.
  for (int minor = 1; minor <= 15; ++minor) {
    for (bool gzip : {false, true}) {
      SCOPED_TRACE("minor " + std::to_string(minor) + (gzip ? " gzip" : " plain"));
      config::BaseObject::Clear();
      const Bytes file = WriteFull(minor, gzip);
      MapFileEnvelope env;
      auto d = Read(file, &env);
      EXPECT_EQ(env.compressed, gzip);
      EXPECT_EQ(env.majorVersion, 1);
      EXPECT_EQ(env.minorVersion, minor);
      // Everything the file stores comes back: writing the result again gives the same bytes.
      MapBinaryWriterV1::Options o;
      o.minorVersion = minor;
      o.gzip = gzip;
      // The comparison also covers fields that have no expectation of their own. For gzip files it
      // needs the same body to compress to the same bytes.
      EXPECT_EQ(MapBinaryWriterV1::Write(*d, o), file);

      // Fields that a version lacks keep their defaults.
      EXPECT_EQ(d->setting.cameraMoveRange, engine::Vector2(10, 800));
      // The stored folder and the default differ only in the case of one letter, "Map" against
      // "map".
      EXPECT_EQ(d->setting.dataFolder, minor >= 4 ? "Assets/Res/Map/MapData" : "Assets/Res/map/MapData");
      const config::ModelTemplate& tree = *d->modelTemplates.modelTemplates.at(0);
      const config::ModelTemplate& tile = *d->modelTemplates.modelTemplates.at(1);
      // The record has no field for these two, so they hold their defaults in all versions.
      EXPECT_EQ(tree.name, "");
      EXPECT_FALSE(tree.generated);
      EXPECT_EQ(tile.isTileModelTemplate, minor >= 2);
      EXPECT_EQ(tile.childrenAssets.has_value(), minor >= 2);
      if (minor >= 2) {
        EXPECT_EQ(tile.childrenAssets->at(1).childrenAssetPaths.size(), 2u);
      }
      EXPECT_EQ(tree.lodInfo.has_value(), minor >= 14);
      EXPECT_EQ(tree.preload, minor >= 15);
      EXPECT_EQ(d->terrainAssetManager.groups.at(0).assetPaths.at(1), "Assets/terrain/a1");
      EXPECT_EQ(d->map.borderHeight, minor >= 7 ? 5 : 0);
      EXPECT_EQ(d->map.isCircle, minor >= 9);
      EXPECT_EQ(d->map.lodConfig.lods.size(), 4u);

      auto& grid = Layer<config::GridModelLayerData>(*d, 0);
      EXPECT_EQ(grid.name, "LayerFrontTile");
      EXPECT_EQ(grid.objects.size(), 6u);
      // Cell 0 is stored as a bare zero id, so it reads back as null without shifting cell 1.
      EXPECT_EQ(grid.objects[0], nullptr);
      ASSERT_NE(grid.objects[1], nullptr);
      EXPECT_EQ(grid.objects[1]->id(), 101);
      EXPECT_EQ(grid.config.lodConfigs.at(1).hideObject, minor >= 13);
      auto& models = Layer<config::ModelLayerData>(*d, 1);
      EXPECT_EQ(models.objects.at(0)->id(), 0) << "an object of id 0 stays in its list";
      auto& rails = Layer<config::RailwayLayerData>(*d, 3);
      const auto& tunnel = dynamic_cast<const config::RailObjectData&>(*rails.objects.at(1));
      // Rail objects grew in three steps, at minor 8, 11 and 12; below each step the member's
      // default shows, such as -1 for the segment index.
      EXPECT_EQ(tunnel.type, minor >= 8 ? RailObjectType::Tunnel : RailObjectType::Rail);
      EXPECT_EQ(tunnel.groupID, minor >= 11 ? 450 : 0);
      EXPECT_EQ(tunnel.railIndex, minor >= 11 ? 2 : 0);
      EXPECT_EQ(tunnel.segmentIndex, minor >= 12 ? 4 : -1);
      EXPECT_EQ(rails.lodGroupManager->groups.size(), minor >= 11 ? 1u : 0u);
      EXPECT_EQ(rails.railAssetLength, minor >= 12 ? 40 : 50);
      auto& border = Layer<config::CircleBorderLayerData>(*d, 5);
      EXPECT_EQ(dynamic_cast<const config::CircleBorderData&>(*border.objects.at(1)).isAlwaysVisibleAtHigherLODs, minor >= 5);
      EXPECT_EQ(border.combineBorderLOD, minor >= 6 ? 3 : 1);
      // A null entry comes from a type code without a body. It still counts, which keeps list
      // positions as they were in the file.
      EXPECT_EQ(d->map.mapLayers.at(6), nullptr);
      EXPECT_EQ(d->globalObstacleManager.obstacleVertices.size(), minor >= 10 ? 4u : 0u);
      EXPECT_EQ(d->localObstacleManager.obstacles.at(0).triangleIndices, (std::vector<int32_t>{0, 1, 2}));
      EXPECT_TRUE(records.Messages().empty());
    }
  }
}

TEST_F(MapFileTest, EnvelopeCases) {
  struct Case {
    const char* name;
    // A function and not the bytes, so that the source tree is built inside the loop, after the
    // registry was cleared.
    std::function<Bytes()> file;
    bool compressed;
  };
  // Writes an uncompressed file whose leading string is the given tag.
  const auto plainWithTag = [](const char* tag) {
    auto data = testing::FullMapData();
    MapBinaryWriterV1::Options o;
    o.plainTag = tag;
    return MapBinaryWriterV1::Write(*data, o);
  };
  // The tag must match exactly, so another case or a trailing blank means a plain file. In the
  // last case 37 extra bytes follow the 16 of the envelope, and the member starts at 53; it is
  // found only because the start is counted back from the end of the file.
  const Case cases[] = {
      {"plain, empty leading string", [&] { return plainWithTag(""); }, false},
      {"\"Comp\" is a plain file", [&] { return plainWithTag("Comp"); }, false},
      {"\"comp \" is a plain file", [&] { return plainWithTag("comp "); }, false},
      {"bytes between the sizes and the member", [] { return WriteFull(15, true, Bytes(37, 0xAB)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config::BaseObject::Clear();
    const Bytes file = c.file();
    MapFileEnvelope env;
    auto d = Read(file, &env);
    EXPECT_EQ(env.compressed, c.compressed);
    // plainWithTag does not set a minor version, so this also holds the writer's default to 15.
    EXPECT_EQ(env.minorVersion, 15);
    EXPECT_EQ(d->map.width, 1200);
    EXPECT_EQ(d->map.mapLayers.size(), 7u);
  }
}

TEST_F(MapFileTest, ABodyShorterThanTheEnvelopeSaysReadsOnInZeros) {
  // The real body is 8 bytes, the two versions. The envelope promises 400, so 392 zeros follow. A
  // minor 15 body of zeros needs 106 bytes after the versions: its counts and strings are empty,
  // and a side of 0 is accepted.
  engine::ByteWriter body;
  body.WriteInt32(1);
  body.WriteInt32(15);
  const Bytes member = engine::GzipDeflate(body.Data());
  engine::ByteWriter file;
  Utils::WriteString(file, "comp");
  file.WriteInt32(400);
  file.WriteInt32(static_cast<int32_t>(member.size()));
  file.WriteBytes(member);
  auto d = Read(file.Data());
  EXPECT_EQ(d->map.width, 0);
  EXPECT_TRUE(d->map.mapLayers.empty());
  EXPECT_TRUE(d->map.lodConfig.lods.empty()) << "a count of 0, not the default single LOD";
  EXPECT_EQ(d->setting.dataFolder, "");
  EXPECT_TRUE(records.Messages().empty());
}

TEST_F(MapFileTest, ABodyCompressedByTheSystemGzipReads) {
  const Bytes plain = WriteFull(15, false);
  const Bytes body(plain.begin() + 4, plain.end());  // after the empty leading string
  engine::TempFolder temp("kxw-map-gzip");
  const std::string path = temp.Path() + "/body";
  engine::File::WriteAllBytes(path, body);
  // Another encoder than the engine's own makes the member. The command replaces the file with one
  // ending in ".gz" and needs gzip on the machine that runs the test.
  ASSERT_EQ(std::system(("gzip -9 '" + path + "'").c_str()), 0);
  const Bytes member = engine::File::ReadAllBytes(path + ".gz");
  engine::ByteWriter file;
  // The envelope is put together by hand, as the writer would compress the body itself.
  Utils::WriteString(file, "comp");
  file.WriteInt32(static_cast<int32_t>(body.size()));
  file.WriteInt32(static_cast<int32_t>(member.size()));
  file.WriteBytes(member);
  auto d = Read(file.Data());
  // The writer's default options give a plain file of minor 15, the same form as the source.
  EXPECT_EQ(MapBinaryWriterV1::Write(*d), plain);
}

TEST_F(MapFileTest, RecordCasesOfTheLayout) {
  // 2 x 3 grid: 0, a cell of id 7, four zeros.
  auto grid = Read(HandMade(15, 1, [](engine::ByteWriter& w) {
    LayerHeader(w, MapLayerType::kGridModelLayer, 10, "grid");
    // Rows come first, then columns, so the 2 ends up in zTileCount and the 3 in xTileCount.
    for (int32_t v : {2, 3}) w.WriteInt32(v);
    w.WriteSingle(10);
    w.WriteSingle(10);
    // The grid type. The zero after it is already cell 0, and the 7 is the id of cell 1.
    w.WriteInt32(0);
    w.WriteInt32(0);
    w.WriteInt32(7);
    Utils::WriteVector3(w, {1, 2, 3});
    // Two true flags mean default rotation and default scale, so no values follow them.
    w.WriteBoolean(true);
    w.WriteBoolean(true);
    w.WriteBoolean(false);  // isDefaultPosition
    w.WriteInt32(5);
    for (int i = 0; i < 4; ++i) w.WriteInt32(0);
    OneLayerLOD(w);
  }));
  auto& g = Layer<config::GridModelLayerData>(*grid, 0);
  ASSERT_EQ(g.objects.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(g.objects[i] != nullptr, i == 1) << i;
  EXPECT_EQ(g.xTileCount, 3);
  EXPECT_EQ(g.zTileCount, 2);
  EXPECT_EQ(dynamic_cast<config::GridModelData&>(*g.objects[1]).modelTemplateID, 5);

  // Blend tiles of id 0 and -3 take 4 bytes each; a model object of id 0 takes 8;
  // a layer of type code 7 is followed directly by the next record.
  config::BaseObject::Clear();
  auto d = Read(HandMade(15, 3, [](engine::ByteWriter& w) {
    LayerHeader(w, MapLayerType::kBlendTerrainLayer, 20, "blend");
    // One row of three tiles.
    for (int32_t v : {1, 3}) w.WriteInt32(v);
    w.WriteSingle(5);
    w.WriteSingle(5);
    w.WriteInt32(0);
    w.WriteInt32(-3);
    for (int32_t v : {9, 4, 1, 2}) w.WriteInt32(v);  // id 9, template 4, type 1, index 2
    OneLayerLOD(w);
    // Had the reader expected a body here, it would take the header of the model layer for it and
    // the rest of the file would shift.
    LayerHeader(w, 7, 21, "spawn");
    LayerHeader(w, MapLayerType::kModelLayer, 22, "models");
    w.WriteSingle(100);
    w.WriteSingle(100);
    w.WriteInt32(1);
    // With id 0 no position and no flags are written; the template id comes right behind it.
    w.WriteInt32(0);  // id 0
    w.WriteInt32(3);  // template id
    OneLayerLOD(w);
  }));
  ASSERT_EQ(d->map.mapLayers.size(), 3u);
  auto& blend = Layer<config::BlendTerrainLayerData>(*d, 0);
  EXPECT_EQ(blend.tiles[0], nullptr);
  EXPECT_EQ(blend.tiles[1], nullptr);
  ASSERT_NE(blend.tiles[2], nullptr);
  EXPECT_EQ(blend.tiles[2]->layerID, 20);
  EXPECT_EQ(blend.tiles[2]->templateID, 4);
  EXPECT_EQ(blend.tiles[2]->type, 1);
  EXPECT_EQ(blend.tiles[2]->index, 2);
  EXPECT_EQ(d->map.mapLayers[1], nullptr);
  auto& models = Layer<config::ModelLayerData>(*d, 2);
  const auto& zero = dynamic_cast<const config::ModelData&>(*models.objects.at(0));
  EXPECT_EQ(zero.modelTemplateID, 3);
  // The placement was not in the file, so these are the defaults: the origin and a scale of 1.
  EXPECT_EQ(zero.position, engine::Vector3(0, 0, 0));
  EXPECT_EQ(zero.scale, engine::Vector3(1, 1, 1));
  EXPECT_EQ(config::BaseObject::FindObject(0), &zero) << "id 0 is registered while free";
  // The reader finishes a layer's objects before it constructs the layer.
  EXPECT_EQ(config::BaseObject::FindObject(22), &models) << "layers after their objects";

  // Minor 1: the setting is a box whose y extent is the range; no data folder.
  config::BaseObject::Clear();
  // HandMade writes a box from y 1 to y 500 for this version.
  auto old = Read(HandMade(1, 0, [](engine::ByteWriter&) {}));
  EXPECT_EQ(old->setting.cameraMoveRange, engine::Vector2(1, 500));
  EXPECT_EQ(old->setting.dataFolder, "Assets/Res/map/MapData");
  EXPECT_TRUE(records.Messages().empty());
}

TEST_F(MapFileTest, AMajorVersionWithoutAReaderGivesTheEmptyDataWithoutAMessage) {
  engine::ByteWriter w;
  Utils::WriteString(w, "");
  // Major version 2. The reader stops after the two versions, so the file needs no records.
  w.WriteInt32(2);
  w.WriteInt32(1);
  auto d = MapBinaryImporterManager::LoadFromBytes(w.Data(), "maps/m2.bytes");
  EXPECT_EQ(d->map.width, 0);
  EXPECT_TRUE(d->map.mapLayers.empty());
  EXPECT_TRUE(records.Messages().empty());

  // Version 1 is built in, so this second importer is dropped. The table belongs to the process,
  // and a version registered here would stay for the tests that follow.
  MapBinaryImporterManager::RegisterImporter(std::make_unique<MapBinaryImporterV1>());
  EXPECT_NE(MapBinaryImporterManager::GetImporter(1), nullptr);
  EXPECT_EQ(MapBinaryImporterManager::GetImporter(2), nullptr);
  // The cut is at the first dot, not the last, so ".v2" goes as well.
  EXPECT_EQ(MapBinaryImporterManager::MapName("Assets/Res/Map/mapData.v2.bytes"), "mapData");
  EXPECT_EQ(MapBinaryImporterManager::MapName("plain"), "plain");
}

TEST_F(MapFileTest, MalformedFilesGiveOneErrorLineTheEmptyDataAndAnEmptyRegistry) {
  const Bytes plain = WriteFull(15, false);
  const Bytes gz = WriteFull(15, true);
  // The sizes are free of the tail's real length, so each can be wrong on its own.
  const auto envelope = [](int32_t original, int32_t compressed, const Bytes& tail) {
    engine::ByteWriter w;
    Utils::WriteString(w, "comp");
    w.WriteInt32(original);
    w.WriteInt32(compressed);
    w.WriteBytes(tail);
    return w.Take();
  };
  const Bytes member = engine::GzipDeflate(Bytes(plain.begin() + 4, plain.end()));
  Bytes damaged = gz;
  // This hits the compressed data, well ahead of the 8-byte trailer. It may surface as a broken
  // stream or as a failed checksum, so the case expects no more than "gzip" in the message.
  damaged[damaged.size() - 40] ^= 0x5A;
  // The file stops making sense at the object count n; the error has to name that count before any
  // object is read.
  const auto count = [](int32_t n) {
    return HandMade(15, 1, [n](engine::ByteWriter& w) {
      LayerHeader(w, MapLayerType::kModelLayer, 1, "m");
      w.WriteSingle(1);
      w.WriteSingle(1);
      w.WriteInt32(n);
    });
  };
  // 65536 x 65536 is 2^32 cells, a product that would be 0 in 32 bits and look like an empty grid.
  const auto grid = [](int32_t rows, int32_t cols) {
    return HandMade(15, 1, [=](engine::ByteWriter& w) {
      LayerHeader(w, MapLayerType::kGridModelLayer, 1, "g");
      w.WriteInt32(rows);
      w.WriteInt32(cols);
      w.WriteSingle(1);
      w.WriteSingle(1);
      w.WriteInt32(0);
    });
  };
  const auto sized = [](float width, float height) { return HandMade(15, 0, [](engine::ByteWriter&) {}, width, height); };
  Bytes cutShort = HandMade(15, 0, [](engine::ByteWriter&) {});
  // Leaves 2 of the 4 bytes of the last count, so a single number ends early.
  cutShort.resize(cutShort.size() - 2);
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  // The plain file ends with an array of 6 integers, 24 bytes. With 9 bytes gone 15 are left, so
  // its count is refused before any element is read. Cutting 9 bytes off the gzip file moves the
  // computed start of the member from 16 to 7, where no gzip data begins. An envelope of 10 bytes
  // holds the tag's 8 and half of the original size.
  const Case cases[] = {
      {"plain file cut short", cutShort, "data ends early"},
      {"plain file cut in an array", Bytes(plain.begin(), plain.end() - 9), "count 6 of integers exceeds the data left"},
      {"gzip member cut short", Bytes(gz.begin(), gz.end() - 9), "gzip"},
      {"damaged gzip member", damaged, "gzip"},
      {"negative count", count(-2), "negative count -2 of model objects"},
      {"count beyond the data", count(1'000'000), "count 1000000 of model objects exceeds the data left"},
      {"rows x columns beyond the data", grid(65536, 65536), "65536 x 65536 grid cells exceed the data left"},
      {"negative rows", grid(-1, 4), "negative size -1 x 4"},
      {"a map wider than any", sized(1e12f, 1e12f), "map width is 1e+12, outside 0 to 100000"},
      {"a map higher than any", sized(1800, 100001), "map height is 100001, outside 0 to 100000"},
      {"a map of no number", sized(std::nanf(""), 1800), "map width is nan"},
      {"negative compressed size", envelope(10, -1, member), "negative compressed size"},
      {"compressed size beyond the file", envelope(10, 100000, member), "beyond the file"},
      {"negative original size", envelope(-5, static_cast<int32_t>(member.size()), member), "negative original size"},
      {"original size above the maximum", envelope(0x7fffffff, static_cast<int32_t>(member.size()), member),
       "above the maximum"},
      {"envelope cut short", Bytes(gz.begin(), gz.begin() + 10), "data ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config::BaseObject::Clear();
    auto d = MapBinaryImporterManager::LoadFromBytes(c.file, "maps/bad.bytes");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->map.width, 0);
    EXPECT_TRUE(d->map.mapLayers.empty());
    // Several of these files fail long after their templates were read, so this shows that nothing
    // of the partial tree is handed out.
    EXPECT_TRUE(d->modelTemplates.modelTemplates.empty());
    // Objects made before the failure had registered their ids; the error path has to empty the
    // registry.
    EXPECT_EQ(config::BaseObject::RegisteredCount(), 0u);
    const auto lines = records.Messages();
    // One line per failure, and it must name the path, the offset and the reason.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("maps/bad.bytes"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("offset "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
}

TEST_F(MapFileTest, TheWriterRefusesWhatWouldNotReadBack) {
  struct Case {
    const char* name;
    // Changes one thing in an otherwise complete tree, so that the refusal can have no other
    // cause.
    std::function<void(VarnholtData&)> spoil;
    int minor;
    const char* message;
  };
  // Each tree could be written but would not come back the same. A grid object of id 0 would be
  // taken for an empty cell, a blend tile below 1 for a bare id, and the position of an object of
  // id 0 has no place in the file. With xTileCount at 4, two rows need 8 cells and there are 6.
  // Minor 0 and 16 lie just outside the versions 1 to 15.
  const Case cases[] = {
      {"grid object of id 0",
       [](VarnholtData& d) { Layer<config::GridModelLayerData>(d, 0).objects[1]->SetID(0); }, 15,
       "layer 10 \"LayerFrontTile\" cell 1: an object of id 0 would read back as an empty cell"},
      {"blend tile of id 0",
       [](VarnholtData& d) { Layer<config::BlendTerrainLayerData>(d, 2).tiles[0]->SetID(0); }, 15,
       "tile 0: an id below 1"},
      {"blend tile of id -3",
       [](VarnholtData& d) { Layer<config::BlendTerrainLayerData>(d, 2).tiles[3]->SetID(-3); }, 15,
       "tile 3: an id below 1"},
      {"id 0 placed elsewhere",
       [](VarnholtData& d) { Layer<config::ModelLayerData>(d, 1).objects[0]->position = {1, 0, 0}; }, 15,
       "layer 11 \"LayerFreeObject\" object 0: an id of 0 stores no placement"},
      {"grid of the wrong size", [](VarnholtData& d) { Layer<config::GridModelLayerData>(d, 0).xTileCount = 4; }, 15,
       "6 cells for 2 x 4"},
      {"a kind without a record",
       [](VarnholtData& d) {
         // A layer kind for which the reader has no case; it is added behind the others, so they
         // are in order.
         d.map.mapLayers.push_back(std::make_unique<config::RuinLayerData>(
             30, "ruins", engine::Vector3{}, MapLayerLODConfig(), 1.0f, 1.0f,
             std::vector<std::unique_ptr<config::MapObjectData>>{}, 1.0f, 1, 1.0f, true));
       },
       15, "layer 30 \"ruins\": the map data file has no record for its kind"},
      {"a map wider than any", [](VarnholtData& d) { d.map.width = 1e12f; }, 15, "map width is 1e+12, outside 0 to"},
      {"minor 0", [](VarnholtData&) {}, 0, "minor version 0"},
      {"minor 16", [](VarnholtData&) {}, 16, "minor version 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, because spoil changes it in place.
    auto d = testing::FullMapData();
    c.spoil(*d);
    MapBinaryWriterV1::Options o;
    o.minorVersion = c.minor;
    try {
      MapBinaryWriterV1::Write(*d, o);
      // Reached only if the writer returned without throwing.
      ADD_FAILURE() << "written";
    } catch (const MapWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(MapFileTest, AMissingAssetGivesTheEmptyData) {
  // Goes through Load itself, where the lookup of the asset yields no bytes. The width of 0 and
  // the empty layer list are the marks of the empty data.
  auto d = MapBinaryImporterManager::Load("Assets/Res/Map/MapData/none.bytes");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->map.width, 0);
  EXPECT_TRUE(d->map.mapLayers.empty());
}

}  // namespace
}  // namespace KXW::Map
