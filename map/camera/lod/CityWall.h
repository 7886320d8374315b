#pragma once
// A city's wall: its box colliders take part in the building overlap test as
// ground rectangles, taken once from the wall's pose at Init.
#include <memory>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "map/camera/lod/BuildingLODControl.h"

struct WallCollider {
  engine::Vector2 worldSpaceSize;  // the box's x and z extent in world units
  engine::Vector3 worldSpaceCenter;
  engine::Quaternion worldToLocalRotation;
};

class CityWall : public engine::Behaviour, public IBuildingObject {
 public:
  static constexpr const char* kTypeName = "CityWall";

  // Appends a rectangle per active box collider below the wall (again on a second call).
  void Init();
  void Uninit() override;
  // Edges count as hits.
  bool IsCollideWithCircle(const engine::Vector3& worldSpaceCenter, float worldSpaceRadius) const;

  bool isVisible() const override { return mIsVisible; }
  bool isMainBuilding() const override { return false; }
  void SetVisible(bool visible) override;
  int32_t GetPriority() const override { return hidePriority; }
  void AddCollision(IBuildingObject*) override {}
  void OnSwitchCamera(engine::Camera*) override {}
  const std::vector<IBuildingObject*>* GetCollisionList() const override { return nullptr; }
  const std::vector<WallCollider>& colliders() const { return mColliders; }

  int32_t hidePriority = 0;

  CityWall() = default;
  CityWall(const CityWall& other) : engine::Behaviour(other), IBuildingObject(), hidePriority(other.hidePriority) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CityWall>(); }

 private:
  std::vector<WallCollider> mColliders;
  std::vector<engine::Ref<engine::Renderer>> mRenderers;
  bool mIsVisible = true;
};
