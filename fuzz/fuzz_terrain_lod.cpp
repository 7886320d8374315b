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

int32_t Int32At(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// Whether every asset path of an accepted file states its length as at least 0.
bool NoNegativeTextLength(std::span<const uint8_t> bytes, size_t paths) {
  size_t at = 4;
  for (size_t i = 0; i < paths; ++i) {
    const int32_t length = Int32At(bytes, at);
    if (length < 0) return false;
    at += 4 + static_cast<size_t>(length);
  }
  return true;
}
}  // namespace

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
    // A text length below 1 reads as the empty text, which the writer writes with length 0: the writer's
    // bytes are the file's own form, the same size, and read back to themselves.
    const std::vector<uint8_t> again = KXW::Map::WriteTerrainLODFile(*read.file);
    if (again.size() + read.trailingBytes != bytes.size()) __builtin_trap();
    const KXW::Map::TerrainLODFileResult reread = KXW::Map::ReadTerrainLODFile(again, lodCount);
    if (!reread.file || reread.trailingBytes != 0 || KXW::Map::WriteTerrainLODFile(*reread.file) != again) {
      __builtin_trap();
    }
    const bool textsCanonical = std::equal(again.begin(), again.end(), bytes.begin());
    if (textsCanonical != NoNegativeTextLength(bytes, read.file->assetPaths.size())) __builtin_trap();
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
