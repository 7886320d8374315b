// Building, city and resource-spot level of detail over the sample map: the
// overlap visibility, the update gating, the city registries and display,
// entering and leaving, resource spots and the camera switch test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/actions/CameraSwitchTest.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/camera/lod/CityLODManager.h"
#include "map/camera/lod/CityWall.h"
#include "map/core/MapData.h"

namespace {

using engine::Vector3;
using KXW::Map::MapMgr;

// A group that neither enters nor leaves.
class Group : public BuildingLODManager {
 public:
  void OnAddCity(BuildingLODControl*) override {}
  void EnterCity() override {}
  void LeaveCity() override {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Group>(); }
};

class BuildingLODTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  BuildingLODTest() {
    Load();
    config = std::make_shared<KeepScaleConfig>();
    config->minimumCameraHeight = 15;
    config->maximumCameraHeight = 18;
  }
  ~BuildingLODTest() override {
    CityLODManager::ResetForTests();
    ResourceBuildingLODManager::ResetForTests();
    BuildingLODManager::ResetForTests();
    CameraSwitchTest::ResetForTests();
  }

  BuildingLODControl* Building(const std::string& name, Vector3 at, float radius, int priority,
                               engine::SceneObject* parent = nullptr) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    o->GetTransform()->SetPosition(at);
    auto* b = o->AddComponent<BuildingLODControl>();
    b->radius = radius;
    b->hidePriority = priority;
    b->config = config;
    return b;
  }
  template <class T>
  T* Root(const std::string& name, Vector3 at = {0, 0, 0}) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    return o->AddComponent<T>();
  }
  static std::string Visible(const std::vector<IBuildingObject*>& objects) {
    std::string s;
    for (IBuildingObject* o : objects) s += o->isVisible() ? '1' : '0';
    return s;
  }

  std::shared_ptr<KeepScaleConfig> config;
};

TEST_F(BuildingLODTest, VisibilityByHeightAndPriority) {
  auto* group = Root<Group>("Group");
  group->InitBase(nullptr, group->GetSceneObject(), 0, true, nullptr);
  BuildingLODControl* main = Building("Main", {0, 0, 0}, 1, 0);
  BuildingLODControl* a = Building("A", {1.5f, 0, 0}, 1, 1);
  BuildingLODControl* b = Building("B", {3, 0, 0}, 1, 2);
  main->Init(group, true);
  a->Init(group, false);
  b->Init(group, false);
  engine::SceneObject* wallOb = engine::SceneObject::Create("Wall");
  wallOb->GetTransform()->SetPosition({20, 0, 0});
  wallOb->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 2});
  auto* wall = wallOb->AddComponent<CityWall>();
  wall->Init();
  group->AddObject(wall);
  BuildingLODManager::mCityOpenCameraHeight = 18;
  BuildingLODManager::mCityCollapseCameraHeight = 15;

  struct Case {
    float height;
    const char* visible;  // main, A, B, wall
  };
  const Case cases[] = {
      {18, "1000"},        // at the open height only the main building
      {15.00005f, "1111"}, // within 1e-4 of the collapse height everything, the wall included
      {16, "1011"},        // A (1) loses to the main (0); B (2) loses to A, and comes back once A is hidden
  };
  for (const Case& c : cases) {
    MapCameraMgr::SetCameraHeightsForTests(c.height, c.height);
    group->CheckCityCollision(false);
    EXPECT_EQ(Visible(group->allObjects()), c.visible) << c.height;
  }

  // Equal priorities: the earlier one hides.
  auto* pair = Root<Group>("Pair");
  pair->InitBase(nullptr, pair->GetSceneObject(), 0, true, nullptr);
  BuildingLODControl* p = Building("P", {100, 0, 0}, 1, 1);
  BuildingLODControl* q = Building("Q", {101, 0, 0}, 1, 1);
  p->Init(pair, false);
  q->Init(pair, false);
  MapCameraMgr::SetCameraHeightsForTests(16, 16);
  pair->CheckCityCollision(false);
  EXPECT_EQ(Visible(pair->allObjects()), "01");

  // A circle touching a wall rectangle's edge collides.
  EXPECT_TRUE(wall->IsCollideWithCircle({22, 0, 0}, 1));
  EXPECT_FALSE(wall->IsCollideWithCircle({22.01f, 0, 0}, 1));
}

