// Far-LOD terrain: the terrain LOD file (writer, reader and its refusals),
// the split of default and far LODs, the far grids' delta and LOD switches,
// the builder's checks, and the debug component.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gui/Gui.h"
#include "engine/runtime/Debug.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapMgr.h"
#include "map/layers/terrain/TerrainLODFile.h"
#include "map/layers/terrain/TerrainTesting.h"

namespace {

using engine::Rect;
using engine::Vector3;
using KXW::Map::Rect2D;
using KXW::Map::TerrainLODFile;

// A layer that reads its terrain LOD file from memory.
class FileLayer : public BlendTerrainLayer {
 public:
  // An empty optional stands for a map without the file, while an optional holding an empty vector
  // is a file of zero bytes, which the reader refuses.
  explicit FileLayer(std::optional<std::vector<uint8_t>> bytes) : mBytes(std::move(bytes)) {}
  // Answers with the same bytes whatever path is asked for and notes the path, so a test can check
  // both where the layer looked and how often.
  std::optional<std::vector<uint8_t>> LoadLODFileBytes(const std::string& path) const override {
    paths.push_back(path);
    return mBytes;
  }
  // Mutable because the override that fills it is const.
  mutable std::vector<std::string> paths;

 private:
  std::optional<std::vector<uint8_t>> mBytes;
};

// Adds far-LOD assets, a file builder and a recorder of activity changes to the terrain fixture.
// The usual path is File, then WriteTerrainLODFile, then LoadWith, then Show, after which a test
// looks at the layer's data and view.
class TerrainLODTest : public KXW::Map::testing::TerrainTest {
 public:
  static constexpr const char* kFarA = "Assets/map/terrain/far_a.prefab";
  static constexpr const char* kFarB = "Assets/map/terrain/far_b.prefab";

 protected:
  // Gives both far prefabs a model template before a layer loads. The ids 601 and 602 lie clear of
  // the base fixture's, which run from 501 to 555, so a block's template id tells which asset it
  // got.
  TerrainLODTest() {
    for (auto [path, id] : {std::pair{kFarA, 601}, std::pair{kFarB, 602}})
      map.AddModelTemplate(path, Rect(-20, -20, 40, 40), false, {}, {}, nullptr, id, false, false);
  }

  struct Far {
    float height;
    int32_t blockSize, realBlockSize;
  };
  // Grids covering a side x side tile grid, blocks at their centres alternating the two assets.
  static TerrainLODFile File(int32_t side, const std::vector<Far>& settings) {
    // Builds one grid per setting, in the same order, so grid i belongs to setting i.
    TerrainLODFile f;
    f.assetPaths = {kFarA, kFarB};
    for (const Far& s : settings) {
      TerrainLODFile::Grid& g = f.grids.emplace_back();
      // Whole blocks only: side 16 gives 4 x 4 blocks at real block size 4 and 2 x 2 at 8. A side
      // that does not divide evenly would leave its last tiles uncovered.
      g.rows = g.cols = side / s.realBlockSize;
      // Rows run along z and columns along x. Block column 2, row 1 at real block size 4 is
      // centred on (2.5 x 40, 1.5 x 40) = (100, 60) and takes asset (1 + 2) % 2 = 1, which is
      // kFarB.
      for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c)
          g.blocks.push_back({Vector3((c + 0.5f) * s.realBlockSize * kTile, 0, (r + 0.5f) * s.realBlockSize * kTile),
                              (r + c) % 2});
      f.settings.push_back({s.height, s.blockSize, s.realBlockSize});
    }
    return f;
  }
  // A 16 x 16 layer of full tiles, with lodCount LODs, reading these bytes as its file.
  FileLayer* LoadWith(std::optional<std::vector<uint8_t>> bytes, int32_t lodCount = 6) {
    // Fills every cell with index 15, one of the full tiles that both asset groups have, while the
    // type alternates between groups 0 and 1 like a chessboard.
    std::vector<Tile> tiles;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) tiles.push_back({x, y, 15, (x + y) % 2});
    // The fixture keeps the record because Load is handed a bare pointer to it.
    records.push_back(Record(16, 16, lodCount, tiles));
    auto layer = std::make_shared<FileLayer>(std::move(bytes));
    // Sharing the layer with the fixture keeps the returned raw pointer valid until the fixture's
    // destructor, which calls OnDestroy on it.
    layers.push_back(layer);
    layer->Load(records.back().get());
    return layer.get();
  }
  // With the default six LODs these two settings become LOD 4, a 4 x 4 grid, and LOD 5, a 2 x 2
  // grid.
  static std::vector<uint8_t> TwoFarLODs() { return KXW::Map::WriteTerrainLODFile(File(16, {{100, 4, 4}, {300, 2, 8}})); }

  // Every activity change of a layer's data, in order, still passed on to its view.
  struct Change {
    int32_t x, y;
    bool active;
    int32_t lod;
    bool operator==(const Change&) const = default;
  };
  // Puts a recorder between the layer's data and its view. The view call has to stay in the
  // callback, or the data would change while the shown objects stood still. The callback holds
  // bare pointers to the fixture and the view, so both must outlive its use.
  void Watch(BlendTerrainLayer* layer) {
    BlendTerrainLayerView* view = layer->layerView();
    layer->layerData()->SetTerrainObjectActiveCallback([this, view](IMapObjectData* o, int32_t x, int32_t y, int32_t lod) {
      // The active flag is read from the object at the time of the call, so the record also shows
      // that the state was set before the callback ran.
      changes.push_back({x, y, o->IsObjActive(), lod});
      view->OnObjectActiveStateChange(o, x, y, lod);
    });
  }
  std::vector<Change> changes;
};

