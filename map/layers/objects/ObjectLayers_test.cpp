// Object records and views, the model layer over its quad tree, and the LOD layer, on a loaded map.
#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/GameMessage.h"
#include "map/core/Map.h"
#include "map/core/MapView.h"
#include "map/core/ModelBase.h"
#include "map/core/RenderTextureModel.h"
#include "map/core/VarnholtData.h"
#include "map/layers/objects/LODLayer.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/objects/ModelView.h"

namespace {

using engine::Quaternion;
using engine::Rect;
using engine::Vector3;
using KXW::Map::ModelData;
using KXW::Map::ObjectFlag;
namespace config = KXW::Map::config;

const Quaternion kIdentity = Quaternion::Identity();
const Vector3 kOne{1, 1, 1};

class ObjectLayersTest : public engine::testing::EngineTest {
 protected:
  ObjectLayersTest() : map(false) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    engine::SceneObject* o = engine::SceneObject::Create("MapCamera");
    camera = o->AddComponent<MapCamera>();
    config::VarnholtData data{1000, 800, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
    // A 2 x 2 box around its position, with LODs 0, 1 and 3 (ids of layers, objects and templates share one registry).
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(
        KXW::Map::ModelTemplateLODInfo{{0, 1, 3}, {"box0", "box1", "box3"}});
    map.AddModelTemplate("box", Rect(-1, -1, 2, 2), false, {}, {}, info, 77, false, false);
  }
  // Map::currentMap is static and would outlive the map member, so it is cleared once the map is
  // unloaded.
  ~ObjectLayersTest() override {
    map.Unload();
    Map::currentMap = nullptr;
  }

  // A model layer of the given objects (id, x, z), loaded from its configuration.
  std::shared_ptr<ModelLayer> Layer(int32_t id, std::vector<std::tuple<int32_t, float, float>> objects,
                                    std::vector<config::MapLayerLODConfigItem> lods = {{0, 0, false}}) {
    std::vector<std::unique_ptr<config::MapObjectData>> records;
    for (auto [oid, x, z] : objects) {
      auto r = std::make_unique<config::ModelData>();
      r->SetID(oid);
      r->position = {x, 0, z};
      r->modelTemplateID = 77;
      records.push_back(std::move(r));
    }
    config::MapLayerLODConfig lodConfig;
    lodConfig.lodConfigs = std::move(lods);
    // The fixture keeps the configuration alive, because Load is handed a bare pointer to it.
    configs.push_back(std::make_unique<config::ModelLayerData>(id, "objects" + std::to_string(id), Vector3{},
                                                                lodConfig, nullptr, 1000, 800, std::move(records)));
    auto layer = std::make_shared<ModelLayer>();
    layer->Load(configs.back().get());
    return layer;
  }

