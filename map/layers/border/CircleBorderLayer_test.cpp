// The circle border layer on a loaded map: the factory's layer, the model choice per level, the crossfade band.
#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/CrossfadeModel.h"
#include "map/core/Map.h"
#include "map/core/ModelBase.h"
#include "map/core/VarnholtData.h"
#include "map/layers/border/CircleBorderLayer.h"

namespace {

using engine::Rect;
using engine::Vector3;
namespace config = KXW::Map::config;

class CircleBorderTest : public engine::testing::EngineTest {
 protected:
  explicit CircleBorderTest(bool editor = false) : map(editor) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
    config::VarnholtData data{1000, 800, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(
        KXW::Map::ModelTemplateLODInfo{{0, 1, 2, 3}, {"ring0", "ring1", "ring2", "ring3"}});
    map.AddModelTemplate("ring", Rect(-1, -1, 2, 2), false, {}, {}, info, 77, false, false);
  }
  ~CircleBorderTest() override {
    map.Unload();
    Map::currentMap = nullptr;
  }

  // Pieces 101 (unflagged) at (100, 100) and 102 (flagged) at (900, 700); change zooms 0, 1, 2, 3.
  std::shared_ptr<CircleBorderLayer> Layer(int32_t combine, bool withLODs = true) {
    std::vector<std::unique_ptr<config::MapObjectData>> pieces;
    for (int i = 1; i <= 2; ++i) {
      auto p = std::make_unique<config::CircleBorderData>();
      p->SetID(100 + i);
      p->position = i == 1 ? Vector3{100, 0, 100} : Vector3{900, 0, 700};
      p->modelTemplateID = 77;
      p->isAlwaysVisibleAtHigherLODs = i == 2;
      pieces.push_back(std::move(p));
    }
    config::MapLayerLODConfig lods;
    lods.lodConfigs.clear();
    if (withLODs) lods.lodConfigs = {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, false}};
    record = std::make_unique<config::CircleBorderLayerData>(30, "LayerBorder", Vector3{}, lods, 1000, 800,
                                                             std::move(pieces), combine);
    auto layer = std::make_shared<CircleBorderLayer>();
    layer->Load(record.get());
    return layer;
  }

  // (current, new) LOD of the piece's crossfade model; (-1, -1) for any other model.
  static std::pair<int32_t, int32_t> Fade(CircleBorderLayer& layer, int32_t id) {
    MapObjectView* view = layer.layerView()->GetObjectView(id);
    auto* fade = view ? dynamic_cast<CrossfadeModel*>(view->model()) : nullptr;
    return fade ? std::pair{fade->currentLOD(), fade->newLOD()} : std::pair{-1, -1};
  }

  Map map;
  MapCamera* camera = nullptr;
  std::unique_ptr<config::CircleBorderLayerData> record;
};

TEST_F(CircleBorderTest, TheFactoryMakesAnEmptyLayerCombinedFromLevelOne) {
  auto* made = dynamic_cast<CircleBorderLayer*>(map.CreateCircleBorderLayer("border", 400, 300, 0));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->borderData()->combineBorderLOD(), 1);
  EXPECT_EQ(made->GetBorderAssetPath(), std::nullopt);
  EXPECT_FALSE(made->asyncLoading());
  // Its one level leaves the combine level outside the table: the band of zoom 0.
  const float h = map.CalculateCameraHeightFromZoom(0);
  EXPECT_EQ(made->borderView()->crossFadeLowerHeight(), h);
  EXPECT_EQ(made->borderView()->crossFadeUpperHeight(), h + 400);
}

