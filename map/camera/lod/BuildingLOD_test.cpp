// Building, city and resource-spot level of detail over the sample map: the
// overlap visibility, the update gating, the city registries and display,
// entering and leaving, resource spots and the camera switch test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/actions/CameraMoveToTarget.h"
#include "map/camera/actions/CameraSwitchTest.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/camera/lod/CityLODManager.h"
#include "map/camera/lod/CityWall.h"
#include "map/camera/lod/ResourceBuildingLODTest.h"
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

// Each test gets the loaded sample map and a shared config with a band of 15 to 18, which Building
// hands to each control it makes. The shared heights, registries and test components are static,
// so the destructor resets them; otherwise one test's state would reach the next.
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
    ResourceBuildingLODTest::ResetForTests();
    RisingCityLODTest::ResetForTests();
  }

  // Makes a building that belongs to no group until Init is called. The position is set after the
  // parent, so it is a world position either way, and a lower priority number wins an overlap. The
  // control takes whatever config holds at that moment, so replacing config affects only buildings
  // made later.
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

  engine::SceneObject* Child(const std::string& name, engine::SceneObject* parent) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
  // Moves the look-at (and so the view centre) with the camera at that height.
  static void LookAt(float x, float z, float height) {
    MapMgr::SetLookAtPosition(x, z, height);
    // Present and last height are made equal, so the move itself does not look like a passage
    // through the band.
    MapCameraMgr::SetCameraHeightsForTests(height, height);
  }
  static float MinHeight() { return MapMgr::map()->data()->cameraMinHeight; }

  std::shared_ptr<KeepScaleConfig> config;
};

// Guards the keyed subscription made in AddCity: however often the group is set up and torn down,
// its main building must report each limit to it once.
TEST_F(BuildingLODTest, EachInitOfTheMainBuildingHearsItsLimitsOnce) {
  class Counting : public Group {
   public:
    void OnDownScaleChange(float, bool) override { ++down; }
    void OnUpScaleChange(float, bool) override { ++up; }
    std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Counting>(); }
    int down = 0, up = 0;
  };
  auto* group = Root<Counting>("Group");
  BuildingLODControl* main = Building("Main", {0, 0, 0}, 1, 0);
  // Each round adds the two handlers and UninitBase has to take them off. If they stayed, three
  // rounds and the final Init would leave four per event, and one call would count 4 instead of 1.
  for (int round = 0; round < 3; ++round) {
    group->InitBase(nullptr, group->GetSceneObject(), 0, true, nullptr);
    main->Init(group, true);
    group->UninitBase();
  }
  group->InitBase(nullptr, group->GetSceneObject(), 0, true, nullptr);
  main->Init(group, true);
  main->PassLowerHeightLimitEvent(15, false);
  main->PassUpperHeightLimitEvent(18, true);
  EXPECT_EQ(group->down, 1);
  EXPECT_EQ(group->up, 1);
  // Leaving the group drops the keyed handlers, so the event fired next must leave the count at 1.
  main->Uninit();
  main->PassLowerHeightLimitEvent(15, false);
  EXPECT_EQ(group->down, 1) << "a building that left its group no longer reaches it";
}

// Walks the camera through the three cases of CheckCityCollision on a row in which main touches A
// and A touches B, but main and B stay apart.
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
  // Far enough away not to overlap the row, so the wall's digit shows the height rules alone.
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
  // Close enough to overlap. P has its turn first and gives way on the tie; Q then finds P hidden
  // and stays.
  BuildingLODControl* p = Building("P", {100, 0, 0}, 1, 1);
  BuildingLODControl* q = Building("Q", {101, 0, 0}, 1, 1);
  p->Init(pair, false);
  q->Init(pair, false);
  MapCameraMgr::SetCameraHeightsForTests(16, 16);
  pair->CheckCityCollision(false);
  EXPECT_EQ(Visible(pair->allObjects()), "01");

  // A circle touching a wall rectangle's edge collides.
  EXPECT_TRUE(wall->IsCollideWithCircle({22, 0, 0}, 1));
  // The box is 2 wide around x = 20 and so ends at 21. A circle of radius 1 reaches it from 22 but
  // falls 0.01 short from 22.01.
  EXPECT_FALSE(wall->IsCollideWithCircle({22.01f, 0, 0}, 1));
}

