#pragma once
// Buildings of a city or resource spot: each keeps its apparent size as the
// camera rises (keep scale) and, inside a band of heights where the buildings
// grow into one another, takes part in an overlap test that hides buildings
// by priority. The main building slides towards the group's centre.
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Ref.h"
#include "map/camera/camera/LODMoveToTarget.h"
#include "map/layers/scale/KeepScale.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine
class BuildingLODManager;

// What takes part in the overlap test: buildings and city walls.
class IBuildingObject {
 public:
  virtual ~IBuildingObject() = default;
  virtual void Uninit() = 0;
  virtual bool isVisible() const = 0;
  virtual bool isMainBuilding() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // The larger value is hidden first.
  virtual int32_t GetPriority() const = 0;
  virtual void AddCollision(IBuildingObject* building) = 0;
  virtual void OnSwitchCamera(engine::Camera* camera) = 0;
  // Null: tested against every object of the group.
  virtual const std::vector<IBuildingObject*>* GetCollisionList() const = 0;
};

// The overlap partners a building met until the camera had passed both ends of its band.
class BuildingLODControlCollisionManager {
 public:
  explicit BuildingLODControlCollisionManager(bool keepRecordings) : mKeepRecordings(keepRecordings) {}
  void ClearCollisionList();
  void ReachHigherHeight();
  void ReachLowerHeight();
  void AddCollision(IBuildingObject* building);
  // The recorded partners once recording finished (null when none were); null before.
  const std::vector<IBuildingObject*>* GetCollisionList() const;
  bool finishedRecording() const { return mFinishedRecording; }

 private:
  std::unique_ptr<std::vector<IBuildingObject*>> mRecordedCollisions;
  bool mKeepRecordings;
  bool mFinishedRecording = false, mReachHigher = false, mReachLower = false;
};

class BuildingLODControl : public KeepScale, public IBuildingObject {
 public:
  static constexpr const char* kTypeName = "BuildingLODControl";

  // Nothing when already initialised.
  void Init(BuildingLODManager* lodManager, bool isMainBuilding);
  void Uninit() override;
  float GetScaleAtHeight(float cameraHeight) const;
  void SetScaleAtHeight(float cameraHeight) override;
  void UpdateCity();
  void UpdatePosition();
  void SetMoveInfo(const engine::Vector3& startPos, const engine::Vector3& endPos,
                   const engine::Vector2& cameraHeightRange, bool scaleCity, engine::SceneObject* moveRelativeObject);
  void ReachHigher(float cameraHeight, bool upperScale);
  void ReachLower(float cameraHeight, bool upperScale);

  bool isVisible() const override { return mIsVisible; }
  bool isMainBuilding() const override { return mMoveToTarget != nullptr; }
  bool isMainCity() const { return isMainBuilding(); }
  void SetVisible(bool visible) override;
  int32_t GetPriority() const override { return hidePriority; }
  void AddCollision(IBuildingObject* building) override;
  void OnSwitchCamera(engine::Camera* camera) override;
  const std::vector<IBuildingObject*>* GetCollisionList() const override;

  float scaledRadius() const { return mScaledRadius; }
  BuildingLODManager* lodManager() const { return mLODManager; }
  engine::Collider* objectCollider() const { return mCollider.Get(); }
  BuildingLODControlCollisionManager* collisionManager() const { return mCollisionManager.get(); }
  bool inited() const { return mInited; }
  // Wire sphere of the radius and, in red, the first box collider's box (editor drawing only).
  void OnDrawDebugShapes() override;

  float radius = 0.0f;
  int32_t hidePriority = 0;

  BuildingLODControl() = default;
  BuildingLODControl(const BuildingLODControl& other)
      : KeepScale(other), IBuildingObject(), radius(other.radius), hidePriority(other.hidePriority) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BuildingLODControl>(); }

 private:
  void ComputeScaleLimits();

  float mScaledRadius = 0.0f;
  BuildingLODManager* mLODManager = nullptr;
  std::vector<engine::Ref<engine::Renderer>> mRenderers;
  engine::Ref<engine::Collider> mCollider;
  bool mIsVisible = true;
  std::unique_ptr<LODMoveToTarget> mMoveToTarget;
  std::unique_ptr<BuildingLODControlCollisionManager> mCollisionManager;
  float mMaxScale = 0.0f, mMinScale = 0.0f;
  bool mInited = false;
  engine::EventToken mUpperToken = 0, mLowerToken = 0;
};
