#pragma once
// The level of detail of a group of buildings (a city or a resource spot):
// the group's root component owns its buildings, rescales them when the map
// zoom changes while the camera is in or passing through their band, and
// hides overlapping buildings by priority; above the band only main buildings
// show. The static controller drives every registered group once per frame.
#include <functional>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "map/camera/lod/BuildingLODControl.h"

class BuildingLODManager : public engine::Behaviour {
 public:
  // Shared by all groups; each main building added overwrites them with its band.
  static inline float mCityOpenCameraHeight = 0.0f;
  static inline float mCityCollapseCameraHeight = 0.0f;

  void InitBase(engine::SceneObject* ground, engine::SceneObject* moveRelativeObject, float groundRisingHeight,
                bool isPlayerCity, std::function<void(bool)> downScaleEventHandle);
  void UninitBase();
  void SetMainBuildingData(engine::SceneObject* ground, engine::SceneObject* moveRelativeObject,
                           float groundRisingHeight);
  void SetAsPlayerCity(bool isPlayerCity) { mIsPlayerCity = isPlayerCity; }
  void SetDownScaleEvent(std::function<void(bool)> handler);

  void AddCity(BuildingLODControl* city, bool isMainBuilding);
  void RemoveCity(IBuildingObject* city);
  // Objects that are not buildings (a wall) join the overlap test here.
  void AddObject(IBuildingObject* object) { mAllObjects.push_back(object); }

  // Once per frame for every registered group.
  void UpdateCity(const engine::Rect& viewport);
  // False for a group without buildings.
  bool DoUpdateCity();
  void UpdateCityVisibility();
  void CheckCityCollision(bool checkCollisionList);
  bool IsObjectHit(IBuildingObject* a, IBuildingObject* b) const;
  static bool IsHit(const BuildingLODControl& city0, const BuildingLODControl& city1);
  bool IsInViewport(const engine::Rect& renderArea) const;
  void InvokeDownScaleEvent(bool upScale) { mDownScaleEvent.Invoke(upScale); }
  void OnSwitchCamera(engine::Camera* camera);
  void UpdateGroundRising();

  engine::Vector3 position() const;
  float fovAtCurrentCameraHeight() const { return mFOVAtCurrentCameraHeight; }
  float viewportWidthAtCurrentCameraHeight() const { return mViewportWidthAtCurrentCameraHeight; }
  const std::vector<BuildingLODControl*>& cities() const { return mCities; }
  const std::vector<IBuildingObject*>& allObjects() const { return mAllObjects; }
  bool dirty() const { return mDirty; }
  void SetDirty(bool dirty) { mDirty = dirty; }
  bool isInside() const { return mIsInside; }
  bool inited() const { return mInit; }
  bool onlyShowMainCityFlag() const { return mOnlyShowMainCity; }

  virtual void OnDownScaleChange(float cameraHeight, bool upScale);
  virtual void OnUpScaleChange(float cameraHeight, bool upScale);
  virtual void OnAddCity(BuildingLODControl* city) = 0;
  virtual void UpdateCityState();
  virtual void EnterCity() = 0;
  virtual void LeaveCity() = 0;
  virtual void UpdateCitiesInViewport(bool isInViewport);
  virtual bool useCollisionList() const { return false; }

  // The radius and a blue sphere, and the camera's ground rectangle in magenta (editor drawing only).
  void OnDrawDebugShapes() override;

  // Both shared heights back to 0; tests only.
  static void ResetForTests();

  BuildingLODManager() = default;
  // A copy keeps the settings, not the buildings or the subscribers.
  BuildingLODManager(const BuildingLODManager& other)
      : engine::Behaviour(other),
        mCityRadius(other.mCityRadius),
        mXZDistanceAndHeightRatio(other.mXZDistanceAndHeightRatio),
        mCameraRisingSpeed(other.mCameraRisingSpeed) {}

 protected:
  std::vector<BuildingLODControl*> mCities;
  std::vector<IBuildingObject*> mAllObjects;
  float mLastCheckZoom = 0.0f;
  bool mIsPlayerCity = false;
  bool mOnlyShowMainCity = false;
  float mCityRadius = 4.0f;
  float mXZDistanceAndHeightRatio = 1.0f;
  float mCameraRisingSpeed = 10.0f;
  bool mDirty = false;
  bool mInit = false;
  bool mFirstUpdate = true;
  bool mIsInside = false;
  float mGroundRisingHeight = 0.0f;
  engine::Ref<engine::SceneObject> mGround, mMoveRelativeObject;
  float mGroundRisingMinHeight = 0.0f, mGroundRisingMaxHeight = 0.0f;
  float mFOVAtCurrentCameraHeight = 0.0f, mViewportWidthAtCurrentCameraHeight = 0.0f;
  engine::Event<bool> mDownScaleEvent;

 private:
  // The key of the handlers this manager adds to its main building's keep-scale events.
  engine::EventKey ScaleEventKey() const { return {this, 1}; }
};

class BuildingLODManagerController {
 public:
  // Follows the camera switches; the map's load and unload call them.
  static void Init();
  static void Uninit();
  // Every registered group against the camera's ground rectangle, while a map is loaded.
  static void Update();
  static void OnSwitchCamera(engine::Camera* camera);
};