// Checks the ways into DoUpdateCity, the first update and the dirty flag, and the zoom check that
// blocks the rest.
TEST_F(BuildingLODTest, UpdatesWaitForAZoomChangeUnlessForced) {
  auto* group = Root<Group>("Group", {600, 0, 600});
  group->InitBase(nullptr, group->GetSceneObject(), 0, true, nullptr);
  BuildingLODControl* a = Building("A", {600, 0, 600}, 1, 1);
  BuildingLODControl* b = Building("B", {601, 0, 600}, 1, 2);
  a->Init(group, false);
  b->Init(group, false);
  // No main building joins this group, so the band is set by hand.
  BuildingLODManager::mCityOpenCameraHeight = 18;
  BuildingLODManager::mCityCollapseCameraHeight = 15;
  MapCameraMgr::SetCameraHeightsForTests(16, 16);
  const engine::Rect view = MapMgr::GetRenderArea();

  group->UpdateCity(view);
  EXPECT_EQ(Visible(group->allObjects()), "10") << "the first update applies";
  // B is shown by hand as a marker: an applied update would hide it again, since it loses to A.
  b->SetVisible(true);
  group->UpdateCity(view);
  EXPECT_EQ(Visible(group->allObjects()), "11") << "unchanged zoom, clean manager: nothing applied";
  // The dirty flag is looked at before the zoom, so this update goes through at an unchanged zoom
  // and clears the flag.
  group->SetDirty(true);
  group->UpdateCity(view);
  EXPECT_EQ(Visible(group->allObjects()), "10") << "a dirty manager's forced update";
  EXPECT_FALSE(group->dirty());

  // Without buildings there is nothing to apply.
  auto* empty = Root<Group>("Empty");
  empty->InitBase(nullptr, nullptr, 0, true, nullptr);
  // The false result makes UpdateCity keep the first update pending for a group that has no
  // buildings yet.
  EXPECT_FALSE(empty->DoUpdateCity());
}

TEST_F(BuildingLODTest, OverlapPartnersAreRecordedUntilBothLimitsWereSeen) {
  // The argument true asks the recorder to keep its result through a clear, which the last check
  // relies on.
  BuildingLODControlCollisionManager record(true);
  int other = 0;
  auto* partner = reinterpret_cast<IBuildingObject*>(&other);
  record.AddCollision(partner);
  record.AddCollision(partner);
  EXPECT_EQ(record.GetCollisionList(), nullptr) << "null until recording finished";
  record.ReachHigherHeight();
  // Added again between the two limits, so this makes three calls for one partner, and the size of
  // 1 below shows that duplicates are merged.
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
  // M1 keeps the old config object; only M2 gets this band of 25 to 40.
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
  // City0 is still registered, so a second Init must throw and not overwrite the entry.
  EXPECT_THROW(cities[0]->Init({}, nullptr, 0, false, nullptr), engine::DuplicateKeyError);
  // This frees the middle slot. City3 takes it, so the order of values is 0, 3, 2 and not the
  // order of joining.
  cities[1]->Uninit();
  auto* fourth = Root<CityLODManager>("City3", {700, 0, 700});
  fourth->Init({}, fourth->GetSceneObject(), 0, false, nullptr);
  std::vector<std::string> order;
  for (CityLODManager* c : CityLODManager::allCities().Values()) order.push_back(c->GetSceneObject()->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"City0", "City3", "City2"})) << "the removed slot is reused";

  // In view: the one nearest the view centre keeps full display.
  BuildingLODManager::mCityOpenCameraHeight = 1000;
  // With 0 to 1000 as the band the camera is inside it, so the height alone excludes no city.
  BuildingLODManager::mCityCollapseCameraHeight = 0;
  BuildingLODManagerController::Update();
  // Runs after Update, in which the cities are told whether they are in view.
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
  // The count was 2 with the bare spot, which is registered in spite of the logged error; removing
  // the first leaves 1.
  EXPECT_EQ(ResourceBuildingLODManager::allCities().Count(), 1);
}