TEST_F(CircleBorderTest, PiecesCrossfadeBelowTheCombineLevelAndFlaggedOnesAbove) {
  auto layer = Layer(2);
  EXPECT_FALSE(layer->asyncLoading()) << "pieces built after Load never wait for a loading task";
  EXPECT_EQ(layer->GetBorderAssetPath(), "ring0");
  const float h = map.CalculateCameraHeightFromZoom(2);
  EXPECT_EQ(layer->borderView()->crossFadeLowerHeight(), h);
  EXPECT_EQ(layer->borderView()->crossFadeUpperHeight(), h + 400);

  // Bounds: the flagged piece covers the whole square whatever its position.
  const auto& objects = layer->layerData()->objects();
  EXPECT_EQ(objects.at(102)->GetBounds(), Rect(0, 0, 1000000, 1000000));
  EXPECT_EQ(objects.at(101)->GetBounds(), Rect(99, 99, 2, 2));

  // Each row: zoom, expected (current, new) of the unflagged and the flagged piece.
  struct Row {
    float zoom;
    std::pair<int32_t, int32_t> plain, flagged;
  };
  const Row rows[] = {
      {0.5f, {0, 0}, {0, 0}},    // steady at 0
      {1.5f, {1, 1}, {1, 1}},    // steady at 1, the old level below 2
      {2.5f, {-1, -1}, {1, 2}},  // rising into the combined levels fades the flagged piece in; the other draws nothing
      {3.5f, {-1, -1}, {2, 3}},
      {2.5f, {-1, -1}, {2, 2}},  // falling among the combined levels: its own level, steady
      {1.5f, {1, 1}, {1, 1}},    // falling below: steady at 1
  };
  for (const Row& r : rows) {
    layer->UpdateViewport(Rect(0, 0, 1000, 800), r.zoom);
    SCOPED_TRACE(r.zoom);
    EXPECT_EQ(Fade(*layer, 101), r.plain);
    EXPECT_EQ(Fade(*layer, 102), r.flagged);
    if (r.plain.first < 0) {
      ASSERT_TRUE(layer->layerView()->GetObjectView(101));
      EXPECT_TRUE(dynamic_cast<ModelPlaceholder*>(layer->layerView()->GetObjectView(101)->model()));
    }
  }
}

TEST_F(CircleBorderTest, TheFactorysCombineLevelDrawsUnflaggedPiecesAtLevelZeroOnly) {
  auto layer = Layer(1);
  layer->UpdateViewport(Rect(0, 0, 1000, 800), 0.5f);
  EXPECT_EQ(Fade(*layer, 101), std::pair(0, 0));
  layer->UpdateViewport(Rect(0, 0, 1000, 800), 1.5f);
  EXPECT_EQ(Fade(*layer, 101), std::pair(-1, -1));
  EXPECT_EQ(Fade(*layer, 102), std::pair(0, 1));
  // A LOD-less change leaves the views as they are.
  layer->borderView()->SetZoom(2.5f, false);
  EXPECT_EQ(Fade(*layer, 102), std::pair(0, 1));
}

TEST_F(CircleBorderTest, ALayerWithoutLODsHasTheBandAtZero) {
  auto layer = Layer(2, false);
  EXPECT_EQ(layer->borderView()->crossFadeLowerHeight(), 0);
  EXPECT_EQ(layer->borderView()->crossFadeUpperHeight(), 0);
}

class CircleBorderEditorTest : public CircleBorderTest {
 protected:
  CircleBorderEditorTest() : CircleBorderTest(true) {}
};

TEST_F(CircleBorderEditorTest, TheEditorHasNoBandAndPlainModels) {
  auto layer = Layer(2);
  EXPECT_EQ(layer->borderView()->crossFadeLowerHeight(), 0);
  EXPECT_EQ(layer->borderView()->crossFadeUpperHeight(), 0);
  layer->UpdateViewport(Rect(0, 0, 1000, 800), 2.5f);
  ASSERT_TRUE(layer->layerView()->GetObjectView(101));
  EXPECT_EQ(Fade(*layer, 101), std::pair(-1, -1));
  EXPECT_EQ(Fade(*layer, 102), std::pair(-1, -1));
  EXPECT_FALSE(dynamic_cast<ModelPlaceholder*>(layer->layerView()->GetObjectView(101)->model()));
}

}  // namespace