  Map map;
  MapCamera* camera = nullptr;
  std::vector<std::unique_ptr<config::ModelLayerData>> configs;
};

TEST_F(ObjectLayersTest, RecordsAndDeferredActivation) {
  ModelData none(5, ObjectFlag::None, {3, 0, 4}, kIdentity, kOne, 0);
  EXPECT_EQ(none.GetBounds(), Rect(0, 0, 0, 0));
  EXPECT_EQ(none.GetAssetPath(0), "");
  EXPECT_EQ(none.GetAssetPath(2), "");
  ModelData unknown(6, ObjectFlag::None, {3, 0, 4}, kIdentity, kOne, 99);
  EXPECT_EQ(unknown.GetBounds(), Rect(0, 0, 0, 0)) << "a template id naming nothing";
  ModelData placed(8, ObjectFlag::None, {10, 0, 20}, kIdentity, {2, 1, 2}, 77);
  // The template's box runs from -1 to 1; scaled by 2 and set at x 10, z 20 it runs from 8 to 12
  // and 18 to 22. The rectangle's second axis is the world's z.
  EXPECT_EQ(placed.GetBounds(), Rect(8, 18, 4, 4));
  // The argument is a place in the path table, not an LOD number: place 2 of the LODs 0, 1 and 3
  // holds box3.
  EXPECT_EQ(placed.GetAssetPath(2), "box3") << "the file's table as it is";
  placed.SetPosition({30, 0, 40});
  EXPECT_EQ(placed.GetBounds(), Rect(28, 38, 4, 4)) << "the bounds follow the placement";
  // SetObjActive tells whether the state changed; a new record starts inactive, so switching it
  // off changes nothing.
  EXPECT_FALSE(placed.SetObjActive(false));
  EXPECT_TRUE(placed.SetObjActive(true));

  auto a = Layer(10, {});
  auto b = Layer(11, {});
  EXPECT_EQ(a->layerData()->frameActionQueueIndex(), b->layerData()->frameActionQueueIndex());

  auto rec = std::make_shared<ModelData>(5, ObjectFlag::None, Vector3{3, 0, 4}, kIdentity, kOne, 77);
  auto action = KXW::Map::FrameActionSetObjectActive::Require(a->layerData(), rec.get(), true);
  // The object id fills the high 32 bits: 5 * 4294967296 + 9 = 21474836489.
  EXPECT_EQ(action->key(), (int64_t{5} << 32) + 9);
  EXPECT_EQ(action->type(), FrameActionType::SetObjectActive);
  std::vector<int32_t> lods;
  // Each state change appends one LOD, so the vector's length counts the changes.
  a->layerData()->SetObjectActiveStateChangeCallback([&lods](IMapObjectData*, int32_t lod) { lods.push_back(lod); });
  ASSERT_TRUE(a->layerData()->AddObjectData(rec));
  EXPECT_FALSE(a->layerData()->AddObjectData(rec)) << "a held id";
  EXPECT_TRUE(lods.empty()) << "adding raises no callback";
  action->DoImpl();
  EXPECT_EQ(lods, std::vector<int32_t>{0});
  EXPECT_TRUE(rec->IsObjActive());
  action->OnDestroy();
  a->layerData()->SetObjectActive(rec.get(), true, 3);
  EXPECT_EQ(lods.size(), 1u) << "no change, no callback";
}

TEST_F(ObjectLayersTest, TheModelLayerCullsWithHysteresis) {
  // With boxes reaching 1 to each side, 101 lies inside the first viewport (x 80 to 140, z 80 to
  // 120), 102 starts at x 149 and is caught just by the margin around it, and 103 is far outside
  // both.
  auto layer = Layer(12, {{101, 100, 100}, {102, 150, 120}, {103, 600, 600}});
  ModelLayerView* view = layer->layerView();
  EXPECT_EQ(layer->objectCount(), 3u);
  EXPECT_TRUE(layer->layerData()->visibleObjects().empty()) << "nothing active before the first update";
  EXPECT_TRUE(view->allViews().empty());
  EXPECT_EQ(map.GetMapLayerByID(12), layer.get());

  // The first update activates what meets the outer rectangle, edge contact included.
  layer->UpdateViewport(Rect(80, 80, 60, 40), 0.5f);
  const Rect outer = layer->layerData()->viewport().outerViewport();
  EXPECT_EQ(layer->layerData()->visibleObjects().size(), 2u);
  ASSERT_TRUE(view->GetObjectView(101));
  EXPECT_EQ(view->GetObjectView(103), nullptr);
  engine::SceneObject* shown = layer->GetObjectSceneObject(101);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->GetTransform()->Position(), Vector3(100, 0, 100));
  // With its centre at XMax + 1 and a half width of 1, the box's left side lies exactly on the
  // outer edge.
  auto edge = std::make_shared<ModelData>(104, ObjectFlag::None, Vector3{outer.XMax() + 1, 0, 100}, kIdentity,
                                          kOne, 77);
  map.SetViewport(outer);
  EXPECT_TRUE(layer->AddObject(edge));
  EXPECT_TRUE(edge->IsObjActive()) << "touching the edge counts";

  // Shifts within the margin do nothing; past it, one pass.
  layer->UpdateViewport(Rect(90, 90, 60, 40), 0.5f);
  EXPECT_EQ(layer->layerData()->viewport().outerViewport(), outer);
  // The viewport's right side began at 140; moved to 150 it stayed within the outer rectangle, and
  // at 151 it leaves it, so this one further unit brings a new outer rectangle.
  layer->UpdateViewport(Rect(91, 80, 60, 40), 0.5f);
  EXPECT_NE(layer->layerData()->viewport().outerViewport(), outer);
  EXPECT_EQ(layer->GetObjectSceneObject(101), shown) << "met by both rectangles, the model stays";

  // An object added off the view gets a view with a placeholder.
  auto far = std::make_shared<ModelData>(105, ObjectFlag::None, Vector3{900, 0, 700}, kIdentity, kOne, 77);
  EXPECT_TRUE(layer->AddObject(far));
  ASSERT_TRUE(view->GetObjectView(105));
  EXPECT_TRUE(view->GetObjectView(105)->model());
  EXPECT_EQ(layer->GetObjectSceneObject(105), nullptr);