TEST_F(TerrainLODTest, TheWriterAndReaderAgreeAndTrailingBytesAreIgnored) {
  TerrainLODFile f = File(16, {{100, 4, 4}, {300, 2, 8}});
  // A path of length 0 must survive the round trip too; no block names it, so it changes nothing
  // else.
  f.assetPaths.push_back("");
  std::vector<uint8_t> bytes = KXW::Map::WriteTerrainLODFile(f);
  KXW::Map::TerrainLODFileResult read = KXW::Map::ReadTerrainLODFile(bytes, 6);
  ASSERT_TRUE(read.file) << read.error;
  EXPECT_EQ(read.file->assetPaths, f.assetPaths);
  ASSERT_EQ(read.file->grids.size(), 2u);
  EXPECT_EQ(read.file->grids[1].rows, 2);
  // Index 3 in two columns is row 1, column 1: its centre is 1.5 x 8 x 10 = 120 on both axes, and
  // its asset is (1 + 1) % 2 = 0.
  EXPECT_EQ(read.file->grids[1].blocks[3].position, Vector3(120, 0, 120));
  EXPECT_EQ(read.file->grids[1].blocks[3].assetIndex, 0);
  EXPECT_EQ(read.file->settings[1].realBlockSize, 8);
  EXPECT_FLOAT_EQ(read.file->settings[1].cameraHeight, 300);
  EXPECT_EQ(read.trailingBytes, 0u);
  bytes.insert(bytes.end(), {1, 2, 3});
  EXPECT_EQ(KXW::Map::ReadTerrainLODFile(bytes, 6).trailingBytes, 3u);

  std::vector<KXW::Map::TerrainLODGrid> grids;
  std::vector<TerrainRenderTextureLODSetting> settings;
  // The static loader is called without a layer: it reads the bytes, logs what the reader reports
  // and makes a map object for each block.
  BlendTerrainLayer::LoadLODData(bytes, "x/terrain_lod_data.bytes", 6, grids, settings);
  EXPECT_EQ(grids.size(), 2u);
  const auto messages = dcapture.TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "terrain LOD file x/terrain_lod_data.bytes: 3 bytes after the last setting are ignored");
  // No layer takes these grids over, so the test has to take their objects out of the map itself.
  for (auto& g : grids)
    for (auto& b : g.blocks) map.DestroyObject(b.get());
}

