// Any bytes as the map file the facade loads: the map is built with the game
// layers of the facade's table under the sample map root, 30 frames sweep the
// look-at across it and the unload leaves nothing registered.
// Seeds: fuzz/seeds/fuzz_map_load (the map file writer's output, cut files, the sample map with
// a front cell repeating the id of the cell before it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/MapBinaryImporter.h"

namespace {

// The sample map root's shape: the camera with its two cameras and the layer nodes.
constexpr const char* kRoot = R"({"objects": [{"name": "MapRoot", "children": [
  {"name": "MapCamera", "transform": {"position": [0, 60, 0], "euler": [45, 0, 0]}, "components": [{"type": "MapCamera"}],
   "children": [{"name": "Main", "tag": "MainCamera", "components": [{"type": "engine.Camera"}]},
                {"name": "Effect", "components": [{"type": "engine.Camera"}]}]},
  {"name": "MapLayer", "children": [{"name": "LayerGround"}, {"name": "LayerFront"},
   {"name": "LayerCity"}, {"name": "LayerEntity"}, {"name": "LayerCloud"}, {"name": "LayerFreeObject"},
   {"name": "LayerTerritory"}]}]}]})";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MapBinaryImporterManager::MaxOriginalFileSize = 1 << 20;
  engine::Log::SetConsoleEcho(false);
  engine::RegisterRenderTypes();
  RegisterMapCameraComponents();
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using KXW::Map::MapMgr;
  auto file = MapBinaryImporterManager::LoadFromBytes(std::span<const uint8_t>(data, size), "fuzz/map.bytes");
  const float w = file->map.width, h = file->map.height;
  MapMgr::Init(engine::prefab::Instantiate(engine::prefab::SceneDescription::Parse(kRoot)));
  MapMgr::LoadMap(std::move(file), w * 0.5f, h * 0.5f);
  for (int frame = 0; frame < 30; ++frame) {
    const float t = static_cast<float>(frame) / 30.0f;
    const float height = 40 + 200 * t;
    MapMgr::SetLookAtPosition(w * t, h * (1 - t), height);
    MapMgr::SetZoom(MapMgr::CalculateCameraZoom(height));
    MapMgr::LateUpdate();
  }
  MapMgr::UnloadMap();
  if (::Map::currentMap) __builtin_trap();  // the unload let the map go
  engine::Object::ProcessPendingDestroys(0);
  return 0;
}
