#pragma once
// A viewing aid until the map facade exists: reads a map file, puts a map
// camera over the map's centre at pitch 45 and loads the map in the order the
// facade will; each late frame it steps the map, and closing unloads it.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class Map;
class MapCamera;

class MapViewer : public engine::Behaviour {
 public:
  MapViewer();
  ~MapViewer() override;

  // Reads and loads the map; false (logged) when the file gives no map.
  bool Open(const std::string& assetPath);
  // Map.Update then Map.LateUpdate; the viewport is logged every 100 frames.
  void LateUpdate() override;
  // Unloads the map and logs how many objects stayed registered.
  void Close();
  void OnDestroy() override { Close(); }

  Map* map() const { return mMap.get(); }
  MapCamera* camera() const;
  int64_t frames() const { return mFrames; }
  // Registry entries left after the last Close; -1 before one.
  int32_t objectsLeft() const { return mObjectsLeft; }

 private:
  std::unique_ptr<Map> mMap;
  engine::Ref<engine::SceneObject> mCameraObject;
  int64_t mFrames = 0;
  int32_t mObjectsLeft = -1;
};