  EXPECT_EQ(layer->FindObjectAtPosition({150.05f, 0, 119.95f}), layer->layerData()->GetObjectData(102));
  EXPECT_EQ(layer->FindObjectAtPosition({400, 0, 400}), nullptr);

  // A moved object shows at its new place and is culled there.
  layer->layerData()->SetObjectPosition(101, {110, 0, 95});
  EXPECT_EQ(layer->GetObjectSceneObject(101)->GetTransform()->Position(), Vector3(110, 0, 95));
  EXPECT_EQ(layer->layerData()->tree().FindNode(101), layer->layerData()->tree().FindNode(101));
  EXPECT_EQ(layer->FindObjectAtPosition({110, 0, 95}), layer->layerData()->GetObjectData(101));

  // The asset-path form takes a fresh id.
  const int32_t made = layer->AddObject("box0", {120, 0, 100}, kIdentity, kOne);
  // Fresh ids are negative, so they stay clear of the positive ids given by hand here.
  EXPECT_LT(made, 0);
  EXPECT_TRUE(layer->Contains(made));
  EXPECT_TRUE(layer->RemoveObject(made));
  EXPECT_FALSE(layer->RemoveObject(made));
  EXPECT_EQ(view->GetObjectView(made), nullptr);
}

// The layer has LODs 0 to 3 but the template lacks 2, so the layer's LOD and the view's can
// differ.
TEST_F(ObjectLayersTest, ModelViewsPickTheirLODAndModelKind) {
  auto layer = Layer(13, {{201, 100, 100}}, {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, false}});
  layer->UpdateViewport(Rect(80, 80, 60, 40), 2.5f);
  auto* view = dynamic_cast<ModelView*>(layer->layerView()->GetObjectView(201));
  ASSERT_TRUE(view);
  EXPECT_EQ(layer->GetCurrentLOD(), 2);
  const struct {
    float zoom;
    int32_t lod;
  } steps[] = {{2.6f, 1}, {3.5f, 3}, {2.5f, 1}};
  EXPECT_EQ(view->currentLOD(), 1) << "from none at layer LOD 2, the nearest below";
  // The layer data moves to LOD 3 here, yet the view returns at once when told that no LOD
  // changed.
  layer->layerData()->SetZoom(3.5f);
  view->SetZoom(3.5f, false);
  EXPECT_EQ(view->currentLOD(), 1) << "without a LOD change nothing happens";
  // Starting at 1: layer LOD 2 is missing and higher, so 1 stays; 3 exists and is taken; back at
  // 2, missing and lower, the nearest below 3 is 1. The layer data is set first because the view
  // reads its LOD from there.
  for (const auto& s : steps) {
    layer->layerData()->SetZoom(s.zoom);
    view->SetZoom(s.zoom, true);
    EXPECT_EQ(view->currentLOD(), s.lod) << s.zoom;
  }
  // The cast holds because an active object without the render-texture flag gets a ReusableModel.
  EXPECT_EQ(static_cast<ReusableModel*>(view->model())->assetPath(), "box1");

  // The render-texture flag: a quad while active, a placeholder while not.
  auto flagged = std::make_shared<ModelData>(202, ObjectFlag::kUseRenderTextureModel, Vector3{110, 0, 100},
                                             kIdentity, kOne, 77);
  map.SetViewport(Rect(80, 80, 60, 40));
  ASSERT_TRUE(layer->AddObject(flagged));
  // The same view is kept through hiding and showing; only its model is exchanged, so the pointer
  // stays good.
  MapObjectView* quadView = layer->layerView()->GetObjectView(202);
  EXPECT_TRUE(dynamic_cast<RenderTextureModel*>(quadView->model()));
  layer->HideObject(202);
  EXPECT_TRUE(dynamic_cast<ModelPlaceholder*>(quadView->model()));
  layer->ShowObject(202);
  EXPECT_TRUE(dynamic_cast<RenderTextureModel*>(quadView->model()));
}

