#pragma once
// A city's level of detail on top of the building groups: the registries of
// all cities and of those in view, the decorations hidden as the camera rises
// through the main building's lower limit, entering and leaving the city (the
// camera's minimum height), the main-building-only display for all cities in
// view but the nearest, and the wall.
#include <functional>

#include "engine/collections/Dictionary.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/camera/lod/CityWall.h"

// The scene objects a script hands over for a city.
struct CitySceneObjects {
  engine::Ref<engine::SceneObject> ground, wall, item, area, slot;
};

class CityLODManager : public BuildingLODManager {
 public:
  static constexpr const char* kTypeName = "CityLODManager";
  using Registry = engine::Dictionary<int32_t, CityLODManager*>;

  // A second Init of a city still registered raises DuplicateKeyError and changes nothing.
  void Init(const CitySceneObjects& objects, engine::SceneObject* moveRelativeObject, float groundRisingHeight,
            bool isPlayerCity, std::function<void(bool)> downScaleEventHandle);
  void Uninit();
  void SetCitySceneObjects(engine::SceneObject* wall, engine::SceneObject* item, engine::SceneObject* area,
                           engine::SceneObject* slot);
  void ShowWall(bool visible);
  void SetDecorationsActive(bool isActive);
  bool onlyShowMainCity() const { return mOnlyShowMainCity; }
  void SetOnlyShowMainCity(bool value);
  // 0 below the first building's lower height (or without buildings), 2 at or above its upper, 1 between.
  int GetCameraHeightSection() const;
  engine::SceneObject* GetItemRoot() const { return mItemRoot.Get(); }
  CityWall* wall() const { return mCityWall.Get(); }

  void OnDownScaleChange(float cameraHeight, bool upScale) override;
  void OnAddCity(BuildingLODControl*) override {}
  void EnterCity() override;
  void LeaveCity() override;
  void UpdateCitiesInViewport(bool isInViewport) override;

  static void UpdateAllCities(const engine::Rect& viewport);
  static void SwitchCamera(engine::Camera* camera);
  // Full display on the city in view nearest the view centre, main buildings only on the others.
  static void UpdateCityInViewportCall();
  static const Registry& citiesInViewport() { return mCitiesInViewport; }
  static const Registry& allCities() { return mAllCities; }
  // Smallest squared distance to the view centre; the first on ties; null for none.
  static CityLODManager* GetNearestCityToViewCenter(const Registry& cities);
  static void ResetForTests();

  CityLODManager() = default;
  CityLODManager(const CityLODManager& other) : BuildingLODManager(other) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CityLODManager>(); }

 private:
  int32_t id() const { return GetSceneObject()->GetInstanceID(); }

  engine::Ref<CityWall> mCityWall;
  engine::Ref<engine::SceneObject> mItemRoot, mAreaRoot, mSlotRoot;
  static inline Registry mCitiesInViewport;
  static inline Registry mAllCities;
};

// A resource spot: buildings from the spot asset's children, overlap partners
// recorded, secondary buildings hidden when added above the open height.
class ResourceBuildingLODManager : public BuildingLODManager {
 public:
  static constexpr const char* kTypeName = "ResourceBuildingLODManager";
  using Registry = engine::Dictionary<int32_t, ResourceBuildingLODManager*>;

  static void InitBuildingLOD(engine::SceneObject* resourceBuilding, engine::SceneObject* wall);
  static void UninitBuildingLOD(engine::SceneObject* resourceBuilding);
  static void UpdateAllCities(const engine::Rect& viewport);
  static void SwitchCamera(engine::Camera* camera);
  static const Registry& allCities() { return mAllCities; }
  static void ResetForTests() { mAllCities.Clear(); }

  // A second Init of a spot still registered raises DuplicateKeyError.
  void Init(engine::SceneObject* ground, engine::SceneObject* moveRelativeObject, float groundRisingHeight,
            bool isPlayerCity);
  void Uninit();

  void OnUpScaleChange(float, bool) override {}
  void OnAddCity(BuildingLODControl* city) override;
  void UpdateCityState() override {}
  void EnterCity() override {}
  void LeaveCity() override {}
  void UpdateCitiesInViewport(bool isInViewport) override;
  bool useCollisionList() const override { return true; }

  ResourceBuildingLODManager() = default;
  ResourceBuildingLODManager(const ResourceBuildingLODManager& other) : BuildingLODManager(other) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ResourceBuildingLODManager>(); }

 private:
  bool mIsInViewport = false;
  static inline Registry mAllCities;
};
