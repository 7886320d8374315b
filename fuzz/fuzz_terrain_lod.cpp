// Any bytes as a terrain LOD file: the reader accepts the file or refuses it
// with its first problem. An accepted file written again gives the same bytes
// (trailing ones aside); its far grids are built on a map and destroyed
// again, and nothing stays registered. The first byte picks the layer's LOD count.
// Seeds: fuzz/seeds/fuzz_terrain_lod (files of the writer, and cut ones).
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>

#include "core/log/D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/terrain/BlendTerrainLayer.h"
#include "map/layers/terrain/TerrainLODFile.h"

namespace {
Map* gMap = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  D::EnableError = false;
  D::EnableWarning = false;
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  MapCamera* camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
  gMap = new Map(false);
  KXW::Map::config::VarnholtData data{1000, 1000, 0, false};
  gMap->Load(data, camera, {0, 0, 0}, engine::Rect());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t lodCount = data[0] % 8;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const KXW::Map::TerrainLODFileResult read = KXW::Map::ReadTerrainLODFile(bytes, lodCount);
  if (read.file.has_value() == !read.error.empty()) __builtin_trap();  // a file or a problem, never both
  if (read.file) {
    const std::vector<uint8_t> again = KXW::Map::WriteTerrainLODFile(*read.file);
    if (again.size() + read.trailingBytes != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) {
      __builtin_trap();
    }
  }
  const int32_t before = gMap->objectCount();
  std::vector<KXW::Map::TerrainLODGrid> grids;
  std::vector<TerrainRenderTextureLODSetting> settings;
  BlendTerrainLayer::LoadLODData(bytes, "fuzz/terrain_lod_data.bytes", lodCount, grids, settings);
  if (grids.size() != settings.size() || (!read.file && !grids.empty())) __builtin_trap();
  for (auto& g : grids) {
    if (g.blocks.size() != static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols)) __builtin_trap();
    for (auto& b : g.blocks) gMap->DestroyObject(b.get());
  }
  gMap->Update();
  if (gMap->objectCount() != before) __builtin_trap();
  return 0;
}
