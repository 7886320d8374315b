#pragma once
// The game map layer "LayerCloud": on at middle and low zooms, it spawns a
// cloud in the air and a shadow on the ground on a random timer, pushes the
// clouds across the screen while the zoom changes, and removes ended ones.
// Switching it off deactivates its node, which hides and freezes every cloud.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "map/camera/facade/MapLayer.h"
#include "map/overlays/MapCloud.h"

namespace KXW::Map {

class MapLayerCloud : public MapLayer {
 public:
  static constexpr const char* kCloudAsset = "Assets/Res/map/MapCloud/cloud_a.prefab";
  static constexpr const char* kShadowAsset = "Assets/Res/map/MapCloud/cloud_b.prefab";

  MapLayerCloud(std::string name, engine::SceneObject* layerRoot);

  // Reads nothing.
  bool Load(config::MapLayerData*) override { return true; }
  void Unload() override { ClearObjects(); }
  void SetLookAtPosition(const engine::Vector3&) override {}
  // Called before the map stores the zoom, so MapMgr::GetZoom is still the previous one.
  void SetZoom(float v) override;
  int32_t GetCurrentLOD() override;
  void Update() override;
  const char* className() const override { return "MapLayerCloud"; }

  void CreateCloud(bool isShadow);
  // A point in the air in front of the camera, at a random depth beyond the near plane.
  engine::Vector3 CalcCloudPosDynamic();
  // A random ground point of the render area at height max(setY, 0).
  engine::Vector3 CalcCloudPosStatic(float setY);
  // Moves every cloud towards the screen centre (growing zoom) or away from it.
  void FeatureCloud(float deltaZoom);
  // Drops the ended clouds and shadows, unloading their objects.
  void RemoveEnd();
  void ClearObjects();

  const std::vector<engine::Ref<MapCloud>>& clouds() const { return mMapCloudObMap; }
  const std::vector<engine::Ref<MapCloud>>& shadows() const { return mMapCloudShadowObMap; }
  float createTimer() const { return mCreateTimer; }

 private:
  std::vector<engine::Ref<MapCloud>> mMapCloudObMap;
  std::vector<engine::Ref<MapCloud>> mMapCloudShadowObMap;
  float mCreateTimer = 0;
};

}  // namespace KXW::Map