TEST_F(TerrainLODTest, ARefusedFileLeavesNoFarLODsAndNothingRegistered) {
  const std::vector<uint8_t> good = TwoFarLODs();
  // Offsets: asset count 0, path 0 at 4 (length) and 8 (bytes), path 1 at 39; grid count at 74.
  const size_t gridCountAt = 4 + 2 * (4 + std::string(kFarA).size());
  // Keeps the first n bytes, as a file cut short would.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
  // Overwrites four bytes with a little-endian value. The cast to unsigned before shifting makes a
  // negative value such as -1 come out as plain 0xFF bytes.
  auto with = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    return b;
  };
  // Damages the values and not the bytes: the writer must write them out as given, without checks
  // of its own, or these cases would never reach the reader.
  auto edited = [&](const std::function<void(TerrainLODFile&)>& edit) {
    TerrainLODFile f = File(16, {{100, 4, 4}, {300, 2, 8}});
    edit(f);
    return KXW::Map::WriteTerrainLODFile(f);
  };
  // Skips the grid count and the first grid's rows and columns, three int32 values of 4 bytes.
  const size_t firstBlock = gridCountAt + 12;
  // Counted from the end: the setting count takes 4 bytes, and two settings of three 4-byte values
  // take 24.
  const size_t settingsAt = good.size() - 4 - 2 * 12;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t lodCount;
    const char* problem;
  };
  // The cut points follow the layout. Path 0's bytes start at 8, so a cut at 20 leaves 12 of its
  // 31; path 1's length starts at 39, so a cut at 41 leaves two of its four bytes. In the 64-bit
  // case rows and columns are both 2^30, and times 16 bytes that is 2^64, which wraps to 0 and
  // would seem to fit in the 0 bytes left if the sizes were simply multiplied.
  const std::vector<Case> cases = {
      {"empty", {}, 6, "offset 0: the file ends inside asset count"},
      {"cut in the asset count", cut(2), 6, "ends inside asset count"},
      {"cut after the asset count", cut(6), 6, "asset count 2 is more than the 2 bytes left can hold"},
      {"cut in a path length", cut(41), 6, "ends inside asset path 1"},
      {"cut in a path", cut(20), 6, "asset path 0 length 31 runs past the end"},
      {"cut in the grid count", cut(gridCountAt + 2), 6, "ends inside grid count"},
      {"cut after the grid count", cut(gridCountAt + 6), 6, "grid count 2 is more than the 2 bytes left can hold"},
      {"cut in a block", cut(firstBlock + 5), 6, "is more than the"},
      {"cut in the setting count", cut(settingsAt + 1), 6, "ends inside setting count"},
      {"cut in the last setting", cut(good.size() - 2), 6, "setting count 2 is more than the 22 bytes left can hold"},
      {"negative asset count", with(0, -1), 6, "asset count -1 is negative"},
      {"huge asset count", with(0, 1 << 30), 6, "asset count 1073741824 is more than the"},
      {"negative grid count", with(gridCountAt, -2), 6, "grid count -2 is negative"},
      {"negative rows", with(gridCountAt + 4, -4), 6, "grid 0 rows -4 is negative"},
      {"huge blocks", with(gridCountAt + 8, 1 << 28), 6, "grid 0 of 4 x 268435456 blocks"},
      {"rows x columns x 16 past 64 bits", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 64}, 6,
       "grid 0 of 1073741824 x 1073741824 blocks is more than the 0 bytes left hold"},
      {"negative setting count", with(settingsAt, -1), 6, "setting count -1 is negative"},
      {"an asset index past the list", edited([](TerrainLODFile& f) { f.grids[1].blocks[2].assetIndex = 2; }), 6,
       "grid 1 block 2 names asset 2 of 2"},
      {"a negative asset index", edited([](TerrainLODFile& f) { f.grids[0].blocks[0].assetIndex = -1; }), 6,
       "names asset -1"},
      {"fewer grids than settings", edited([](TerrainLODFile& f) { f.grids.pop_back(); }), 6, "2 settings but only 1 grids"},
      {"more settings than LODs", good, 1, "2 settings for a layer of 1 LODs"},
      {"real block size 0", edited([](TerrainLODFile& f) { f.settings[0].realBlockSize = 0; }), 6,
       "setting 0 has block size 4 and real block size 0"},
      {"block size 0", edited([](TerrainLODFile& f) { f.settings[1].blockSize = 0; }), 6, "block size 0"},
      {"a NaN position", edited([](TerrainLODFile& f) { f.grids[0].blocks[5].position.z = NAN; }), 6,
       "grid 0 block 5 z is not a finite number"},
      {"an infinite height",
       edited([](TerrainLODFile& f) { f.settings[1].cameraHeight = std::numeric_limits<float>::infinity(); }), 6,
       "setting 1 camera height is not a finite number"},
  };
  const int32_t objects = map.objectCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start with an entry in them, so finding them empty proves that a refusal clears
    // them and does not just leave them alone.
    std::vector<KXW::Map::TerrainLODGrid> grids(1);
    std::vector<TerrainRenderTextureLODSetting> settings{{1, 1}};
    BlendTerrainLayer::LoadLODData(c.bytes, "Assets/Res/Map/Test/Res/terrain_lod_data.bytes", c.lodCount, grids,
                                   settings);
    EXPECT_TRUE(grids.empty());
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(map.objectCount(), objects) << "no block object was made";
    // Taking the messages inside the loop empties the capture, so the next case again expects
    // exactly one.
    const auto messages = dcapture.TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("terrain LOD file Assets/Res/Map/Test/Res/terrain_lod_data.bytes refused (offset "),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(c.problem), std::string::npos) << messages[0];
  }

  // Through the layer: a refused file leaves every LOD a default one.
  FileLayer* layer = LoadWith(cut(30));
  // Comparing the whole list also proves that one load asks for the file once.
  EXPECT_EQ(layer->paths, std::vector<std::string>{"Assets/Res/map/MapData/Res/terrain_lod_data.bytes"})
      << "under the map's data folder";
  EXPECT_EQ(layer->layerData()->defaultLODCount(), 6);
  EXPECT_TRUE(layer->layerData()->otherLODTiles().empty());
  EXPECT_EQ(layer->layerView()->gridCount(), 6);
}

