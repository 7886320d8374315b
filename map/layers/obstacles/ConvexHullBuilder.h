#pragma once
// The 2D convex hull in the ground plane (x/z) of a scene object's meshes and
// sprites. The scratch lists are shared: hull building is not reentrant.
#include <optional>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

namespace engine {
class MeshFilter;
class SceneObject;
}  // namespace engine

class ConvexHullBuilder {
 public:
  // The hull of every mesh filter's points (active objects only) and every
  // sprite renderer's world-box corners; clockwise in (x, z) with z up.
  static std::vector<engine::Vector3> CreateSceneObject2DConvexHullInXZPlane(engine::SceneObject* obj, bool worldSpace);
  // In world space with y 0, or the mesh's own vertices; nothing without a shared mesh.
  static std::optional<std::vector<engine::Vector3>> ConvertToWorldSpacePosition(const engine::MeshFilter& filter,
                                                                                   bool worldSpace);
  // (min x, 0, min z), (max x, 0, min z), (max x, 0, max z), (min x, 0, max z).
  static std::vector<engine::Vector3> GetBoundsVertices(const engine::Bounds& b);
  // Monotone chain over the points at least 0.1 apart; fewer than three come back sorted.
  static std::vector<engine::Vector3> Create2DConvexHullInXZPlane(const std::vector<engine::Vector3>& vertices);
  // Keeps a point only when it is at least 0.1 from every point kept before it.
  static std::vector<engine::Vector3> RemoveDuplicatedVertices(const std::vector<engine::Vector3>& vertices);
  // By x, then by z where the x are approximately equal.
  static void SortPoints(std::vector<engine::Vector3>& points);
  // pos lies more than 0.01 to the right of the line from start to end.
  static bool IsOnOrRight(const engine::Vector3& start, const engine::Vector3& end, const engine::Vector3& pos);
  // The upper chain, then the lower chain without its two ends.
  static std::vector<engine::Vector3> CreateConvexHullPolygon();

 private:
  static inline std::vector<engine::Vector3> mUpperHull;
  static inline std::vector<engine::Vector3> mLowerHull;
  static inline std::vector<engine::Vector3> mMeshVertices;
};
