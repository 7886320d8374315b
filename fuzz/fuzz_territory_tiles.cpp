// Any bytes as territory entries and as tile lists. The text: one entry per
// line, "key=value" fields split at ';', into TerritoryMgr.UpdateTerritory
// (no line template here, so only parsing and tracing run). The bytes: pairs
// of tile corners (x, y from two signed bytes each, in units of a few tiles)
// through the tile tracer; every loop it returns must be closed.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/text/StringUtil.h"
#include "map/overlays/TerritoryMgr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  engine::Log::SetLevel(-1);
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TerritoryMgr::TerritoryInfos infos;
  int32_t key = 0;
  for (const std::string& line : engine::text::Split(text, '\n')) {
    auto& entry = infos[key++];
    for (const std::string& field : engine::text::Split(line, ';')) {
      const size_t eq = field.find('=');
      if (eq != std::string::npos) entry[field.substr(0, eq)] = field.substr(eq + 1);
    }
    if (key >= 64) break;
  }
  TerritoryMgr::UpdateTerritory(infos);

  std::vector<TerritoryTile> tiles;
  for (size_t i = 0; i + 4 <= size && tiles.size() < 256; i += 4) {
    const int32_t x = static_cast<int8_t>(data[i]) * 9, y = static_cast<int8_t>(data[i + 1]) * 9;
    const int32_t w = (data[i + 2] % 8 + 1) * 9, h = (data[i + 3] % 8 + 1) * 9;
    tiles.emplace_back(static_cast<int32_t>(i), engine::Color::Red(), x, y, x + w, y + h);
  }
  for (const auto& loop : TerritoryMgr::TraceTiles(tiles))
    if (loop.size() < 2 || !(loop.front() == loop.back())) __builtin_trap();
  return 0;
}