TEST_F(TerrainLODTest, SixLODsAndTwoSettingsGiveFourDefaultLODsAndTheFarGrids) {
  FileLayer* layer = LoadWith(TwoFarLODs());
  RenderTextureBlendTerrainLayerData* data = layer->layerData();
  // Far LODs take the top of the range: 6 LODs less 2 settings leaves 0 to 3 as default ones.
  EXPECT_EQ(data->defaultLODCount(), 4);
  ASSERT_EQ(data->otherLODTiles().size(), 2u);
  EXPECT_EQ(layer->layerView()->gridCount(), 6);
  EXPECT_FALSE(data->IsFarLOD(3));
  EXPECT_TRUE(data->IsFarLOD(4));
  EXPECT_EQ(data->GetLODDimension(3), engine::Vector2Int(16, 16));
  EXPECT_EQ(data->GetLODDimension(4), engine::Vector2Int(4, 4));
  EXPECT_EQ(data->GetLODDimension(5), engine::Vector2Int(2, 2));
  // A far LOD finds its grid by subtracting the default count: 5 - 4 = 1.
  EXPECT_EQ(data->GetLODTile(5, 1, 0), data->otherLODTiles()[1].At(1, 0));
  // The default LODs share the layer's own tiles, so LOD 3 gives the very object that GetTile
  // does.
  EXPECT_EQ(data->GetLODTile(3, 1, 0), data->GetTile(1, 0));
  IMapObjectData* block = data->GetLODTile(4, 2, 1);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->GetPosition(), Vector3(100, 0, 60));
  EXPECT_EQ(block->GetModelTemplateID(), 602);
  EXPECT_EQ(block->GetScale(), Vector3(1, 1, 1));
  const Vector3 turned = block->GetRotation() * Vector3(1, 0, 0);
  EXPECT_NEAR(turned.x, -1, 1e-5) << "180 degrees about the vertical axis";
  EXPECT_NEAR(turned.z, 0, 1e-5);
  EXPECT_EQ(data->GetLODTileViewRect(Rect(0, 0, 100, 100), 4), Rect2D(0, 0, 3, 3)) << "floor 0, ceiling of 2.5";
  EXPECT_EQ(data->GetLODTileViewRect(Rect(0, 0, 80, 80), 4), Rect2D(0, 0, 2, 2)) << "an edge on a block border";
  // Blocks of LOD 5 are 80 m wide, so 100 / 80 = 1.25 goes up to 2. The default LOD in the next
  // check divides by the 10 m tile instead.
  EXPECT_EQ(data->GetTerrainViewRect(5, Rect(0, 0, 100, 100)), Rect2D(0, 0, 2, 2));
  EXPECT_EQ(data->GetTerrainViewRect(3, Rect(0, 0, 100, 100)), Rect2D(0, 0, 10, 10));

  // The default view, then far LOD 4 (grid 0), then 5 (grid 1): each view replaces the last.
  Show(layer, Rect(0, 0, 55, 55), 0.5f);
  // Tiles 0 to 5 on both axes, since 55 / 10 goes down to 5; both ends count, which makes 6 x 6.
  EXPECT_EQ(data->visibleObjects().size(), 36u);
  EXPECT_TRUE(Show(layer, Rect(0, 0, 55, 55), 4.5f));
  ASSERT_EQ(layer->GetCurrentLOD(), 4);
  // 55 / 40 = 1.375 goes up to 2, and both ends count, so three blocks are shown per axis.
  EXPECT_EQ(data->visibleObjects().size(), 9u) << "blocks 0..2 by 0..2: the ceiling reaches one block further";
  EXPECT_EQ(layer->layerView()->shownCount(), 9u);
  EXPECT_EQ(layer->layerView()->GetSceneObject(1, 1, 4)->GetTransform()->Position(), Vector3(60, 0, 60));
  // Beyond the far grid only its cells take part.
  Show(layer, Rect(-500, -500, 2000, 2000), 4.5f);
  EXPECT_EQ(data->visibleObjects().size(), 16u);
  EXPECT_TRUE(Show(layer, Rect(0, 0, 55, 55), 5.5f));
  // 55 / 80 goes up to 1, so blocks 0 and 1 are in view on both axes.
  EXPECT_EQ(data->visibleObjects().size(), 4u) << "the whole 2 x 2 grid";
  EXPECT_EQ(layer->layerView()->shownCount(), 4u);
  EXPECT_EQ(layer->layerView()->GetSceneObject(0, 0, 5)->Name(), std::string(kFarA) + "(Clone)");
  EXPECT_TRUE(Show(layer, Rect(0, 0, 55, 55), 0.5f));
  // Going back to a default LOD must also take the far blocks away, or the counts would come to
  // more than 36.
  EXPECT_EQ(data->visibleObjects().size(), 36u);
  EXPECT_EQ(layer->layerView()->shownCount(), 36u);

  // A push at a far LOD changes the tile only.
  Show(layer, Rect(0, 0, 55, 55), 4.5f);
  layer->PushTile(0, 0, 3, 1, false);
  EXPECT_EQ(layer->layerView()->shownCount(), 9u);
  EXPECT_FALSE(layer->GetTile(0, 0)->IsObjActive());
}

