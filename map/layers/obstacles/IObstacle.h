#pragma once
// What the map knows of an obstacle: its ground outlines by kind, in local
// space and in world space, their bounds, and an offset it carries.
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "map/core/AssetOutlineType.h"

namespace engine {
class SceneObject;
}

class IObstacle {
 public:
  virtual ~IObstacle() = default;
  virtual bool IsSimplePolygon(AssetOutlineType type) const = 0;
  virtual bool IsExtendable() const = 0;
  // The outline itself, not a copy.
  virtual std::vector<engine::Vector3>& GetOutlineVertices(AssetOutlineType type) = 0;
  virtual std::vector<engine::Vector3> GetWorldSpaceOutlineVertices(AssetOutlineType type) const = 0;
  virtual engine::SceneObject* sceneObject() const = 0;
  virtual engine::Rect GetOutlineBounds(AssetOutlineType type) const = 0;
  virtual void SetOffset(const engine::Vector3& offset) = 0;
  virtual engine::Vector3 offset() const = 0;
};

// A mesh block of the navigation-mesh builder; nothing fills one in this build.
struct NavMeshBlock {
  std::vector<engine::Vector3> vertices;
  std::vector<int32_t> indices;
};
