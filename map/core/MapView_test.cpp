/*
 * Runs MapView against a small asset bundle and a test scene. The tests cover how a view finds or
 * makes its root and camera, what LoadSceneObject returns for good, empty and missing paths, and
 * how visibility, the centre marker and the records of object views behave. The last test drives
 * the same calls from a Lua script.
 */
#include "map/core/MapView.h"

#include <gtest/gtest.h>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/AutoHideOutline.h"
#include "engine/lua/LuaEnv.h"
#include "map/core/MapObjectView.h"
#include "map/layers/objects/MapObjectData.h"
#include "map/layers/objects/ModelView.h"

namespace {

using engine::SceneObject;

// Packs one prefab, a house with a "mesh_outline" child, and starts the bundle system on it.
// ResourceMgr is reset before and after, so nothing loaded in one test reaches the next.
class MapViewTest : public AB::testing::BundleTest {
 protected:
  MapViewTest() {
    ResourceMgr::ResetForTests();
    Write("map/house.prefab", R"({"objects": [{"name": "house", "children": [{"name": "mesh_outline"}]}]})");
    // The prefab has to be written before Pack, and the bundle announced before Initialize runs.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "map.ab", "assets": ["map"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  ~MapViewTest() override { ResourceMgr::ResetForTests(); }
};

TEST_F(MapViewTest, FindsOrMakesItsRootAndCamera) {
  {
    MapView view({10, 0, 20}, nullptr);
    ASSERT_TRUE(view.root());
    EXPECT_EQ(view.root()->Name(), "MapRoot");
    EXPECT_TRUE(WasLogged(engine::LogType::Warning, "Can't find map root MapRoot"));
    ASSERT_TRUE(view.camera());
    EXPECT_EQ(view.camera()->GetSceneObject()->GetTransform()->Parent(), view.root()->GetTransform());
    EXPECT_EQ(view.viewCenter()->GetTransform()->Position(), engine::Vector3(10, 0, 20));
    // The marker is placed at the given centre but starts hidden.
    EXPECT_FALSE(view.viewCenter()->ActiveSelf());
    EXPECT_EQ(view.poolObjectRoot()->Name(), "Pool Objects");
    view.OnDestroy();
    EXPECT_TRUE(view.root()) << "the game keeps its map root";
  }
  // The first view's warning is still in the log and would make the next check fail.
  logged.clear();
  // A scene that has both: nothing is made and nothing is logged.
  MapView again({0, 0, 0}, nullptr);
  EXPECT_FALSE(WasLogged(engine::LogType::Warning, "Can't find map root"));
  EXPECT_EQ(again.root(), SceneObject::Find("MapRoot"));
  // The camera made by the first view also outlived that view's OnDestroy, so this one takes it
  // over instead of making another.
  EXPECT_EQ(again.camera()->GetSceneObject(), SceneObject::Find("MapCamera"));
}

TEST_F(MapViewTest, LoadsSceneObjectsWithAnErrorModel) {
  MapView view({0, 0, 0}, nullptr);
  SceneObject* dummy = view.LoadSceneObject("_Dummy");
  EXPECT_EQ(dummy->Name(), "Dummy");
  SceneObject* empty = view.LoadSceneObject("");
  EXPECT_EQ(empty->Name(), "");
  // This path does go to the loader, unlike the empty one above, yet both end as an empty object
  // named by the path.
  SceneObject* missing = view.LoadSceneObject("Assets/map/none.prefab");
  EXPECT_EQ(missing->Name(), "Assets/map/none.prefab");
  EXPECT_EQ(missing->GetTransform()->ChildCount(), 0u) << "no visible cube outside editor mode";
  SceneObject* house = view.LoadSceneObject("Assets/map/house.prefab");
  ASSERT_TRUE(house);
  // The component is not in the prefab; LoadSceneObject adds it because of the child's name.
  EXPECT_TRUE(house->GetTransform()->Find("mesh_outline")->GetSceneObject()->GetComponent<AutoHideOutline>());

  // The reusable pool makes its objects through the view.
  SceneObject* pooled = view.reusableSceneObjectPool()->Require("_Dummy", {1, 0, 1}, {1, 1, 1},
                                                                 engine::Quaternion::Identity());
  view.reusableSceneObjectPool()->Release("_Dummy", pooled);
  // A released object waits in the cache under its path until that path is cleared.
  EXPECT_TRUE(view.reusableSceneObjectPool()->HasCache("_Dummy"));
  view.ClearCachedSceneObjects("_Dummy");
  EXPECT_FALSE(view.reusableSceneObjectPool()->HasCache("_Dummy"));
}

TEST_F(MapViewTest, VisibilityViewportAndObjectViews) {
  MapView view({0, 0, 0}, nullptr);
  // SetVisible reaches the root alone, whereas SetActive below also switches the marker.
  view.SetVisible(false);
  EXPECT_FALSE(view.root()->ActiveSelf());
  view.SetVisible(true);
  EXPECT_FALSE(view.viewCenter()->ActiveSelf()) << "the marker keeps its state";
  view.SetActive(true);
  EXPECT_TRUE(view.viewCenter()->ActiveSelf());
  view.MoveViewport({3, 7, 5}, false);
  // The 7 in the offset is height, which the marker ignores.
  EXPECT_EQ(view.viewCenter()->GetTransform()->Position(), engine::Vector3(3, 0, 5));

  auto record = std::make_shared<KXW::Map::ModelData>(4, KXW::Map::ObjectFlag::None, engine::Vector3{},
                                                      engine::Quaternion::Identity(), engine::Vector3{1, 1, 1}, 0);
  ModelView a(*record, nullptr), b(*record, nullptr);
  view.AddMapObjectView(4, &a);
  // Both views use id 4, so the second record replaces the first.
  view.AddMapObjectView(4, &b);
  EXPECT_EQ(view.GetMapObjectView(4), &b);
  // Passing the replaced view still removes the entry, because the id decides.
  view.RemoveMapObjectView(4, &a);
  EXPECT_EQ(view.GetMapObjectView(4), nullptr);

  auto mesh = MapView::CreateBoundsMesh(4, 2, true);
  // Centred, a width of 4 and a height of 2 put the first corner at minus half of each.
  EXPECT_EQ(mesh->vertices.front(), engine::Vector3(-2, 0, -1));
  EXPECT_EQ(mesh->GetTopology(), engine::MeshTopology::Lines);
  SceneObject* bounds = view.CreateBounds(30, 20, engine::Color::Red(), false);
  EXPECT_EQ(bounds->Name(), "XZSquareBounds");
  // The size sits in the scale, since the mesh itself is a unit square.
  EXPECT_EQ(bounds->GetTransform()->LocalScale(), engine::Vector3(30, 1, 20));
  view.SetViewBoundsVisible(true);
  view.PostInitialize();
}

TEST_F(MapViewTest, ScriptsDriveAView) {
  engine::lua::LuaEnv env;
  auto view = std::make_shared<MapView>(engine::Vector3{0, 0, 0}, nullptr);
  env.SetPath("view", view);
  // Scripts pass vectors as plain numbers: Require takes the path, three for the position, three
  // for the scale and four for the rotation, here the identity.
  auto r = env.DoString(R"(
    view:SetActive(true)
    view:MoveViewport(3, 7, 5, false)
    local dummy = view:LoadSceneObject("_Dummy")
    local pool = view.reusableSceneObjectPool
    local o = pool:Require("_Dummy", 1, 0, 1, 1, 1, 1, 0, 0, 0, 1)
    pool:Release("_Dummy", o)
    return dummy.Name, pool:HasCache("_Dummy"), view.root.Name, view.viewCenter.ActiveSelf
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsString(), "Dummy");
  EXPECT_TRUE(r[1].ToBool());
  EXPECT_EQ(r[2].AsString(), "MapRoot");
  // True because SetActive(true) at the top of the script switched on the marker, which starts
  // hidden.
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_EQ(view->viewCenter()->GetTransform()->Position(), engine::Vector3(3, 0, 5));

  // The object views' records and the render-to-texture manager.
  auto record = std::make_shared<KXW::Map::ModelData>(4, KXW::Map::ObjectFlag::None, engine::Vector3{},
                                                      engine::Quaternion::Identity(), engine::Vector3{1, 1, 1}, 0);
  ModelView a(*record, nullptr);
  view->AddMapObjectView(4, &a);
  // The script gets the C++ view back, stores it under a second id and drops the first; the two
  // entries are independent although they name one view.
  r = env.DoString(R"(
    local v = view:GetMapObjectView(4)
    view:AddMapObjectView(9, v)
    view:RemoveMapObjectView(4, v)
    return v ~= nil, view:GetMapObjectView(4) == nil, view:GetMapObjectView(9) == v,
           view.modelTemplateRenderToTextureSceneObjectManager ~= nil
  )");
  ASSERT_EQ(r.size(), 4u);
  for (const auto& value : r) EXPECT_TRUE(value.ToBool());
  EXPECT_EQ(view->GetMapObjectView(9), &a);
  EXPECT_EQ(view->GetMapObjectView(4), nullptr);
  // The local object view is destroyed before the map view, so its entry under 9 is taken out
  // first and no pointer to it remains.
  view->RemoveMapObjectView(9, &a);
}

}  // namespace