TEST_F(TerrainLODTest, WithoutAFileEveryLODShowsTheTileGrid) {
  FileLayer* layer = LoadWith(std::nullopt);
  EXPECT_EQ(layer->layerData()->defaultLODCount(), 6);
  EXPECT_EQ(layer->layerView()->gridCount(), 6);
  // The record starts LOD i at zoom i, so cutting off the fraction gives the expected LOD. The
  // viewport reaches tile 2 on both axes at every one of these zooms, hence nine objects each
  // time.
  for (float zoom : {0.5f, 2.5f, 5.5f}) {
    Show(layer, Rect(0, 0, 25, 25), zoom);
    const int32_t lod = layer->GetCurrentLOD();
    EXPECT_EQ(lod, static_cast<int32_t>(zoom));
    EXPECT_EQ(layer->layerView()->shownCount(), 9u);
    EXPECT_TRUE(layer->layerView()->GetSceneObject(2, 2, lod));
  }
}

TEST_F(TerrainLODTest, ASwitchBetweenDefaultLODsHidesTheOldViewThenShowsTheNew) {
  FileLayer* layer = LoadWith(TwoFarLODs());
  Show(layer, Rect(0, 0, 15, 15), 1.5f);
  ASSERT_EQ(layer->GetCurrentLOD(), 1);
  // Watching starts after the first view, so the four tiles it showed are not among the recorded
  // changes.
  Watch(layer);
  // The viewport spans x 10 to 25 and z 0 to 5, which is tiles 1 and 2 of row 0. Tile (1, 0) is in
  // both views and is still hidden at LOD 1 and shown again at LOD 2, because its scene object
  // belongs to one LOD.
  EXPECT_TRUE(Show(layer, Rect(10, 0, 15, 5), 2.5f));
  EXPECT_EQ(changes, (std::vector<Change>{{0, 0, false, 1}, {1, 0, false, 1}, {0, 1, false, 1}, {1, 1, false, 1},
                                          {1, 0, true, 2}, {2, 0, true, 2}}));
  EXPECT_FALSE(layer->layerView()->GetSceneObject(1, 0, 1));
  EXPECT_TRUE(layer->layerView()->GetSceneObject(1, 0, 2));

  // The same tile shown again still reaches the view; a LOD of N only keeps the viewport.
  changes.clear();
  RenderTextureBlendTerrainLayerData* data = layer->layerData();
  data->SetObjectActive(data->GetTile(1, 0), 1, 0, true, 2);
  EXPECT_EQ(changes, (std::vector<Change>{{1, 0, true, 2}}));
  EXPECT_EQ(layer->layerView()->shownCount(), 2u);
  changes.clear();
  // The layer has LODs 0 to 5, so 6 is one past the last.
  data->OnLODChanged(2, 6, Rect(1, 2, 3, 4));
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(data->lastViewport(), Rect(1, 2, 3, 4));
}

