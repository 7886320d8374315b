/*
 * Exercises Map as the owner of the object registry, the map data and the view, and as the current
 * map that new objects and views attach to. The tests follow objects from creation through marking
 * to the pass in Update or Unload, then check the LOD table, the template registry and how two
 * maps share the static currentMap. Several cases depend on which map is current when an object is
 * created.
 */
#include "map/core/Map.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"

namespace {

using KXW::Map::BaseObject;
using KXW::Map::ObjectFlag;

// Registers through the base constructor, by its flag, and counts its OnDestroy calls.
class Thing : public BaseObject {
 public:
  explicit Thing(int32_t id) : BaseObject(id, ObjectFlag::kAddToObjectList) {}
  void OnDestroy() override { ++destroyed; }
  int destroyed = 0;
};

class MapTest : public engine::testing::EngineTest {
 protected:
  // The pointer is static, so it is cleared here to keep one test's map out of the next.
  ~MapTest() override { Map::currentMap = nullptr; }

  // Builds map data with one LOD for each camera height given; maxHeight is the upper end of the
  // camera range.
  static std::unique_ptr<KXW::Map::MapData> Data(std::initializer_list<float> heights, float maxHeight) {
    std::vector<MapLODManager::LOD> lods;
    for (float h : heights) lods.push_back({h, 0, 0, {}});
    return std::make_unique<KXW::Map::MapData>(engine::Vector3{}, 0.0f, 0.0f, 100.0f, 100.0f, 0.0f,
                                               std::vector<std::shared_ptr<KXW::Map::ModelTemplate>>{},
                                               engine::Vector2{1, maxHeight}, MapLODManager(std::move(lods)), nullptr,
                                               nullptr, false);
  }
};

TEST_F(MapTest, ObjectsRegisterWithTheCurrentMap) {
  Map map(false);
  EXPECT_EQ(Map::currentMap, &map);
  auto a = std::make_shared<Thing>(4);
  EXPECT_EQ(map.FindObject(4), a.get()) << "a new object enters the current map's registry";
  map.DestroyObject(4);
  EXPECT_EQ(map.FindObject(4), nullptr);
  EXPECT_EQ(a->destroyed, 0);
  map.Update();
  EXPECT_EQ(a->destroyed, 1);

  // The switch is static and is turned on again at once, or later objects would stay unregistered
  // too. An object made while it is off can still be added by hand.
  BaseObject::sAddObjects = false;
  auto quiet = std::make_shared<Thing>(5);
  BaseObject::sAddObjects = true;
  EXPECT_EQ(map.FindObject(5), nullptr);
  BaseObject::AddObject(quiet.get());
  EXPECT_EQ(map.FindObject(5), quiet.get());
  BaseObject::RemoveObject(quiet.get());
  EXPECT_EQ(map.FindObject(5), nullptr);

  EXPECT_EQ(map.nextCustomObjectID(), 0) << "no map data yet";
  map.SetData(Data({0}, 500));
  // Once there is data, custom ids count down from -1, which keeps them apart from positive ids.
  EXPECT_EQ(map.nextCustomObjectID(), -1);
  EXPECT_EQ(map.nextCustomObjectID(), -2);
}

TEST_F(MapTest, AnObjectThatDiesLeavesTheRegistry) {
  Map map(false);
  auto kept = std::make_shared<Thing>(7);
  {
    auto twin = std::make_shared<Thing>(7);  // takes the id's entry, then dies
    EXPECT_EQ(map.FindObject(7), twin.get());
  }
  // The older object with the same id does not get its entry back; it has to be added again.
  EXPECT_EQ(map.FindObject(7), nullptr) << "the dead one's entry went with it";
  EXPECT_EQ(map.objectCount(), 0);
  BaseObject::AddObject(kept.get());
  EXPECT_EQ(map.FindObject(7), kept.get());

  {
    // An object on the stack cannot be kept alive by the queue, so its death must also take it out
    // of the queue.
    Thing queued(8);  // not shared-owned: it can die while it waits for the pass
    map.DestroyObject(&queued);
  }
  map.Update();  // no call into the dead object
  EXPECT_EQ(map.objectCount(), 1);

  auto outlives = std::make_shared<Thing>(9);
  // One object is marked and the other merely registered when the map unloads, so both ways of
  // outliving the registry are tried.
  map.DestroyObject(kept.get());
  map.Unload();  // the registry goes first; the objects it knew must not reach it afterwards
  EXPECT_EQ(kept->destroyed, 1);
  outlives.reset();
  kept.reset();
}

TEST_F(MapTest, TheMapsMaximumCameraHeightTopsTheLODTable) {
  Map map(false);
  map.SetData(Data({0, 100, 300}, 500));
  const MapLODManager& lods = map.data()->lodManager();
  // The zoom is the index of the LOD plus the fraction of the way to the next: 400 lies halfway
  // between 300 and 500, giving 2.5. Above the top the last step's slope goes on, so 600 gives
  // 3.5, while heights below the table give 0.
  const float zooms[][2] = {{50, 0.5f}, {300, 2}, {400, 2.5f}, {600, 3.5f}, {-10, 0}};
  for (const auto& z : zooms) EXPECT_FLOAT_EQ(lods.GetZoom(z[0]), z[1]) << z[0];
  // The way back does stop at the top: a zoom of 3 or more gives 500.
  const float heights[][2] = {{0.5f, 50}, {2.5f, 400}, {3, 500}, {7, 500}};
  for (const auto& h : heights) EXPECT_FLOAT_EQ(lods.GetCameraHeight(h[0]), h[1]) << h[0];
  // Here the maximum equals the last LOD's height, and that height keeps index 1.
  map.SetData(Data({0, 100}, 100));
  EXPECT_FLOAT_EQ(map.data()->lodManager().GetZoom(100), 1);
}

TEST_F(MapTest, TemplatesGoThroughTheMapsRegistry) {
  Map map(false);
  map.SetData(Data({0}, 500));
  auto tree = std::make_shared<KXW::Map::ModelTemplate>(7, "Assets/map/tree", engine::Rect(0, 0, 1, 1), false,
                                                        KXW::Map::ModelTemplate::Children{},
                                                        KXW::Map::ModelTemplate::ChildTransforms{}, false,
                                                        std::make_shared<KXW::Map::ModelTemplateLODInfo>(), false);
  ModelTemplateManager& registry = map.data()->modelTemplateManager();
  registry.AddModelTemplate(tree);
  EXPECT_EQ(map.FindObject(7), tree.get());
  // The path is already known, so the existing template is used and no second one appears under id
  // 12.
  registry.GetOrCreateModelTemplate(12, "Assets/map/tree", false, false, false);
  EXPECT_EQ(registry.GetUsedModelTemplates(), std::vector<KXW::Map::ModelTemplate*>{tree.get()});
  std::weak_ptr<KXW::Map::ModelTemplate> watch = tree;
  tree.reset();
  // Destroying the data only marks the template: lookup misses it at once, but the registry holds
  // it until Update.
  map.data()->OnDestroy();
  EXPECT_FALSE(watch.expired()) << "kept until the registry's pass";
  EXPECT_EQ(map.FindObject(7), nullptr);
  map.Update();
  EXPECT_TRUE(watch.expired());
}

TEST_F(MapTest, FramesAndUnload) {
  Map first(false);
  first.SetViewportMoved(true);
  // The end of a frame clears the moved flag and advances the time stamp by one.
  first.LateUpdate();
  EXPECT_FALSE(first.viewportMoved());
  EXPECT_EQ(first.frameActionManager().currentTimeStamp(), 1);
  // The view attaches itself to the first map in its constructor, so it must be made before the
  // second map becomes current; AdoptView then hands over the ownership.
  auto view = std::make_unique<MapView>(engine::Vector3{}, nullptr);
  EXPECT_EQ(first.view(), view.get()) << "a new view becomes the current map's";
  first.AdoptView(std::move(view));

  Map second(false);
  EXPECT_EQ(Map::currentMap, &second);
  // Unload clears currentMap only if it still names the map being unloaded.
  first.Unload();
  EXPECT_EQ(Map::currentMap, &second) << "a later map stays current";
  auto late = std::make_shared<Thing>(9);
  EXPECT_EQ(second.FindObject(9), late.get());
  EXPECT_EQ(first.FindObject(9), nullptr) << "an unloaded map has no registry";
  second.Unload();
  EXPECT_EQ(Map::currentMap, nullptr);
}

}  // namespace
