/*
 * Builds a small working setting around the overlay tests: it writes prefabs and materials, packs
 * them into a bundle, starts the bundle system and brings up the map root with its camera. The
 * order matters, as component types must be registered and the assets packed before the map root
 * is made from them. The shared managers are reset before and after each test, so that a test can
 * count lines without finding those of another.
 */
#pragma once
// For the overlays' tests: a package with the territory line template (a
// curve of value distance / 1000, two materials), the outline material and a
// march route, a map camera in the facade's slot, and every overlay's shared
// state reset. Include it from tests only.
#include <string>

#include "boot/bundles/BundleTesting.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/overlays/LodTerritoryLine.h"
#include "map/overlays/OverlayExports.h"
#include "map/overlays/TerritoryEditorLine.h"
#include "map/overlays/TerritoryMgr.h"

namespace KXW::Map::testing {

class OverlayTest : public AB::testing::BundleTest {
 protected:
  OverlayTest() {
    Reset();
    engine::RegisterRenderTypes();
    RegisterMapCameraComponents();
    RegisterMapOverlayComponents();
    Write("Res/Territory/territory_line.prefab", kLineTemplate);
    Write("Res/Territory/Material/territory_line.mat", R"({"shader": "Map/TerritoryLine"})");
    Write("Res/Territory/Material/territory_line_dotted.mat", R"({"shader": "Map/TerritoryLineDotted"})");
    Write("Res/Territory/Material/territory_line_editor.mat", R"({"shader": "Map/TerritoryEditor"})");
    Write("Res/March/march_line.prefab", kMarchTemplate);
    Write("Res/March/march_line.mat", R"({"shader": "Map/MarchLine"})");
    Write("Res/map/MapRoot.prefab",
          R"({"objects": [{"name": "MapRoot", "children": [{"name": "MapCamera", "components": [{"type": "MapCamera"}]}]}]})");
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "res.ab", "assets": ["Res"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
    MapMgr::CreateMapRootObject();
    camera = MapMgr::MapCamera();
    EXPECT_TRUE(camera) << "the map root's camera";
    camera->SetFieldOfView(30.0f);
    // Puts the camera at a height of 2000 / 30 = 66.7, which with the field of view of 30 set
    // above gives the distance of 2000; at another field of view SetDistance would no longer give
    // the distance asked for.
    SetDistance(2000.0f);
  }
  ~OverlayTest() override { Reset(); }

  static void Reset() {
    ResourceMgr::ResetForTests();
    LodMgr::ResetForTests();
    TerritoryMgr::ResetForTests();
    TerritoryEditorLine::ResetForTests();
    MapMgr::ResetForTests();
  }

  // Field of view 30 times the height.
  void SetDistance(float distance) { camera->SetPosition({0.0f, distance / 30.0f, 0.0f}); }

  // The curve runs from (0, 0) to (10000, 10), so at the default distance of 2000 it gives 2. The
  // mesh filter and renderer references name the prefab's own root object.
  static constexpr const char* kLineTemplate = R"({"objects": [{"name": "territory_line", "components": [
      {"type": "engine.MeshFilter"}, {"type": "engine.MeshRenderer"},
      {"type": "LodTerritoryLine", "fields": {
        "m_LodCurve": {"keys": [[0, 0], [10000, 10]]}, "m_TileFactor": 1,
        "m_ActiveMaterial": {"asset": "Assets/Res/Territory/Material/territory_line.mat"},
        "m_InActiveMaterial": {"asset": "Assets/Res/Territory/Material/territory_line_dotted.mat"},
        "m_MeshFilter": {"ref": "territory_line"}, "m_MeshRenderer": {"ref": "territory_line"}}}]}]})";
  static constexpr const char* kMarchTemplate = R"({"objects": [{"name": "march_line", "components": [
      {"type": "engine.MeshFilter"}, {"type": "engine.MeshRenderer"}], "children": [
      {"name": "start", "components": [{"type": "engine.SpriteRenderer"}]},
      {"name": "end", "components": [{"type": "engine.SpriteRenderer"}]}]}]})";

  // Borrowed, not owned: the constructor takes it from MapMgr, and it is not to be used after the
  // reset in the destructor.
  MapCamera* camera = nullptr;
};

}  // namespace KXW::Map::testing