TEST_F(TerrainLODTest, TheExtraLODFollowsTheMapCameraHeight) {
  engine::SceneObject* root = engine::SceneObject::Create("Root");
  engine::SceneObject* cam = engine::SceneObject::Create("MapCamera");
  cam->GetTransform()->SetParent(root->GetTransform(), false);
  cam->AddComponent<MapCamera>();
  // Init comes after the camera has been put under the root that it is given.
  KXW::Map::MapMgr::Init(root);
  FileLayer* layer = LoadWith(KXW::Map::WriteTerrainLODFile(File(16, {{100, 4, 4}, {300, 2, 8}})));
  // A setting applies from its own height upward: 300 already gives 1, 200 stays at 0, and 50 lies
  // below the first setting and gives -1. Past the last setting the index stays at 1.
  for (auto [height, extra] : std::vector<std::pair<float, int32_t>>{{200, 0}, {300, 1}, {50, -1}, {1000, 1}}) {
    cam->GetTransform()->SetPosition(Vector3(0, height, 0));
    EXPECT_EQ(layer->layerData()->CalculateExtraLODFromCameraHeight(), extra) << height;
  }
  // The manager's state is static and would otherwise carry this camera into later tests.
  KXW::Map::MapMgr::ResetForTests();
}

TEST_F(TerrainLODTest, TheBuilderChecksItsSettingsAndPlacesBlocksAtTheirCentres) {
  auto square = std::make_shared<KXW::Map::BlendTerrainLayerData>(
      MapLayerDataHeader(90, "Square", 30, 30, 10, 10, GridType::Rectangle, {}), nullptr);
  auto tall = std::make_shared<KXW::Map::BlendTerrainLayerData>(
      MapLayerDataHeader(91, "Tall", 40, 30, 10, 10, GridType::Rectangle, {}), nullptr);
  // Sets the real block sizes directly, so the check can be tried without CreateLODDatas working
  // them out.
  auto sized = [](std::vector<int32_t> real) {
    std::vector<TerrainRenderTextureLODSetting> s;
    for (int32_t r : real) s.emplace_back(100, r).SetRealBlockSize(r);
    return s;
  };
  using Creator = RenderTextureTerrainLODDataCreator;
  // The 40 x 30 layer is refused. On the 30 x 30 one, 4 leaves a remainder and 0 cannot divide at
  // all, while 3 and 15 both fit evenly.
  EXPECT_FALSE(Creator::CheckValidation(*tall, sized({3})));
  EXPECT_FALSE(Creator::CheckValidation(*square, sized({4})));
  EXPECT_FALSE(Creator::CheckValidation(*square, sized({0})));
  EXPECT_TRUE(Creator::CheckValidation(*square, sized({3, 15})));

  Creator creator;
  // Block sizes multiply up from one LOD to the next: 3 tiles, then 5 blocks of 3, which is 15
  // tiles. The grids therefore have 30 / 3 = 10 and 30 / 15 = 2 rows.
  creator.CreateLODDatas(*square, {{100, 3}, {300, 5}}, "Assets/Res/Map", nullptr);
  ASSERT_EQ(creator.mLODSettings.size(), 2u);
  EXPECT_EQ(creator.mLODSettings[1].realBlockSize(), 15);
  ASSERT_EQ(creator.mOtherLODTiles.size(), 2u);
  EXPECT_EQ(creator.mOtherLODTiles[0].rows, 10);
  // Index 11 in ten columns is row 1, column 1, centred on 1.5 x 3 x 10 = 45.
  EXPECT_EQ(creator.mOtherLODTiles[0].tiles[11].position, Vector3(45, 0, 45)) << "block (1, 1) of 3 x 3 tiles";
  EXPECT_EQ(creator.mOtherLODTiles[1].rows, 2);
  EXPECT_EQ(creator.mOtherLODTiles[1].tiles[3].position, Vector3(0, 0, 0)) << "no template step: the origin";
  EXPECT_EQ(creator.mOtherLODTiles[1].tiles[3].assetIndex, 0);

  Creator refused;
  refused.CreateLODDatas(*square, {{100, 4}}, "Assets/Res/Map", nullptr);
  EXPECT_TRUE(refused.mOtherLODTiles.empty());
}

