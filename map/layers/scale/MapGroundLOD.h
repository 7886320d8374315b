#pragma once
// The ground's texture repeats more or less often with the camera's height:
// on every zoom change of the map, the tiling curve's value at the camera
// height of that zoom goes into the ground material's "_Tiling".
#include <memory>

#include "engine/collections/Event.h"
#include "engine/scene/Ref.h"
#include "map/camera/camera/CurveConfig.h"

class Map;
namespace engine {
class Renderer;
}

// Camera height to tiling.
class TextureTilingConfig : public CurveConfig {
 public:
  static constexpr const char* kTypeName = "TextureTilingConfig";
  TextureTilingConfig() { SetInfo(0, 1, 10, 1); }
  // Once per process.
  static void RegisterAssetType();
};

class MapGroundLOD : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "MapGroundLOD";
  static constexpr const char* kTilingProperty = "_Tiling";

  // The zoom event's handler. The material is shared: every object drawing with it follows.
  void UpdateLOD(float zoom);
  // Subscribes to the loaded map's zoom event (none while no map is loaded) and finds the renderer.
  void OnEnable() override;
  void OnDisable() override;
  std::shared_ptr<engine::Component> Clone() const override;

  std::shared_ptr<TextureTilingConfig> textureTiling;

 private:
  engine::Ref<engine::Renderer> mRenderer;
  // The map subscribed to (while it lives) and the subscription.
  Map* mMap = nullptr;
  std::weak_ptr<const void> mMapLifetime;
  engine::EventToken mToken = 0;
};

void RegisterMapGroundComponents();