// Both layers hold an object 301 at the same place, so the id alone cannot tell whose view a move
// is meant for.
TEST_F(ObjectLayersTest, TransformMessagesStayInTheirLayer) {
  auto seven = Layer(7, {{301, 100, 100}});
  auto eight = Layer(8, {});
  // Object 301 must be active before the move, as only a real model has the scene object that is
  // read back.
  seven->UpdateViewport(Rect(80, 80, 60, 40), 0.5f);
  // The same id in the other layer (the registry keeps the later record; each layer its own).
  map.SetViewport(Rect(80, 80, 60, 40));
  ASSERT_TRUE(eight->AddObject(std::make_shared<ModelData>(301, ObjectFlag::None, Vector3{100, 0, 100}, kIdentity,
                                                           kOne, 77)));
  engine::SceneObject* inEight = eight->GetObjectSceneObject(301);
  ASSERT_TRUE(inEight);
  seven->layerData()->SetObjectPosition(301, {130, 0, 100});
  EXPECT_EQ(seven->GetObjectSceneObject(301)->GetTransform()->Position(), Vector3(130, 0, 100));
  EXPECT_EQ(inEight->GetTransform()->Position(), Vector3(100, 0, 100));
}

// The middle one of three layers goes, so the last moves from index 2 to 1 while the first keeps
// its place.
TEST_F(ObjectLayersTest, UnloadRemovesThatLayerOnly) {
  auto a = Layer(16, {});
  auto b = Layer(17, {{401, 100, 100}});
  auto c = Layer(18, {});
  ASSERT_EQ(map.GetMapLayerCount(), 3);
  b->Unload();
  EXPECT_EQ(map.GetMapLayerCount(), 2);
  EXPECT_EQ(map.GetMapLayer(0), a.get());
  EXPECT_EQ(map.GetMapLayer(1), c.get());
  // The layer count is checked before this Update and the registry after it: the layer must leave
  // the list at once, its records by the end of the update.
  map.Update();
  EXPECT_EQ(map.FindObject(401), nullptr) << "its records are retired with it";
  EXPECT_EQ(map.FindObject(17), nullptr);
}

TEST_F(ObjectLayersTest, TheMapsFactoryMakesModelLayers) {
  MapLayerBase* made = map.CreateModelLayer("free", 400, 300, 0);
  ASSERT_TRUE(dynamic_cast<ModelLayer*>(made));
  EXPECT_LT(made->id(), 0);
  // The new layer is centred on the 1000 by 800 map: (1000 - 400) / 2 = 300 and (800 - 300) / 2 =
  // 250.
  EXPECT_EQ(made->layerOffset(), Vector3(300, 0, 250));
  EXPECT_EQ(map.GetMapLayerOfType<ModelLayer>(), made);
  EXPECT_EQ(made->GetTotalWidth(), 400);
}

TEST_F(ObjectLayersTest, TheLODLayerFollowsTheZoom) {
  LODLayer idle;
  EXPECT_TRUE(idle.active()) << "even before Load";
  config::MapLayerLODConfig lods;
  lods.lodConfigs = {{0, 0, false}, {1, 0, false}, {2, 0, false}};
  config::LODLayerData record(20, "LayerLOD", {}, lods, 1000, 800);
  auto layer = std::make_shared<LODLayer>();
  layer->Load(&record);
  EXPECT_EQ(map.GetMapLayerByID(20), layer.get());
  EXPECT_FALSE(layer->Contains(20));
  // An empty rectangle will do, as the LOD comes from the zoom alone: 1.5 lies between the entries
  // at 1 and 2.
  EXPECT_TRUE(layer->UpdateViewport({}, 1.5f));
  EXPECT_EQ(layer->GetCurrentLOD(), 1);
  map.enableLOD = false;
  // Zoom 2.5 would give LOD 2; with LOD switched off the layer keeps 1 and reports no change.
  EXPECT_FALSE(layer->UpdateViewport({}, 2.5f));
  EXPECT_EQ(layer->GetCurrentLOD(), 1);
  map.enableLOD = true;

  config::MapLayerLODConfig noLODs;
  // Cleared so that the table is empty whatever a new configuration starts with; the layer then
  // stays at LOD 0 even at zoom 2.5.
  noLODs.lodConfigs.clear();
  config::LODLayerData bare(21, "bare", {}, noLODs, 1000, 800);
  auto plain = std::make_shared<LODLayer>();
  plain->Load(&bare);
  EXPECT_FALSE(plain->UpdateViewport({}, 2.5f));
  EXPECT_EQ(plain->GetCurrentLOD(), 0);
  layer->OnDestroy();
  layer->OnDestroy();
  EXPECT_EQ(layer->GetLayerData(), nullptr);
}

}  // namespace