// Test works as a toggle: one call lends a camera to the map and the next takes it back.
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
  // Switched off in between, so that the check below proves the second call turns the actions on
  // again.
  MapCameraMgr::SetEnableActions(false);
  CameraSwitchTest::Test();
  EXPECT_FALSE(MapMgr::MapCamera()->IsUsingOverriddenCamera());
  EXPECT_FALSE(MapCameraMgr::IsFTECameraSetting());
  EXPECT_TRUE(MapCameraMgr::enableActions());
  // The lent camera's object is deactivated and not destroyed, so the pointer can still be read
  // here.
  EXPECT_FALSE(lent->GetSceneObject()->ActiveSelf());
}

// Checks the display against three sections of the camera height: 0 below the main building's
// band, 1 inside it, 2 from its upper limit on.
TEST_F(BuildingLODTest, OnlyShowMainCityFollowsTheFirstBuildingsSection) {
  auto* city = Root<CityLODManager>("City", {600, 0, 600});
  engine::SceneObject* root = city->GetSceneObject();
  engine::SceneObject* wallOb = Child("wall", root);
  wallOb->AddComponent<engine::BoxCollider>();
  wallOb->AddComponent<CityWall>();
  CitySceneObjects objects;
  objects.wall = wallOb;
  objects.item = Child("item", root);
  objects.area = Child("area", root);
  objects.slot = Child("slot", root);
  city->Init(objects, root, 0, false, nullptr);
  EXPECT_FALSE(objects.item->ActiveSelf()) << "the item root starts hidden";
  EXPECT_EQ(city->GetCameraHeightSection(), 0) << "no buildings";
  Building("Main", {600, 0, 600}, 1, 0, root)->Init(city, true);  // its band is 15 to 18

  struct Case {
    float height;
    int section;
    bool wall, decorations;  // after turning onlyShowMainCity off
  };
  // The heights sit on both sides of each limit: 14.9 is still section 0, 16 is 1, and exactly 18
  // already belongs to 2. The wall is shown in sections 0 and 1, the decorations in 0 only.
  const Case cases[] = {{10, 0, true, true}, {14.9f, 0, true, true}, {16, 1, true, false}, {18, 2, false, false},
                        {30, 2, false, false}};
  for (const Case& c : cases) {
    LookAt(600, 600, c.height);
    EXPECT_EQ(city->GetCameraHeightSection(), c.section) << c.height;
    city->SetOnlyShowMainCity(true);
    EXPECT_FALSE(city->wall()->isVisible()) << c.height;
    EXPECT_FALSE(objects.area->ActiveSelf()) << c.height;
    // Cleared first, so the flag seen below can only come from turning the option off.
    city->SetDirty(false);
    city->SetOnlyShowMainCity(false);
    EXPECT_TRUE(city->dirty()) << "the next update applies the display";
    EXPECT_EQ(city->wall()->isVisible(), c.wall) << c.height;
    for (auto* root : {&objects.item, &objects.area, &objects.slot})
      EXPECT_EQ((*root)->ActiveSelf(), c.decorations) << c.height << " " << (*root)->Name();
  }
  city->SetDirty(false);
  city->SetOnlyShowMainCity(false);
  EXPECT_FALSE(city->dirty()) << "an unchanged value does nothing";
}

// The dirty flag serves as the probe: UpdateCity clears it at once, so a flag still set proves the
// city was not reached.
TEST_F(BuildingLODTest, NoCityIsUpdatedWhileBothHeightsAreAboveTheOpenHeight) {
  auto* city = Root<CityLODManager>("City", {600, 0, 600});
  city->Init({}, city->GetSceneObject(), 0, true, nullptr);
  Building("Main", {600, 0, 600}, 1, 0)->Init(city, true);  // open height 18
  LookAt(600, 600, 30);
  city->SetDirty(true);
  // Both 30 and 25 are above the open height of 18, so the city is left out.
  MapCameraMgr::SetCameraHeightsForTests(30, 25);
  BuildingLODManagerController::Update();
  EXPECT_TRUE(city->dirty()) << "not updated: its display stays";
  // One height below 18 is enough: 17 as the last height lets the update through although the
  // present one is 30.
  MapCameraMgr::SetCameraHeightsForTests(30, 17);  // coming down from inside the band
  BuildingLODManagerController::Update();
  EXPECT_FALSE(city->dirty());
}

