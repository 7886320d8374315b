#pragma once
// The scripts' entry to navigation meshes: loads a mesh asset by path, can
// show it as a debug mesh floating above the ground, toggles that mesh, and
// runs the developer test that draws a found route and a reference route as
// march lines. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "troops/navigation/PathMgr.h"

namespace KXW::Map {
class MarchLine;
}

class NavigationMgr {
 public:
  static constexpr const char* kDebugMaterial = "DebugMesh";
  static constexpr const char* kDebugObjectName = "NavigationMesh";
  static constexpr const char* kTestMaterial = "Assets/Res/map/Troop/march_line.mat";
  static constexpr const char* kTestLine = "Assets/Res/map/Troop/march_line";

  // The debug mesh object made last.
  static inline engine::Ref<engine::SceneObject> DrawDebugMeshObj;

  // The loaded asset (shared with every other load of the path), or null
  // (logged). With debug, the mesh is also shown.
  static PathMgr* GetPathMgr(const std::string& assetPath, bool debug);
  static void NavigationMeshEnable();
  static void TestPathMgr(PathMgr* pm);
  // Building assets is kxw-navmesh's business.
  static PathMgr* CreatePathMgr(const std::string& savePath, const std::vector<engine::Vector3>& vertices,
                                const std::vector<int32_t>& indices, bool debug);
  // Throws when the built-in material is missing.
  static void DrawDebugMesh(const std::vector<KXW::Navigation::Vector3>& vertices,
                            const std::vector<KXW::Navigation::Triangle>& triangles);

  // The developer test's routes, kept as long as their scene objects.
  static const std::vector<std::unique_ptr<KXW::Map::MarchLine>>& TestLines();
  static void ResetForTests();
};
