#pragma once
// Developer components that build level-of-detail groups from the sample
// content: a resource spot placed at a point on every call, and a city with
// nine buildings created and removed in turn. They also show the asset
// structure the level of detail expects.
#include <memory>
#include <string>

#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class ResourceBuildingLODTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ResourceBuildingLODTest";
  static constexpr const char* kAssetPath = "Assets/Res/map/world_map/building/building_05/building_05_world.prefab";

  // Adds a spot at pos, on the test object made at the first call.
  static void Test(const engine::Vector3& pos);
  // Nothing when the asset cannot be loaded.
  void Create(const engine::Vector3& cityPos);

  static engine::SceneObject* testObject() { return mTestObject.Get(); }
  static void ResetForTests() { mTestObject = nullptr; }

  // The instance loaded by the last Create; the spot is a copy of it.
  engine::Ref<engine::SceneObject> testAsset;

  ResourceBuildingLODTest() = default;
  ResourceBuildingLODTest(const ResourceBuildingLODTest& other) : engine::Behaviour(other) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ResourceBuildingLODTest>(); }

 private:
  static inline engine::Ref<engine::SceneObject> mTestObject;
};

class RisingCityLODTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "RisingCityLODTest";
  static constexpr const char* kCityPath = "Assets/Res/map/world_map/decoration_city/city_domain.prefab";
  static constexpr const char* kMainBuildingPath = "Assets/Res/map/world_map/building/building_10/building_10.prefab";
  static constexpr const char* kBuildingPath = "Assets/Res/map/world_map/building/building_19/building_19.prefab";

  // Creates the test city at pos, or removes the one created by the call before.
  static void Test(const engine::Vector3& pos);
  void Create(const engine::Vector3& cityPos);
  void RemoveCity();
  // Null when the slot or the asset is missing.
  engine::SceneObject* CreateBuildingAtSlot(engine::SceneObject* cityRoot, engine::SceneObject* buildRoot,
                                            const std::string& slotPath, const std::string& assetPath,
                                            bool mainBuilding);
  void OnDownScaleEventHandler(bool upScale);

  engine::SceneObject* city() const { return mCity.Get(); }
  static engine::SceneObject* testObject() { return mTestObject.Get(); }
  static bool removeCityNext() { return mRemoveCity; }
  static void ResetForTests() {
    mRemoveCity = false;
    mTestObject = nullptr;
  }

  RisingCityLODTest() = default;
  RisingCityLODTest(const RisingCityLODTest& other) : engine::Behaviour(other) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<RisingCityLODTest>(); }

 private:
  engine::Ref<engine::SceneObject> mCity;
  static inline bool mRemoveCity = false;
  static inline engine::Ref<engine::SceneObject> mTestObject;
  static inline int32_t mCityCount = 0;
};