TEST_F(BuildingLODTest, UpdatesWaitForAZoomChangeUnlessForced) {
  auto* group = Root<Group>("Group", {600, 0, 600});
  group->InitBase(nullptr, group->GetSceneObject(), 0, true, nullptr);
  BuildingLODControl* a = Building("A", {600, 0, 600}, 1, 1);
  BuildingLODControl* b = Building("B", {601, 0, 600}, 1, 2);
  a->Init(group, false);
  b->Init(group, false);
  BuildingLODManager::mCityOpenCameraHeight = 18;
  BuildingLODManager::mCityCollapseCameraHeight = 15;
  MapCameraMgr::SetCameraHeightsForTests(16, 16);
  const engine::Rect view = MapMgr::GetRenderArea();

  group->UpdateCity(view);
  EXPECT_EQ(Visible(group->allObjects()), "10") << "the first update applies";
  b->SetVisible(true);
  group->UpdateCity(view);
  EXPECT_EQ(Visible(group->allObjects()), "11") << "unchanged zoom, clean manager: nothing applied";
  group->SetDirty(true);
  group->UpdateCity(view);
  EXPECT_EQ(Visible(group->allObjects()), "10") << "a dirty manager's forced update";
  EXPECT_FALSE(group->dirty());

  // Without buildings there is nothing to apply.
  auto* empty = Root<Group>("Empty");
  empty->InitBase(nullptr, nullptr, 0, true, nullptr);
  EXPECT_FALSE(empty->DoUpdateCity());
}

TEST_F(BuildingLODTest, OverlapPartnersAreRecordedUntilBothLimitsWereSeen) {
  BuildingLODControlCollisionManager record(true);
  int other = 0;
  auto* partner = reinterpret_cast<IBuildingObject*>(&other);
  record.AddCollision(partner);
  record.AddCollision(partner);
  EXPECT_EQ(record.GetCollisionList(), nullptr) << "null until recording finished";
  record.ReachHigherHeight();
  record.AddCollision(partner);
  record.ReachLowerHeight();
  ASSERT_TRUE(record.GetCollisionList());
  EXPECT_EQ(record.GetCollisionList()->size(), 1u);
  record.ClearCollisionList();
  EXPECT_TRUE(record.finishedRecording()) << "kept recordings survive a clear";
}

TEST_F(BuildingLODTest, ASecondMainBuildingMovesTheSharedHeights) {
  auto* g1 = Root<Group>("G1");
  g1->InitBase(nullptr, g1->GetSceneObject(), 0, true, nullptr);
  Building("M1", {0, 0, 0}, 1, 0)->Init(g1, true);
  const float open = BuildingLODManager::mCityOpenCameraHeight;
  config = std::make_shared<KeepScaleConfig>();
  config->minimumCameraHeight = 25;
  config->maximumCameraHeight = 40;
  auto* g2 = Root<Group>("G2");
  g2->InitBase(nullptr, g2->GetSceneObject(), 0, true, nullptr);
  BuildingLODControl* m2 = Building("M2", {50, 0, 0}, 1, 0);
  m2->Init(g2, true);
  EXPECT_NE(BuildingLODManager::mCityOpenCameraHeight, open);
  EXPECT_FLOAT_EQ(BuildingLODManager::mCityOpenCameraHeight, m2->GetCameraHeightRange().y);
  EXPECT_FLOAT_EQ(BuildingLODManager::mCityCollapseCameraHeight, m2->GetCameraHeightRange().x);
  EXPECT_TRUE(m2->isMainBuilding());
}

