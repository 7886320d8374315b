/*
 * Builds sample scenes for the two kinds of building group. The resource spot is instantiated from
 * its asset and passed to InitBuildingLOD in one step. The rising city is assembled by hand: its
 * manager is initialised with the child objects found by path, then a building is loaded for each
 * listed slot and registered with that manager. Repeated calls to the city's Test alternate
 * between creating and removing it.
 */
#include "map/camera/lod/ResourceBuildingLODTest.h"

#include <array>

#include "boot/resources/ResourceMgr.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Transform.h"
#include "map/camera/lod/BuildingLODControl.h"
#include "map/camera/lod/CityLODManager.h"

namespace {

// The holder object is created on first use and reused while the reference is set, which lets
// state such as mCity carry over between calls.
template <class T>
T* TestComponent(engine::Ref<engine::SceneObject>& object, const char* name) {
  if (!object) {
    object = engine::SceneObject::Create(name);
    object->AddComponent<T>();
  }
  return object->GetComponent<T>();
}

// A null root or an unknown path both give null, so results can be passed on without a check at
// each lookup.
engine::SceneObject* Below(engine::SceneObject* root, std::string_view path) {
  engine::Transform* t = root ? root->GetTransform()->Find(path) : nullptr;
  return t ? t->GetSceneObject() : nullptr;
}

}  // namespace

// ---- the resource spot ----

void ResourceBuildingLODTest::Test(const engine::Vector3& pos) {
  if (auto* t = TestComponent<ResourceBuildingLODTest>(mTestObject, "Resource Building Test")) t->Create(pos);
}

void ResourceBuildingLODTest::Create(const engine::Vector3& cityPos) {
  engine::SceneObject* loaded = ResourceMgr::LoadSceneObject(kAssetPath);
  testAsset = loaded;
  if (!loaded) return;
  engine::SceneObject* spot = engine::SceneObject::Instantiate(loaded, cityPos, loaded->GetTransform()->Rotation());
  ResourceBuildingLODManager::InitBuildingLOD(spot, Below(spot, "city_wall"));
}

// ---- the rising city ----

void RisingCityLODTest::Test(const engine::Vector3& pos) {
  RisingCityLODTest* t = TestComponent<RisingCityLODTest>(mTestObject, "Rising CityLOD Test");
  if (!t) return;
  if (mRemoveCity) {
    t->RemoveCity();
    mRemoveCity = false;
  } else {
    t->Create(pos);
    // Set even if Create could not load the city; the next call then finds no city in RemoveCity
    // and simply flips the flag back.
    mRemoveCity = true;
  }
}

void RisingCityLODTest::Create(const engine::Vector3& cityPos) {
  engine::SceneObject* root = ResourceMgr::LoadSceneObject(kCityPath);
  mCity = root;
  if (!root) return;
  root->GetTransform()->SetPosition(cityPos);
  auto* manager = root->GetComponent<CityLODManager>();
  engine::SceneObject* buildRoot = Below(root, "risingObjects/build");
  engine::SceneObject* rising = Below(root, "risingObjects");
  if (buildRoot) buildRoot->GetTransform()->SetLocalScale({10, 10, 10});
  // Without a manager the city remains placed and scaled but gets no buildings.
  if (!manager) return;
  CitySceneObjects objects;
  objects.ground = rising;
  objects.wall = Below(root, "risingObjects/wall");
  objects.item = Below(root, "risingObjects/item");
  objects.area = Below(root, "risingObjects/area");
  objects.slot = Below(root, "risingObjects/slot");
  engine::Ref<RisingCityLODTest> self(this);
  // While mCityCount is 0 the city is initialised as the player's, which keeps it out of the
  // in-view registry. The handler resolves its reference on each call and does nothing once the
  // test component is gone.
  manager->Init(objects, rising, 10, mCityCount == 0, [self](bool upScale) {
    if (RisingCityLODTest* t = self.Get()) t->OnDownScaleEventHandler(upScale);
  });
  mRemoveCity = true;
  static constexpr std::array<const char*, 9> kSlots = {"slot03", "slot04", "slot05", "slot06", "slot07",
                                                        "slot09", "slot11", "slot12", "slot13"};
  for (const char* slot : kSlots) {
    // Comparing pointers is enough, since both come from the same array; only slot03 gets the main
    // building.
    const bool main = slot == kSlots.front();
    std::string path = "risingObjects/slot/";
    path += slot;
    CreateBuildingAtSlot(root, buildRoot, path, main ? kMainBuildingPath : kBuildingPath, main);
  }
}

// Returns null if the slot or the asset is absent, but still returns the building when there is no
// control or manager to register it with.
engine::SceneObject* RisingCityLODTest::CreateBuildingAtSlot(engine::SceneObject* cityRoot,
                                                             engine::SceneObject* buildRoot,
                                                             const std::string& slotPath, const std::string& assetPath,
                                                             bool mainBuilding) {
  engine::SceneObject* slot = Below(cityRoot, slotPath);
  if (!slot) return nullptr;
  engine::SceneObject* building = ResourceMgr::LoadSceneObject(assetPath);
  if (!building) return nullptr;
  building->GetTransform()->SetPosition(slot->GetTransform()->Position());
  if (buildRoot) building->GetTransform()->SetParent(buildRoot->GetTransform(), true);
  auto* control = building->GetComponent<BuildingLODControl>();
  auto* manager = cityRoot->GetComponent<BuildingLODManager>();
  if (control && manager) control->Init(manager, mainBuilding);
  return building;
}

void RisingCityLODTest::RemoveCity() {
  engine::SceneObject* city = mCity.Get();
  if (!city) return;
  // The registries hold raw pointers, so the city must be taken out of them before its object is
  // destroyed.
  if (auto* manager = city->GetComponent<CityLODManager>()) manager->Uninit();
  engine::Object::Destroy(city);
  mCity = nullptr;
}

void RisingCityLODTest::OnDownScaleEventHandler(bool) { engine::Log::Info("OnDownScaleEventHandler"); }
