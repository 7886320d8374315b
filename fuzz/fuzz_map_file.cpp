// Any bytes as a map data file: the reader gives a map or the empty data and
// one error line; nothing else escapes and nothing stays registered. What it
// reads is built into a runtime map under a map camera, stepped a few frames
// and unloaded.
// Seeds: fuzz/seeds/fuzz_map_file (every minor version, both envelopes, cut files).
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/MapBinaryImporter.h"

namespace {
MapCamera* gCamera = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MapBinaryImporterManager::MaxOriginalFileSize = 1 << 20;
  engine::Log::SetConsoleEcho(false);
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  engine::SceneObject* o = engine::SceneObject::Create("MapCamera");
  gCamera = o->AddComponent<MapCamera>();
  gCamera->SetAspect(1);
  gCamera->SetFieldOfView(60);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = MapBinaryImporterManager::LoadFromBytes(std::span<const uint8_t>(data, size), "fuzz/map.bytes");
  {
    Map map(false);
    const engine::Vector3 start(file->map.width * 0.5f, 0, file->map.height * 0.5f);
    gCamera->GetTransform()->SetPosition({start.x, 100, start.z});
    gCamera->GetTransform()->SetEulerAngles({45, 0, 0});
    map.Load(*file, gCamera, start, engine::Rect());
    map.SetZoom(map.CalculateCameraZoom(100));
    for (int frame = 0; frame < 3; ++frame) {
      map.Update();
      map.LateUpdate();
    }
    map.Unload();
    if (map.objectCount() != 0) __builtin_trap();  // every object the map made went with it
  }
  file->OnDestroy();
  engine::Object::ProcessPendingDestroys(0);
  return 0;
}