TEST_F(BuildingLODTest, CityRegistryDisplayAndSecondInit) {
  std::vector<CityLODManager*> cities;
  for (int i = 0; i < 3; ++i) {
    auto* c = Root<CityLODManager>("City" + std::to_string(i), {580.0f + 20 * i, 0, 600});
    c->Init({}, c->GetSceneObject(), 0, false, nullptr);
    cities.push_back(c);
  }
  EXPECT_THROW(cities[0]->Init({}, nullptr, 0, false, nullptr), engine::DuplicateKeyError);
  cities[1]->Uninit();
  auto* fourth = Root<CityLODManager>("City3", {700, 0, 700});
  fourth->Init({}, fourth->GetSceneObject(), 0, false, nullptr);
  std::vector<std::string> order;
  for (CityLODManager* c : CityLODManager::allCities().Values()) order.push_back(c->GetSceneObject()->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"City0", "City3", "City2"})) << "the removed slot is reused";

  // In view: the one nearest the view centre keeps full display.
  BuildingLODManager::mCityOpenCameraHeight = 1000;
  BuildingLODManager::mCityCollapseCameraHeight = 0;
  BuildingLODManagerController::Update();
  CityLODManager::UpdateCityInViewportCall();
  EXPECT_FALSE(cities[0]->onlyShowMainCity());
  EXPECT_TRUE(cities[2]->onlyShowMainCity());
  EXPECT_EQ(CityLODManager::GetNearestCityToViewCenter(CityLODManager::citiesInViewport()), cities[0]);
}

TEST_F(BuildingLODTest, ResourceSpotsAndTheirMainBuilding) {
  auto* spot = Root<ResourceBuildingLODManager>("Spot", {600, 0, 600});
  engine::SceneObject* root = spot->GetSceneObject();
  engine::SceneObject* mainChild = engine::SceneObject::Create("mainBuilding");
  mainChild->GetTransform()->SetParent(root->GetTransform(), false);
  BuildingLODControl* main = Building("MainModel", {600, 0, 600}, 1, 0, mainChild);
  engine::SceneObject* side = engine::SceneObject::Create("side");
  side->GetTransform()->SetParent(root->GetTransform(), false);
  BuildingLODControl* secondary = Building("SideModel", {602, 0, 600}, 1, 1, side);
  BuildingLODManager::mCityOpenCameraHeight = 1;  // the camera (60) is above it
  ResourceBuildingLODManager::InitBuildingLOD(root, nullptr);
  EXPECT_EQ(ResourceBuildingLODManager::allCities().Count(), 1);
  EXPECT_TRUE(main->isMainBuilding());
  EXPECT_FALSE(secondary->isVisible()) << "a secondary building added above the open height is hidden at once";
  EXPECT_FALSE(WasLogged(engine::LogType::Error, "main building not found"));

  auto* bare = Root<ResourceBuildingLODManager>("Bare");
  ResourceBuildingLODManager::InitBuildingLOD(bare->GetSceneObject(), nullptr);
  EXPECT_TRUE(WasLogged(engine::LogType::Error,
                        "resource spot's main building not found!, there must be a game object named mainBuilding in "
                        "prefab!"));
  const float minH = MapMgr::map()->data()->cameraMinHeight;
  BuildingLODManagerController::Update();
  EXPECT_FLOAT_EQ(MapMgr::map()->data()->cameraMinHeight, minH) << "spots never change the minimum height";
  ResourceBuildingLODManager::UninitBuildingLOD(root);
  EXPECT_EQ(ResourceBuildingLODManager::allCities().Count(), 1);
}

TEST_F(BuildingLODTest, TheCameraSwitchTestAlternates) {
  CameraSwitchTest::Test();
  engine::Camera* lent = CameraSwitchTest::overriddenCamera();
  ASSERT_TRUE(lent);
  EXPECT_EQ(lent->GetSceneObject()->Name(), "Overridden Camera");
  EXPECT_NEAR(lent->GetTransform()->Position().x, -1028.275f, 1e-3);
  EXPECT_NEAR(lent->GetTransform()->EulerAngles().x, 25, 1e-3);
  EXPECT_EQ(lent->clearFlags, engine::CameraClearFlags::SolidColor);
  EXPECT_TRUE(MapMgr::MapCamera()->IsUsingOverriddenCamera());
  EXPECT_TRUE(MapCameraMgr::IsFTECameraSetting());
  MapCameraMgr::SetEnableActions(false);
  CameraSwitchTest::Test();
  EXPECT_FALSE(MapMgr::MapCamera()->IsUsingOverriddenCamera());
  EXPECT_FALSE(MapCameraMgr::IsFTECameraSetting());
  EXPECT_TRUE(MapCameraMgr::enableActions());
  EXPECT_FALSE(lent->GetSceneObject()->ActiveSelf());
}

}  // namespace
