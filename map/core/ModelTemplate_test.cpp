/*
 * Checks templates, their registry, the bounds calculation and the path helpers against a small
 * asset bundle. The fixture packs one-object prefabs whose names cover the LOD numbering cases,
 * and the templates built by Make find their LOD assets in that catalogue. The tests that need a
 * map or a hierarchy make their own, so most registry checks run with no map current. The path
 * helper test works on strings alone and uses no fixture.
 */
#include "map/core/ModelTemplate.h"

#include <gtest/gtest.h>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/physics/Collider.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "map/core/Map.h"
#include "map/core/MapPathUtils.h"
#include "map/core/ModelTemplateManager.h"
#include "map/core/SceneObjectBoundsCalculator.h"

namespace KXW::Map {
namespace {

// Gives each test a freshly initialised bundle catalogue. ResourceMgr is reset on both sides of a
// test because its state would otherwise carry over to the next one.
class ModelTemplateTest : public AB::testing::BundleTest {
 protected:
  ModelTemplateTest() {
    ResourceMgr::ResetForTests();
    // The names cover LODs without a gap (tree 0, 1), a set that starts above 0 (bush 1, 2), a gap
    // in the middle (rock 0, 2, 3), a number too large to be probed (big 100) and a name without
    // any LOD suffix (flat).
    for (const char* name : {"tree_lod0", "tree_lod1", "bush_lod1", "bush_lod2", "rock_lod0", "rock_lod2", "rock_lod3",
                             "big_lod100", "flat"}) {
      Write(std::string("map/") + name + ".prefab", R"({"objects": [{"name": "m"}]})");
    }
    // The prefabs must be written before Pack bundles the map folder, and the pack announced
    // before Initialize runs.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "map.ab", "assets": ["map"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  ~ModelTemplateTest() override { ResourceMgr::ResetForTests(); }

  // With a null info the template looks up its LODs in the catalogue; a given info, even an empty
  // one, replaces that search.
  static std::shared_ptr<ModelTemplate> Make(const std::string& path, int32_t id = 1,
                                             std::shared_ptr<ModelTemplateLODInfo> info = nullptr) {
    return std::make_shared<ModelTemplate>(id, path, engine::Rect(0, 0, 2, 2), false, ModelTemplate::Children{},
                                           ModelTemplate::ChildTransforms{}, false, info, false);
  }
};

TEST_F(ModelTemplateTest, DiscoversLODAssetsFromTheCatalogue) {
  auto tree = Make("Assets/map/tree_lod0.prefab");
  // The stored path is the stem without number and extension; GetLODAssetPath puts the full name
  // together again.
  EXPECT_EQ(tree->assetPath(), "Assets/map/tree_lod");
  EXPECT_EQ(tree->existedLODs(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(tree->lodCount(), 2);
  EXPECT_EQ(tree->GetLODAssetPath(0), "Assets/map/tree_lod0.prefab");
  EXPECT_EQ(tree->GetLODAssetPath(1), "Assets/map/tree_lod1.prefab");
  // A LOD above the highest existing one falls back to the highest, here 7 to 1, while a negative
  // LOD gives the bare stem.
  EXPECT_EQ(tree->GetLODAssetPath(7), "Assets/map/tree_lod1.prefab");
  EXPECT_EQ(tree->GetLODAssetPath(-1), "Assets/map/tree_lod");
  EXPECT_TRUE(tree->ExistLOD(1));

  // Every existing LOD gets its own asset, whatever numbers are missing.
  auto bush = Make("Assets/map/bush_lod1.prefab");
  // Below the first existing LOD the first one answers: bush has 1 and 2, so LOD 0 gets the asset
  // of LOD 1.
  EXPECT_EQ(bush->GetLODAssetPath(0), "Assets/map/bush_lod1.prefab");
  EXPECT_EQ(bush->GetLODAssetPath(1), "Assets/map/bush_lod1.prefab");
  EXPECT_EQ(bush->GetLODAssetPath(2), "Assets/map/bush_lod2.prefab");
  auto rock = Make("Assets/map/rock_lod0.prefab");
  // A gap is filled from the next lower LOD: rock has 0, 2 and 3, so LOD 1 uses the asset of LOD
  // 0.
  EXPECT_EQ(rock->GetLODAssetPath(1), "Assets/map/rock_lod0.prefab");
  EXPECT_EQ(rock->GetLODAssetPath(2), "Assets/map/rock_lod2.prefab");
  EXPECT_EQ(rock->GetLODAssetPath(3), "Assets/map/rock_lod3.prefab");
  // The result is strictly smaller: below 3 the nearest in {0, 2, 3} is 2, and below 1 bush has
  // none, which gives -1.
  EXPECT_EQ(rock->GetNearestLODSmallerThan(3), 2);
  EXPECT_EQ(bush->GetNearestLODSmallerThan(1), -1);

  auto big = Make("Assets/map/big_lod100.prefab");
  EXPECT_FALSE(big->existedLODs().has_value()) << "LOD 100 is never probed";
  EXPECT_EQ(big->GetLODAssetPath(0), "Assets/map/big_lod100.prefab");
  auto flat = Make("Assets/map/flat.prefab");
  // Without a LOD suffix there are no LODs, and the one path answers for whatever LOD is asked.
  EXPECT_EQ(flat->lodCount(), 0);
  EXPECT_FALSE(flat->ExistLOD(0));
  EXPECT_EQ(flat->GetLODAssetPath(3), "Assets/map/flat.prefab");

  // A table from the map file is taken as it is.
  auto filed = Make("Assets/map/tree", 2,
                    std::make_shared<ModelTemplateLODInfo>(ModelTemplateLODInfo{{0, 2}, {"a.prefab", "b.prefab"}}));
  // Numbers and paths are matched by position: LOD 2 is the second number and so takes the second
  // path. LOD 9 falls back to that last entry.
  EXPECT_EQ(filed->GetLODAssetPath(2), "b.prefab");
  EXPECT_EQ(filed->GetLODAssetPath(9), "b.prefab");
  auto none = Make("Assets/map/tree_lod0.prefab", 3, std::make_shared<ModelTemplateLODInfo>());
  EXPECT_FALSE(none->existedLODs().has_value()) << "an empty file record means no LOD assets";

  // Replacing the asset repeats the search, so the LODs change from {0, 1} to those of rock.
  tree->ReplaceAsset("Assets/map/rock_lod0.prefab");
  EXPECT_EQ(tree->existedLODs(), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(ModelTemplateTest, TileTemplatesAndTheRegistry) {
  auto child = Make("Assets/map/tree_lod0.prefab", 10);
  // All three placements share this position, which is what lets the tile template connect a child
  // of one LOD with a child of the next.
  ChildAssetTransform place;
  place.position = {3, 0, 4};
  // The outer index of both lists is the LOD: two children at LOD 0 and one at LOD 1.
  auto tile = std::make_shared<ModelTemplate>(20, "Assets/map/tile", engine::Rect(0, 0, 60, 60), true,
                                              ModelTemplate::Children{{child, child}, {child}},
                                              ModelTemplate::ChildTransforms{{place, place}, {place}}, false, nullptr,
                                              false);
  EXPECT_EQ(tile->GetChildAssetTransform(0).at(1).path, "Assets/map/tree_lod0.prefab");
  EXPECT_TRUE(tile->GetChildAssetTransform(-1).empty());
  EXPECT_TRUE(tile->GetChildAssetTransform(2).empty());
  EXPECT_TRUE(tile->GetChildrenModelTemplates(5).empty());
  // Children are numbered through all LODs, so LOD 1 starts after the two of LOD 0, at 2, and the
  // total is 3.
  EXPECT_EQ(tile->GetChildModelTemplateStartIndex(1), 2);
  EXPECT_EQ(tile->GetChildModelTemplateCount(), 3);
  EXPECT_EQ(tile->GetConnectedAssetIndexInNextLOD(1, 0, 1), 0) << "the tile template pairs its children by place";
  EXPECT_EQ(tile->GetConnectedAssetIndexInNextLOD(0, 1, 1), -1);
  EXPECT_EQ(child->GetConnectedAssetIndexInNextLOD(0, 0, 1), -1) << "no connections without a tile template";

  ModelTemplateManager registry;
  registry.AddModelTemplate(child);
  registry.AddModelTemplate(child);
  registry.AddModelTemplate(tile);
  EXPECT_EQ(registry.modelTemplates().size(), 2u);
  EXPECT_EQ(registry.FindModelTemplate("Assets/map/tree_lod0.prefab"), child.get()) << "under its LOD-0 asset";
  EXPECT_EQ(registry.FindModelTemplate("Assets/map/tree_lod"), nullptr);
  // The path is registered, so nothing is loaded and no current map is needed. This call records
  // object 5; the next one, with id 0, returns the same template but records nothing, which is why
  // the references to template 20 are just {5}.
  EXPECT_EQ(registry.GetOrCreateModelTemplate(5, "Assets/map/tile", true, false, false), tile.get());
  EXPECT_EQ(registry.GetOrCreateModelTemplate(0, "Assets/map/tile", true, false, false), tile.get());
  EXPECT_EQ(registry.GetEntityModelTemplate(5), tile.get());
  EXPECT_EQ(registry.GetEntityModelTemplate(0), nullptr);
  std::vector<int32_t> refs;
  registry.FindReference(20, refs);
  EXPECT_EQ(refs, std::vector<int32_t>{5});
  // Only the count is checked: the entries come from a lookup in the current map, and this test
  // has none.
  EXPECT_EQ(registry.GetUsedModelTemplates().size(), 1u);

  registry.ReplaceModelTemplateAsset("Assets/map/tile", "Assets/map/tile2");
  EXPECT_EQ(registry.FindModelTemplate("Assets/map/tile"), nullptr);
  EXPECT_EQ(registry.FindModelTemplate("Assets/map/tile2"), tile.get());
  EXPECT_EQ(tile->assetPath(), "Assets/map/tile") << "a tile template keeps its own path";
  // The child is not a tile, so it takes the new asset as well and finds the LODs of bush.
  registry.ReplaceModelTemplateAsset("Assets/map/tree_lod0.prefab", "Assets/map/bush_lod1.prefab");
  EXPECT_EQ(child->GetLODAssetPath(2), "Assets/map/bush_lod2.prefab");
  registry.OnDestroy();
  EXPECT_TRUE(registry.modelTemplates().empty());
}

// Lookup by id goes through the current map's object registry, so the templates are made after the
// map. The current map is cleared at the end while the locals still exist, so they are destroyed
// with no map current.
TEST_F(ModelTemplateTest, AnIdNamesATemplateOfTheCurrentMap) {
  EXPECT_EQ(ModelTemplate::Find(1), nullptr) << "no map";
  ::Map map(false);
  auto tree = Make("Assets/map/tree_lod0.prefab", 1);
  auto zero = Make("Assets/map/rock_lod0.prefab", 0);
  // Enters the same registry under id 2 without being a template, so that Find has to check the
  // kind as well as the id.
  struct Other : BaseObject {
    Other() : BaseObject(2, ObjectFlag::kAddToObjectList) {}
    void OnDestroy() override {}
  } other;
  EXPECT_EQ(ModelTemplate::Find(1), tree.get());
  EXPECT_EQ(ModelTemplate::Find(0), nullptr) << "id 0 names nothing, though a template is entered under it";
  EXPECT_EQ(ModelTemplate::Find(2), nullptr) << "an object of another kind";
  EXPECT_EQ(ModelTemplate::Find(3), nullptr);
  ::Map::currentMap = nullptr;
}

// Bounds are measured as if the root stood at the origin. The unit cubes at x = 0 and x = 4 reach
// from -0.5 to 4.5, a width of 5, although the root is at (100, 0, 100).
TEST_F(ModelTemplateTest, BoundsOfAHierarchy) {
  engine::SceneObject* root = engine::SceneObject::Create("root");
  root->GetTransform()->SetPosition({100, 0, 100});
  for (float x : {0.0f, 4.0f}) {
    engine::SceneObject* part = engine::Primitives::Create(engine::PrimitiveType::Cube);
    part->GetTransform()->SetParent(root->GetTransform(), false);
    part->GetTransform()->SetLocalPosition({x, 0, 0});
  }
  engine::Bounds b = SceneObjectBoundsCalculator::CalculateBounds(root, true);
  EXPECT_EQ(b.Min(), engine::Vector3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(b.Max(), engine::Vector3(4.5f, 0.5f, 0.5f));
  EXPECT_EQ(root->GetTransform()->Position(), engine::Vector3(100, 0, 100)) << "the root is put back";
  const engine::Rect r = SceneObjectBoundsCalculator::CalculateRect(root, true);
  EXPECT_FLOAT_EQ(r.width, 5);

  // A unit cube scaled by 2 spans -1 to 1. With a mesh collider in the hierarchy the rendered
  // cubes no longer count, or the maximum x would still be 4.5.
  engine::SceneObject* shape = engine::SceneObject::Create("collider");
  shape->GetTransform()->SetParent(root->GetTransform(), false);
  shape->GetTransform()->SetLocalScale({2, 2, 2});
  shape->AddComponent<engine::MeshCollider>()->SetSharedMesh(engine::Primitives::BuiltinMesh(engine::PrimitiveType::Cube));
  b = SceneObjectBoundsCalculator::CalculateBounds(root, true);
  EXPECT_EQ(b.Min(), engine::Vector3(-1, -1, -1)) << "the mesh colliders' box alone";
  EXPECT_EQ(b.Max(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(SceneObjectBoundsCalculator::CalculateBounds(nullptr, true).Size(), engine::Vector3(0, 0, 0));
}

// Pins the edge cases of the string helpers. An extension begins at the first dot of the whole
// path, even one in a folder name, so "a.b/c.x" splits into "a" and "b/c.x". GetNameWithLOD drops
// the LOD suffix, and when asked for the extension it adds the dot even if there is none.
TEST(MapPathUtilsTest, PathFunctions) {
  using namespace Utils;
  EXPECT_EQ(GetFolderPath("Assets/map/tree.prefab"), "Assets/map");
  EXPECT_EQ(GetFolderPath("tree"), "tree");
  EXPECT_EQ(GetPathName("Assets/map/tree.lod.prefab", true), "tree.lod.prefab");
  EXPECT_EQ(GetPathName("Assets/map/tree.lod.prefab", false), "tree");
  EXPECT_EQ(GetExtension("a.b/c.x"), "b/c.x");
  EXPECT_EQ(GetExtension("abc"), "");
  EXPECT_EQ(RemoveExtension("a.b/c.x"), "a");
  EXPECT_EQ(GetNameWithLOD("Assets/map/tree_lod2.x", true), "tree.x");
  EXPECT_EQ(GetNameWithLOD("Assets/map/tree_lod2.x", false), "tree");
  EXPECT_EQ(GetNameWithLOD("Assets/map/tree", true), "tree.");
}

}  // namespace
}  // namespace KXW::Map