// Follows the view centre in and out of the city's circle and checks the minimum camera height and
// the rising action on each side.
TEST_F(BuildingLODTest, EnteringAndLeavingACitySwitchTheCamerasHeightRules) {
  BuildingLODManager::mCityOpenCameraHeight = 1000;  // every city is updated
  auto* city = Root<CityLODManager>("City", {600, 0, 600});
  city->Init({}, city->GetSceneObject(), 0, true, nullptr);
  ASSERT_TRUE(MapCameraMgr::EnsureInitialised());
  auto* change = MapCameraMgr::GetGlobalAction<CameraHeightChangeNew>();
  ASSERT_TRUE(change);
  const float original = MapMgr::map()->data()->cameraOriginalMinHeight;
  const float worldMin = MapCameraMgr::cameraSetting()->GetOutofCityCameraHeight();
  // Precondition for the whole test: were the two minimums equal, entering and leaving could not
  // be told apart.
  ASSERT_LT(original, worldMin);

  LookAt(600, 600, 15);  // below "world_min"
  // Raised on purpose, so that entering has a visible effect when it brings the minimum back down.
  MapMgr::SetMinimumCameraHeight(worldMin);
  BuildingLODManagerController::Update();
  EXPECT_TRUE(city->isInside());
  EXPECT_FLOAT_EQ(MinHeight(), original) << "inside, the camera may go down to the map's own minimum";
  EXPECT_FALSE(CityLODManager::citiesInViewport().ContainsKey(city->GetSceneObject()->GetInstanceID()))
      << "the player's city is never listed in view";

  // The radius is 4 by default: 3.9 from the centre is inside, and 4.1 in the next step is
  // outside.
  LookAt(603.9f, 600, 15);
  BuildingLODManagerController::Update();
  EXPECT_TRUE(city->isInside()) << "within radius 4";
  LookAt(604.1f, 600, 15);
  BuildingLODManagerController::Update();
  EXPECT_FALSE(city->isInside());
  EXPECT_TRUE(change->enabled()) << "below world_min the camera rises as the view moves away";
  EXPECT_FLOAT_EQ(change->mHighestCameraHeight, worldMin);
  EXPECT_FLOAT_EQ(change->mStartDistance, 4);

  LookAt(600, 600, 15);
  BuildingLODManagerController::Update();
  EXPECT_TRUE(city->isInside());
  EXPECT_FALSE(change->enabled()) << "entering stops the height change";

  // A distance of 10 is outside the radius, and the camera is already high enough, so no gradual
  // rise is needed.
  LookAt(610, 600, worldMin);  // already at world_min
  BuildingLODManagerController::Update();
  EXPECT_FALSE(city->isInside());
  EXPECT_FALSE(change->enabled());
  EXPECT_FLOAT_EQ(MinHeight(), worldMin) << "the minimum is set at once";
}