TEST_F(TerrainLODTest, TheDebugComponentLabelsTheLODsAndBoxesTheViewports) {
  FileLayer* layer = LoadWith(TwoFarLODs());
  Show(layer, Rect(0, 0, 40, 20), 1.5f);
  // This has to follow Show, which sets the map's viewport as well; now the layer's last viewport
  // and the map's differ, and the two boxes can be told apart.
  map.SetViewport(Rect(10, 10, 40, 20));
  auto* debug = engine::SceneObject::Create("Debug")->AddComponent<RenderTextureBlendTerrainLayerDataDebug>();
  debug->layerData = std::static_pointer_cast<RenderTextureBlendTerrainLayerData>(layer->layerData()->shared_from_this());
  engine::GUI::BeginEvent();
  debug->OnGUI();
  engine::GUI::EndEvent();
  ASSERT_EQ(engine::GUI::Drawn().size(), 1u);
  EXPECT_EQ(engine::GUI::Drawn()[0].text, "current lod: 1, last lod: 0");

  // Clears shapes drawn earlier, so the count below covers this one call.
  engine::Debug::ResetForTests();
  debug->OnDrawDebugShapes();
  const auto& shapes = engine::Debug::Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  // Rect x and y become world x and z: the middle of (0, 0, 40, 20) is (20, 0, 10).
  EXPECT_EQ(shapes[0].center, Vector3(20, 0, 10));
  EXPECT_EQ(shapes[0].size, Vector3(40, 0, 20));
  EXPECT_EQ(shapes[0].color, engine::Color::Cyan());
  EXPECT_EQ(shapes[1].center, Vector3(30, 0, 20));
  EXPECT_EQ(shapes[1].color, engine::Color::Blue());
  // The component must put the shared draw colour back after its coloured boxes.
  EXPECT_EQ(engine::Debug::DrawColor(), engine::Color::White());
  // The drawn labels and shapes are static and would otherwise reach the next test.
  engine::GUI::ResetForTests();
  engine::Debug::ResetForTests();
}

}  // namespace
