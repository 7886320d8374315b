#pragma once
// The two ground outlines an asset can carry, one per AssetOutlineType: built
// from the XZ convex hull of its meshes and sprites, or from its bounds.
#include <array>
#include <memory>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "map/layers/obstacles/IObstacle.h"

class OutlineData {
 public:
  OutlineData() = default;
  // Copies the points and computes the bounds.
  explicit OutlineData(const std::vector<engine::Vector3>& vertices);

  std::vector<engine::Vector3> outline;
  engine::Rect bounds;  // computed, not stored with the asset
  bool isSimplePolygon = true;
  bool isConvex = true;

  // The x/z rectangle of the points; an empty outline keeps the bounds.
  void CalculateBounds();
  std::shared_ptr<OutlineData> Clone() const;
  // Empties the outline, clears both flags and zeroes the bounds.
  void Clear();
};

class AssetOutline : public engine::Component, public IObstacle {
 public:
  static constexpr const char* kTypeName = "AssetOutline";
  static constexpr float kRangeTolerance = 0.001f;

  // Outlines by type; empty slots are null.
  std::array<std::shared_ptr<OutlineData>, 2> mOutlineData;
  AssetOutlineType currentOutlineType = AssetOutlineType::NavMeshObstacle;
  bool saveMe = false;
  float radius = 1.0f;
  // Whether ClampToBorder clamps to the range, given in the space of the topmost ancestor.
  bool hasRange = true;
  float minX = -90, maxX = 90, minZ = -90, maxZ = 90;

  // Fills the empty slots; outlines stored with the asset remain.
  void Init();
  // A new outline from the hull, else from the hierarchy's bounds (5 x 5 without any).
  void ResetOutline(AssetOutlineType type);
  // Each kind is valid unless a world point lies 0.001 or more beyond the range.
  void IsInValidRange(float rangeMinX, float rangeMaxX, float rangeMinZ, float rangeMaxZ, bool& validNavMeshObstacle,
                      bool& validObjectplacementObstacle) const;
  void SetSimplePolygon(AssetOutlineType type, bool isSimple);
  void ClampToBorder();
  // A local point clamped to the range in the topmost ancestor's space (when hasRange), back in local space.
  engine::Vector3 ClampPosition(const engine::Vector3& p) const;
  // Shares the object, no copy.
  void SetOutlineData(std::shared_ptr<OutlineData> data, AssetOutlineType type);
  void Expand(AssetOutlineType type, float expandRadius) {
    (void)type;
    (void)expandRadius;
  }
  void CopyFromTo(AssetOutlineType fromType, AssetOutlineType toType, float copyRadius) {
    (void)fromType;
    (void)toType;
    (void)copyRadius;
  }

  bool IsSimplePolygon(AssetOutlineType type) const override;
  bool IsExtendable() const override { return true; }
  std::vector<engine::Vector3>& GetOutlineVertices(AssetOutlineType type) override;
  std::vector<engine::Vector3> GetWorldSpaceOutlineVertices(AssetOutlineType type) const override;
  engine::SceneObject* sceneObject() const override { return GetSceneObject(); }
  engine::Rect GetOutlineBounds(AssetOutlineType type) const override;
  void SetOffset(const engine::Vector3& o) override { mOffset = o; }
  engine::Vector3 offset() const override { return mOffset; }

  std::shared_ptr<engine::Component> Clone() const override;

 private:
  OutlineData* Slot(AssetOutlineType type) const { return mOutlineData[static_cast<size_t>(type) & 1].get(); }
  engine::Vector3 mOffset;
};

// Registers AssetOutline and DrawPolygon by name, with the outline slots as template fields:
//   "mOutlineData": [{"outline": [[0, 0, 0], [1, 0, 0], [1, 0, 1]], "isSimplePolygon": true,
//                     "isConvex": true}, null]
void RegisterObstacleComponents();

namespace KXW::Map::Utils {

// Carries its own offset and forwards the rest to another obstacle; the
// offset is not added to the outline.
class ObstacleProxy : public IObstacle {
 public:
  ObstacleProxy(IObstacle* obstacle_, const engine::Vector3& offset_) : obstacle(obstacle_), mOffset(offset_) {}

  IObstacle* obstacle;

  bool IsSimplePolygon(AssetOutlineType type) const override { return obstacle && obstacle->IsSimplePolygon(type); }
  bool IsExtendable() const override { return true; }
  std::vector<engine::Vector3>& GetOutlineVertices(AssetOutlineType type) override;
  std::vector<engine::Vector3> GetWorldSpaceOutlineVertices(AssetOutlineType type) const override {
    return obstacle ? obstacle->GetWorldSpaceOutlineVertices(type) : std::vector<engine::Vector3>{};
  }
  engine::SceneObject* sceneObject() const override { return obstacle ? obstacle->sceneObject() : nullptr; }
  engine::Rect GetOutlineBounds(AssetOutlineType type) const override {
    return obstacle ? obstacle->GetOutlineBounds(type) : engine::Rect();
  }
  void SetOffset(const engine::Vector3& o) override { mOffset = o; }
  engine::Vector3 offset() const override { return mOffset; }

 private:
  engine::Vector3 mOffset;
};

}  // namespace KXW::Map::Utils