// Relies on pairs of updates, since the mark made when the spot comes into view is only served by
// the next UpdateCity.
TEST_F(BuildingLODTest, ASpotThatComesBackIntoViewGetsAForcedUpdate) {
  auto* spot = Root<ResourceBuildingLODManager>("Spot", {600, 0, 600});
  engine::SceneObject* root = spot->GetSceneObject();
  Building("MainModel", {600, 0, 600}, 1, 0, Child("mainBuilding", root));
  // One unit from the main building and with the larger number, so the side building is the one
  // that loses.
  BuildingLODControl* side = Building("SideModel", {601, 0, 600}, 1, 1, Child("side", root));
  ResourceBuildingLODManager::InitBuildingLOD(root, nullptr);  // open height 18, collapse 15
  LookAt(600, 600, 16);
  const float minH = MinHeight();
  // The view hook sets the flag after UpdateCity has checked it, so the flag survives this call,
  // while mFirstUpdate lets the overlap be applied.
  BuildingLODManagerController::Update();  // comes into view: marked dirty, and the first update applies
  EXPECT_TRUE(spot->dirty());
  EXPECT_FALSE(side->isVisible()) << "overlaps the main building";
  BuildingLODManagerController::Update();
  EXPECT_FALSE(spot->dirty()) << "the forced update";

  LookAt(100, 100, 16);
  BuildingLODManagerController::Update();
  EXPECT_FALSE(spot->dirty()) << "leaving the view forces nothing";
  side->SetVisible(true);
  LookAt(600, 600, 16);
  BuildingLODManagerController::Update();
  EXPECT_TRUE(spot->dirty()) << "back in view";
  EXPECT_TRUE(side->isVisible()) << "the zoom did not change, so nothing was applied yet";
  BuildingLODManagerController::Update();
  EXPECT_FALSE(side->isVisible()) << "the forced update applies the overlap again";
  EXPECT_FALSE(spot->isInside()) << "a spot never enters";
  EXPECT_FLOAT_EQ(MinHeight(), minH) << "nor changes the minimum height";
}

// Test is a toggle here too: create, remove, create again, on one test object that stays alive
// throughout.
TEST_F(BuildingLODTest, TheRisingCityTestCreatesAndRemovesItsCityInTurn) {
  RisingCityLODTest::Test({600, 0, 600});
  auto* test = RisingCityLODTest::testObject()->GetComponent<RisingCityLODTest>();
  ASSERT_TRUE(test);
  EXPECT_EQ(RisingCityLODTest::testObject()->Name(), "Rising CityLOD Test");
  engine::SceneObject* city = test->city();
  ASSERT_TRUE(city);
  auto* manager = city->GetComponent<CityLODManager>();
  ASSERT_TRUE(manager);
  EXPECT_EQ(CityLODManager::allCities().Count(), 1);
  // The main building and eight others; the wall is counted in allObjects only.
  ASSERT_EQ(manager->cities().size(), 9u);
  EXPECT_TRUE(manager->cities().front()->isMainBuilding());
  for (size_t i = 1; i < manager->cities().size(); ++i) EXPECT_FALSE(manager->cities()[i]->isMainBuilding()) << i;
  EXPECT_EQ(manager->allObjects().front(), manager->wall()) << "the wall comes before the buildings";
  EXPECT_EQ(city->GetTransform()->Find("risingObjects/build")->LocalScale().x, 10);
  engine::Transform* slot = city->GetTransform()->Find("risingObjects/slot/slot04");
  EXPECT_LT((manager->cities()[1]->GetTransform()->Position() - slot->Position()).SqrMagnitude(), 1e-6f);
  EXPECT_FALSE(manager->GetItemRoot()->ActiveSelf());
  EXPECT_TRUE(RisingCityLODTest::removeCityNext());

  RisingCityLODTest::Test({600, 0, 600});
  EXPECT_EQ(CityLODManager::allCities().Count(), 0);
  EXPECT_FALSE(test->city());
  EXPECT_FALSE(RisingCityLODTest::removeCityNext());
  RisingCityLODTest::Test({650, 0, 650});
  ASSERT_TRUE(test->city());
  EXPECT_EQ(test->city()->GetComponent<CityLODManager>()->cities().size(), 9u);
  EXPECT_FLOAT_EQ(test->city()->GetTransform()->Position().x, 650);
}

