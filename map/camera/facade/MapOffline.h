#pragma once
// The offline map scene: loads a fixed map without scripts or server, wires
// the camera to the facade as the scripts do, drives the map's frame and maps
// a few keys and the right mouse button to camera actions and level-of-detail
// tests. Each action writes one log line with the camera after it.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace KXW::Map {

class MapOffline : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Map.MapOffline";
  static constexpr const char* kMapDataFile = "Assets/Res/Map/MapData/mapData.bytes";

  void Start() override { LoadMap(); }
  void Update() override;

  void LoadMap();
  void OnCameraPositionChanging(const engine::Vector3& lookAt, float cameraHeight, float zoom);
  void OnZoomFinish();

  bool showObstacles() const { return mShowObstacles; }
  bool curveZoomIn() const { return mCurveZoomIn; }

  MapOffline() = default;
  MapOffline(const MapOffline& other) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MapOffline>(); }

 private:
  void CurveZoom();
  void ToggleFTECamera();
  // Logged in the next frame, once the camera actions have moved the camera.
  void Report(std::string what) { mReports.push_back(std::move(what)); }
  // "MapOffline: <what>; camera (x, y, z), height h, zoom z".
  static void LogAction(const std::string& what);

  bool mShowObstacles = false;
  bool mCurveZoomIn = true;
  engine::Vector3 mOldPos;
  engine::Quaternion mOldRotation;
  std::vector<std::string> mReports;
};

}  // namespace KXW::Map