// Drives a descent and a climb, step by step, and checks what is shown below, inside and above the
// band.
TEST_F(BuildingLODTest, TheRisingCityOpensAsTheCameraComesDown) {
  LookAt(600, 600, 60);
  RisingCityLODTest::Test({600, 0, 600});
  auto* manager = RisingCityLODTest::testObject()->GetComponent<RisingCityLODTest>()->city()->GetComponent<CityLODManager>();
  ASSERT_TRUE(manager);
  const float open = BuildingLODManager::mCityOpenCameraHeight, collapse = BuildingLODManager::mCityCollapseCameraHeight;
  ASSERT_LT(collapse, open);
  auto visible = [&] {
    int n = 0;
    for (BuildingLODControl* b : manager->cities()) n += b->isVisible() ? 1 : 0;
    return n;
  };
  // Moves one unit per update, starting one step from the present height and ending within a unit
  // of the target on the near side. The targets leave a margin for that: collapse - 2 still ends
  // more than 1 below the limit.
  auto moveTo = [&](float to) {
    const float step = to < MapMgr::GetMapCameraHeight() ? -1.0f : 1.0f;
    for (float h = MapMgr::GetMapCameraHeight() + step; step < 0 ? h >= to : h <= to; h += step) {
      const float last = MapMgr::GetMapCameraHeight();
      MapMgr::SetLookAtPosition(600, 600, h);
      // The height before the step goes in as the last height, so a passage through a limit falls
      // between two consecutive updates.
      MapCameraMgr::SetCameraHeightsForTests(h, last);
      // UpdateCity skips an unchanged zoom, so the zoom has to follow the height.
      MapMgr::SetZoom(MapMgr::CalculateCameraZoom(h));
      BuildingLODManagerController::Update();
    }
  };
  moveTo(collapse - 2);
  EXPECT_EQ(visible(), 9) << "below the collapse height every building";
  EXPECT_TRUE(manager->GetItemRoot()->ActiveSelf()) << "sinking through the lower limit shows the decorations";
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "OnDownScaleEventHandler"));
  moveTo((collapse + open) / 2);
  EXPECT_FALSE(manager->GetItemRoot()->ActiveSelf()) << "rising through it hides them again";
  EXPECT_TRUE(manager->cities().front()->isVisible());
  moveTo(open + 5);
  EXPECT_EQ(visible(), 1) << "above the open height only the main building";
}

// Unlike the rising city, each call adds another spot, so two calls leave two.
TEST_F(BuildingLODTest, TheResourceBuildingTestAddsASpotOnEveryCall) {
  ResourceBuildingLODTest::Test({600, 0, 600});
  ResourceBuildingLODTest::Test({620, 0, 600});
  EXPECT_EQ(ResourceBuildingLODTest::testObject()->Name(), "Resource Building Test");
  ASSERT_EQ(ResourceBuildingLODManager::allCities().Count(), 2);
  std::vector<float> xs;
  for (ResourceBuildingLODManager* spot : ResourceBuildingLODManager::allCities().Values()) {
    xs.push_back(spot->position().x);
    ASSERT_EQ(spot->cities().size(), 3u);
    EXPECT_TRUE(spot->cities().front()->isMainBuilding());
    ASSERT_EQ(spot->allObjects().size(), 4u);
    EXPECT_TRUE(dynamic_cast<CityWall*>(spot->allObjects().front())) << "the wall first";
  }
  EXPECT_EQ(xs, (std::vector<float>{600, 620}));
  auto* test = ResourceBuildingLODTest::testObject()->GetComponent<ResourceBuildingLODTest>();
  ASSERT_TRUE(test->testAsset);
  // The registered spots are separate from the loaded object, which must stay uninitialised.
  EXPECT_FALSE(test->testAsset->GetComponent<ResourceBuildingLODManager>()->inited()) << "the loaded instance stays as it is";
  EXPECT_FALSE(WasLogged(engine::LogType::Error, "main building not found"));
}

TEST_F(BuildingLODTest, ASecondInitIsIgnoredAndTheFirstUpdateHappensOnce) {
  BuildingLODManager::mCityOpenCameraHeight = 18;
  BuildingLODManager::mCityCollapseCameraHeight = 15;
  auto* group = Root<Group>("Group", {600, 0, 600});
  group->InitBase(nullptr, group->GetSceneObject(), 0, false, nullptr);
  auto* other = Root<Group>("Other", {600, 0, 600});
  other->InitBase(nullptr, other->GetSceneObject(), 0, false, nullptr);
  BuildingLODControl* a = Building("A", {600, 0, 600}, 1, 1);
  a->Init(group, false);
  a->Init(other, false);
  EXPECT_EQ(a->lodManager(), group) << "the second Init is ignored";
  EXPECT_TRUE(other->cities().empty());

  // At 30 both heights are above 18, and the group is no player city and out of view, so nothing
  // but mFirstUpdate can let the next update through.
  LookAt(100, 100, 30);  // above the band and out of view
  const engine::Rect view = MapMgr::GetRenderArea();
  group->UpdateCity(view);
  EXPECT_FALSE(a->isVisible()) << "the first update applies whatever the height and view";
  group->UninitBase();
  group->InitBase(nullptr, group->GetSceneObject(), 0, false, nullptr);
  BuildingLODControl* b = Building("B", {600, 0, 600}, 1, 1);
  b->Init(group, false);
  // UninitBase set mLastCheckZoom back to 0 but kept mFirstUpdate false, so the zoom check passes
  // and the band check then stops the update.
  group->UpdateCity(view);
  EXPECT_TRUE(b->isVisible()) << "after a new Init the first update is not repeated";
}

TEST_F(BuildingLODTest, DebugShapesAreDrawnInTheEditorOnly) {
  auto* group = Root<Group>("Group", {600, 0, 600});
  group->InitBase(nullptr, group->GetSceneObject(), 0, true, nullptr);
  BuildingLODControl* b = Building("B", {602, 0, 600}, 1.5f, 0);
  b->GetSceneObject()->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 2});
  b->Init(group, false);
  engine::Debug::SetRecording(true);
  player.Step(1.0 / 30);
  EXPECT_TRUE(engine::Debug::Shapes().empty()) << "not in the editor";

  engine::Application::SetIsEditor(true);
  player.Step(1.0 / 30);
  engine::Application::SetIsEditor(false);
  std::vector<std::string> drawn;
  for (const engine::DebugShape& d : engine::Debug::Shapes()) {
    char text[96];
    // For a sphere size.x is the radius and for a cube the full width; both are printed after the
    // r.
    std::snprintf(text, sizeof text, "%s %.0f,%.0f,%.0f at %.0f r%.2f", d.kind == engine::DebugShape::Kind::WireCube ? "cube" : "sphere",
                  static_cast<double>(d.color.r), static_cast<double>(d.color.g), static_cast<double>(d.color.b),
                  static_cast<double>(d.center.x), static_cast<double>(d.size.x));
    drawn.push_back(text);
  }
  char sphere[64];
  // The expected radius uses the scale the building has now, since the level of detail may have
  // changed it from 1.5.
  std::snprintf(sphere, sizeof sphere, "sphere 1,1,1 at 602 r%.2f", static_cast<double>(1.5f * b->GetTransform()->LocalScale().x));
  const engine::Rect area = MapMgr::GetRenderArea();
  char rect[64];
  std::snprintf(rect, sizeof rect, "cube 1,0,1 at %.0f r%.2f", static_cast<double>(area.x + area.width / 2),
                static_cast<double>(area.width));
  // The order in which components draw is not part of the check, so both lists are sorted.
  std::sort(drawn.begin(), drawn.end());
  // Blue is the group's circle with its default radius of 4, and 1,0,1 is the render area; the
  // other two belong to the building, its circle and its collider of width 2.
  std::vector<std::string> expected = {"sphere 0,0,1 at 600 r4.00", sphere, "cube 1,0,0 at 602 r2.00", rect};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drawn, expected);
}

TEST_F(BuildingLODTest, ScriptsRunBothTestComponents) {
  engine::lua::LuaEnv env;
  // The scripts pass the position as three numbers, and each call acts once: one spot and one
  // city.
  env.DoString(R"(
    ResourceBuildingLODTest.Test(610, 0, 600)
    RisingCityLODTest.Test(600, 0, 600)
  )");
  EXPECT_EQ(ResourceBuildingLODManager::allCities().Count(), 1);
  EXPECT_EQ(CityLODManager::allCities().Count(), 1);
  // A second call to the rising city toggles it away.
  env.DoString("RisingCityLODTest.Test(600, 0, 600)");
  EXPECT_EQ(CityLODManager::allCities().Count(), 0);
}

}  // namespace
